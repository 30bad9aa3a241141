/*
 * Plays steps that are kept sorted by start time. Goto takes off the sequence's delay, then walks
 * the steps from the front, skips those already done and stops at the first that is not due. A
 * callback fires once, while a tween is steered on each pass until it reports its end. The
 * sequence owns its tweens until Release gives them to the runner for reuse.
 */
#include "engine/sequence_tweener.h"

#include <algorithm>
#include <utility>

#include "engine/tween_runner.h"

namespace vanguard {

SequenceTweener::SequenceTweener(TweenRunner& runner) : Tweener(runner) {}

void SequenceTweener::Start(GameObject* sequenceTarget) {
  Tweener::Start(sequenceTarget, sequenceTarget, 0.0f, nullptr);
  ease = Ease::Linear;
  steps_.clear();
  end_ = 0.0f;
  lastStart_ = 0.0f;
}

void SequenceTweener::Release() {
  Tweener::Release();
  for (Step& step : steps_) {
    if (step.tween) runner_.Recycle(std::move(step.tween));
  }
  steps_.clear();
}

void SequenceTweener::Insert(float start, std::unique_ptr<Tweener> tween) {
  tween->nested = true;
  // Read before the tween is moved into the step. For a nested sequence this includes that
  // sequence's own delay.
  const float stepEnd = start + tween->TotalDuration();
  Step step;
  step.start = start;
  step.tween = std::move(tween);
  Place(std::move(step));
  // Steps may overlap, so the end only moves later: a half-second step at 1 leaves an end of 2
  // where it is.
  end_ = std::max(end_, stepEnd);
}

void SequenceTweener::InsertCallback(float start, TweenCallback callback) {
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
    // The steps are sorted, so none after this one is due either. The tolerance keeps float
    // rounding from holding a step back a frame.
    if (local + kTweenTimeTolerance < step.start) break;
    if (!step.tween) {
      // Moved out first: the callback may add steps, which moves the others.
      step.done = true;
      TweenCallback callback = std::move(step.callback);
      if (callback) callback();
      continue;
    }
    Tweener& tween = *step.tween;
    // A step is given time counted from its own start: with a delay of 1 and a start of 2, an
    // elapsed 3.5 reaches it as 0.5.
    if (tween.Goto(local - step.start)) {
      step.done = true;
      tween.dead = true;
      tween.Complete();
    }
  }
  // end_ is read after the steps have run, so one added by a callback in this pass can keep the
  // sequence going. A sequence killed by its own step answers false, not finished.
  return !dead && local + kTweenTimeTolerance >= end_;
}

bool SequenceTweener::Targets(const GameObject& object) const {
  if (target == &object) return true;
  // Asks nested sequences in turn, so an object is found however deep its step lies.
  return std::any_of(steps_.begin(), steps_.end(),
                     [&](const Step& step) { return step.tween && step.tween->Targets(object); });
}

bool SequenceTweener::HasKey(const void* candidate) const {
  // The null test keeps a null candidate from matching a key that is null.
  if (candidate && key == candidate) return true;
  return std::any_of(steps_.begin(), steps_.end(),
                     [&](const Step& step) { return step.tween && step.tween->HasKey(candidate); });
}

}  // namespace vanguard
