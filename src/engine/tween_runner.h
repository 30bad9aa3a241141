#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/random_source.h"
#include "engine/tweener.h"

namespace vanguard {

class Component;
class GameObject;
class World;

class SequenceTweener;

// Runs the tweens of one world once per frame, after the routines. A tween made during a
// frame starts counting from the next one, so its duration is measured from the moment
// it was made. Tweens on an object die with it, silently. Finished tweens and sequences
// wait in free lists to be handed out again, so the battle's steady stream of numbers,
// flights and fades allocates nothing once the lists have grown.
class TweenRunner final {
 public:
  explicit TweenRunner(World& world);
  ~TweenRunner();
  TweenRunner(const TweenRunner&) = delete;
  TweenRunner& operator=(const TweenRunner&) = delete;

  // A tween that starts on the next frame.
  Tweener& Add(GameObject* target, const void* key, float duration, Tweener::Begin begin);
  SequenceTweener& AddSequence(GameObject* target);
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
  // Takes back a finished tween (a sequence with its steps) for reuse.
  void Recycle(std::unique_ptr<Tweener> tween);
  // A list for a tween's points that some finished tween already grew, when there is one.
  std::vector<Vector3> TakePoints();

 private:
  template <typename Match>
  int KillMatching(Match match, bool complete);
  Tweener& Launch(std::unique_ptr<Tweener> tween);
  void Grew();

  World& world_;
  std::vector<std::unique_ptr<Tweener>> tweens_;
  // Live tweens, nested ones too, by id; ids only grow, so appending keeps it sorted.
  std::vector<std::pair<uint64_t, Tweener*>> byId_;
  std::vector<std::unique_ptr<Tweener>> spareTweens_;
  std::vector<std::unique_ptr<Tweener>> spareSequences_;
  std::vector<std::vector<Vector3>> sparePoints_;
  std::vector<uint64_t> killScratch_;
  size_t made_ = 0;
  std::unique_ptr<RandomSource> random_;
};

}  // namespace vanguard
