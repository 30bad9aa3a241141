#include "engine/tweener.h"

#include <algorithm>

#include "engine/tween_runner.h"

namespace vanguard {
namespace {

uint64_t NextTweenId() {
  static uint64_t next = 0;
  return ++next;
}

}  // namespace

Tweener::Tweener(TweenRunner& runner, GameObject* targetObject, const void* targetKey,
                 float duration, Begin begin)
    : target(targetObject),
      key(targetKey),
      runner_(runner),
      id_(NextTweenId()),
      duration_(std::max(0.0f, duration)),
      begin_(std::move(begin)) {
  runner_.Remember(*this);
}

Tweener::~Tweener() {
  runner_.Forget(*this);
}

bool Tweener::Goto(float at) {
  if (at + kTweenTimeTolerance < delay) return false;
  if (!apply_ && begin_) {
    apply_ = begin_(*this);
    begin_ = nullptr;
  }
  const bool finished = at + kTweenTimeTolerance >= TotalDuration();
  const float progress = finished ? 1.0f : std::min(1.0f, (at - delay) / duration_);
  if (apply_) apply_(EaseValue(ease, progress));
  return finished;
}

}  // namespace vanguard
