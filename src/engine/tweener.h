#pragma once

#include <cstdint>
#include <functional>

#include "engine/ease.h"

namespace vanguard {

class GameObject;
class TweenRunner;

// Elapsed times are sums of float frame deltas; an end missed by less than this is met,
// so ten frames of 0.02 s finish a 0.2 s tween.
inline constexpr float kTweenTimeTolerance = 1e-5f;

// One running tween inside the runner. The value it drives is reached through closures:
// `begin` runs when the tween first gets past its delay, reads the start value and
// returns the closure that applies an eased progress. Reading the start value late is
// what lets a tween that follows another in a sequence start where the other ended.
class Tweener {
 public:
  using Apply = std::function<void(float easedProgress)>;
  using Begin = std::function<Apply(const Tweener&)>;

  Tweener(TweenRunner& runner, GameObject* target, const void* key, float duration, Begin begin);
  virtual ~Tweener();
  Tweener(const Tweener&) = delete;
  Tweener& operator=(const Tweener&) = delete;

  uint64_t id() const { return id_; }
  // Delay plus running time.
  virtual float TotalDuration() const { return delay + duration_; }
  // Puts the tween at `elapsed` seconds from its creation (delay included); true once
  // that is at or past its end. Completion callbacks are the caller's business.
  virtual bool Goto(float elapsed);
  // Whether killing the tweens of this object or key reaches this tween.
  virtual bool Targets(const GameObject& object) const { return target == &object; }
  virtual bool HasKey(const void* candidate) const { return key == candidate; }

  GameObject* target;
  const void* key;
  Ease ease = Ease::Unset;
  float delay = 0.0f;
  bool relative = false;
  bool snapping = false;
  bool unscaled = false;
  std::function<void()> onComplete;

  int64_t createdFrame = 0;
  float elapsed = 0.0f;
  bool dead = false;    // killed or completed: never touched again
  bool nested = false;  // steered by a sequence, not by the runner

 protected:
  TweenRunner& runner_;

 private:
  uint64_t id_;
  float duration_;
  Begin begin_;
  Apply apply_;
};

}  // namespace vanguard
