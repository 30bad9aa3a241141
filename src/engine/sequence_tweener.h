#pragma once

#include <memory>
#include <vector>

#include "engine/tweener.h"

namespace vanguard {

// A tween made of steps on one timeline: tweens and callbacks, each at a start time.
// Steps are reached in the order of their start times; a step that starts when another
// ends reads its start value only then. Its own ease is not applied: the steps ease.
class SequenceTweener final : public Tweener {
 public:
  explicit SequenceTweener(TweenRunner& runner);

  // Readies a fresh or a reused sequence, empty, under a new id.
  void Start(GameObject* target);
  // Hands its steps back to the runner with its own closures.
  void Release() override;
  bool IsSequence() const override { return true; }

  // Adds a step at `start` seconds into the sequence (after its own delay).
  void Insert(float start, std::unique_ptr<Tweener> tween);
  void InsertCallback(float start, TweenCallback callback);
  // Leaves a gap of that many seconds before whatever is appended next.
  void AddInterval(float seconds) { end_ += seconds > 0.0f ? seconds : 0.0f; }
  // Where the next appended step starts, and where the last appended one started.
  float end() const { return end_; }
  float lastStart() const { return lastStart_; }

  float TotalDuration() const override { return delay + end_; }
  bool Goto(float elapsed) override;
  bool Targets(const GameObject& object) const override;
  bool HasKey(const void* candidate) const override;

 private:
  struct Step {
    float start = 0.0f;
    std::unique_ptr<Tweener> tween;
    TweenCallback callback;
    bool done = false;
  };
  void Place(Step step);

  std::vector<Step> steps_;
  float end_ = 0.0f;
  float lastStart_ = 0.0f;
};

}  // namespace vanguard
