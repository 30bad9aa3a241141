/*
 * Holds one tween's life cycle: Start resets reused storage, Goto begins and applies it, and
 * Complete and Release end it. The runner calls them in that order.
 */
#include "engine/tweener.h"

#include <algorithm>
#include <utility>

#include "engine/tween_runner.h"

namespace vanguard {
namespace {

// Ids must keep growing, because the runner appends them to a list it searches by bisection.
uint64_t NextTweenId() {
  static uint64_t next = 0;
  return ++next;
}

}  // namespace

void Tweener::Start(GameObject* targetObject, const void* targetKey, float duration, Begin begin) {
  target = targetObject;
  key = targetKey;
  ease = Ease::Unset;
  delay = 0.0f;
  relative = false;
  snapping = false;
  unscaled = false;
  onComplete = nullptr;
  createdFrame = 0;
  elapsed = 0.0f;
  dead = false;
  nested = false;
  points.clear();
  id_ = NextTweenId();
  duration_ = std::max(0.0f, duration);
  begin_ = std::move(begin);
  apply_ = nullptr;
}

void Tweener::Release() {
  onComplete = nullptr;
  begin_ = nullptr;
  apply_ = nullptr;
}

void Tweener::Complete() {
  TweenCallback callback = std::move(onComplete);
  if (callback) callback();
}

bool Tweener::Goto(float at) {
  if (at + kTweenTimeTolerance < delay) return false;
  if (!apply_ && begin_) {
    apply_ = begin_(*this);
    begin_ = nullptr;
  }
  const bool finished = at + kTweenTimeTolerance >= TotalDuration();
  // A zero duration counts as finished, so it never reaches the division. With delay 0.5 and
  // duration 2, time 1.5 gives 0.5.
  const float progress = finished ? 1.0f : std::min(1.0f, (at - delay) / duration_);
  if (apply_) apply_(EaseValue(ease, progress));
  return finished;
}

}  // namespace vanguard
