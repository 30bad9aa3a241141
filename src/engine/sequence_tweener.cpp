#include "engine/sequence_tweener.h"

#include <algorithm>

namespace vanguard {

SequenceTweener::SequenceTweener(TweenRunner& runner, GameObject* sequenceTarget)
    : Tweener(runner, sequenceTarget, sequenceTarget, 0.0f, nullptr) {
  ease = Ease::Linear;
}

void SequenceTweener::Insert(float start, std::unique_ptr<Tweener> tween) {
  tween->nested = true;
  const float stepEnd = start + tween->TotalDuration();
  Step step;
  step.start = start;
  step.tween = std::move(tween);
  Place(std::move(step));
  end_ = std::max(end_, stepEnd);
}

void SequenceTweener::InsertCallback(float start, std::function<void()> callback) {
  Step step;
  step.start = start;
  step.callback = std::move(callback);
  Place(std::move(step));
  end_ = std::max(end_, start);
}

void SequenceTweener::Place(Step step) {
  lastStart_ = step.start;
  // After every step that starts no later, so steps at one time keep the order given.
  auto at = std::upper_bound(steps_.begin(), steps_.end(), step.start,
                             [](float start, const Step& other) { return start < other.start; });
  steps_.insert(at, std::move(step));
}

bool SequenceTweener::Goto(float at) {
  const float local = at - delay;
  if (local < 0.0f) return false;
  // Indices: a callback may add steps to this very sequence.
  for (size_t i = 0; i < steps_.size() && !dead; ++i) {
    Step& step = steps_[i];
    if (step.done) continue;
    if (local + kTweenTimeTolerance < step.start) break;
    if (step.callback) {
      step.done = true;
      std::function<void()> callback = step.callback;
      callback();
      continue;
    }
    Tweener& tween = *step.tween;
    if (tween.Goto(local - step.start)) {
      step.done = true;
      tween.dead = true;
      if (tween.onComplete) {
        std::function<void()> callback = tween.onComplete;
        callback();
      }
    }
  }
  return !dead && local + kTweenTimeTolerance >= end_;
}

bool SequenceTweener::Targets(const GameObject& object) const {
  if (target == &object) return true;
  return std::any_of(steps_.begin(), steps_.end(),
                     [&](const Step& step) { return step.tween && step.tween->Targets(object); });
}

bool SequenceTweener::HasKey(const void* candidate) const {
  if (candidate && key == candidate) return true;
  return std::any_of(steps_.begin(), steps_.end(),
                     [&](const Step& step) { return step.tween && step.tween->HasKey(candidate); });
}

}  // namespace vanguard
