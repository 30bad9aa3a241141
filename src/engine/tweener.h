#pragma once

#include <cstdint>
#include <vector>

#include "engine/ease.h"
#include "engine/inline_function.h"
#include "engine/vector3.h"

namespace vanguard {

class GameObject;
class TweenRunner;

// Elapsed times are sums of float frame deltas; an end missed by less than this is met,
// so ten frames of 0.02 s finish a 0.2 s tween.
inline constexpr float kTweenTimeTolerance = 1e-5f;

// What a tween runs when it completes, and when a sequence reaches one of its callbacks.
using TweenCallback = InlineFunction<void(), 48>;

// One running tween inside the runner. The value it drives is reached through closures:
// `begin` runs when the tween first gets past its delay, reads the start value and
// returns the closure that applies an eased progress. Reading the start value late is
// what lets a tween that follows another in a sequence start where the other ended.
// The runner keeps finished tweens for reuse, so making one in a running battle costs
// no allocation: every closure is held in place.
class Tweener {
 public:
  using Apply = InlineFunction<void(float easedProgress), 80>;
  using Begin = InlineFunction<Apply(Tweener&), 96>;

  explicit Tweener(TweenRunner& runner) : runner_(runner) {}
  virtual ~Tweener() = default;
  Tweener(const Tweener&) = delete;
  Tweener& operator=(const Tweener&) = delete;

  // Readies a fresh or a reused tween under a new id, with every setting at its default.
  void Start(GameObject* target, const void* key, float duration, Begin begin);
  // Lets go of the closures (and what they hold) once the tween is over.
  virtual void Release();
  virtual bool IsSequence() const { return false; }

  uint64_t id() const { return id_; }
  // Delay plus running time.
  virtual float TotalDuration() const { return delay + duration_; }
  // Puts the tween at `elapsed` seconds from its creation (delay included); true once
  // that is at or past its end. Completion callbacks are the caller's business.
  virtual bool Goto(float elapsed);
  // Whether killing the tweens of this object or key reaches this tween.
  virtual bool Targets(const GameObject& object) const { return target == &object; }
  virtual bool HasKey(const void* candidate) const { return key == candidate; }
  // Runs the completion callback once, from outside the tween: the callback may start
  // new tweens, and this one's storage may be reused only after it returns.
  void Complete();

  GameObject* target = nullptr;
  const void* key = nullptr;
  Ease ease = Ease::Unset;
  float delay = 0.0f;
  bool relative = false;
  bool snapping = false;
  bool unscaled = false;
  TweenCallback onComplete;

  int64_t createdFrame = 0;
  float elapsed = 0.0f;
  bool dead = false;    // killed or completed: never touched again
  bool nested = false;  // steered by a sequence, not by the runner

  // A shake's turning points, in a list the runner hands on from one finished tween to
  // the next shake, so a warm shake needs no new memory.
  std::vector<Vector3> points;

 protected:
  TweenRunner& runner_;

 private:
  uint64_t id_ = 0;
  float duration_ = 0.0f;
  Begin begin_;
  Apply apply_;
};

}  // namespace vanguard
