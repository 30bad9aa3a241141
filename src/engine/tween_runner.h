#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/random_source.h"
#include "engine/tweener.h"

namespace vanguard {

class Component;
class GameObject;
class World;

// Runs the tweens of one world once per frame, after the routines. A tween made during a
// frame starts counting from the next one, so its duration is measured from the moment
// it was made. Tweens on an object die with it, silently.
class TweenRunner final {
 public:
  explicit TweenRunner(World& world);
  ~TweenRunner();
  TweenRunner(const TweenRunner&) = delete;
  TweenRunner& operator=(const TweenRunner&) = delete;

  Tweener& Add(std::unique_ptr<Tweener> tween);
  // A live tween by id, nested ones included.
  Tweener* Find(uint64_t id) const;
  // Hands a running top-level tween over to a sequence; null if there is none by that id.
  std::unique_ptr<Tweener> Take(uint64_t id);

  void Advance();

  // Stops the tween; with `complete` it first jumps to its end and runs its callbacks.
  void Kill(Tweener& tween, bool complete);
  // Kills every running top-level tween that drives the object (a sequence counts when
  // any of its steps does); answers how many.
  int KillTweensOf(const GameObject& object, bool complete);
  int KillByKey(const void* key, bool complete);
  size_t ActiveCount() const;

  void OnObjectDestroyed(const GameObject& object);
  void OnComponentDestroyed(const Component& component);

  // Shakes draw from this source; null (the default) draws from the game's Random.
  void SetRandomSource(std::unique_ptr<RandomSource> source) { random_ = std::move(source); }
  float RandomRange(float minInclusive, float maxInclusive);

  World& world() const { return world_; }
  void Remember(Tweener& tween);
  void Forget(const Tweener& tween);

 private:
  template <typename Match>
  int KillMatching(Match match, bool complete);

  World& world_;
  std::vector<std::unique_ptr<Tweener>> tweens_;
  std::unordered_map<uint64_t, Tweener*> byId_;
  std::unique_ptr<RandomSource> random_;
};

}  // namespace vanguard
