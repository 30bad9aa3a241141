#include "engine/routine.h"

#include "engine/routine_scheduler.h"

namespace vanguard {

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = std::exchange(other.handle_, {});
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

bool Routine::Awaiter::await_ready() const noexcept {
  return wait_.kind == Wait::Kind::Frames && wait_.amount <= 0.0;
}

void Routine::Awaiter::await_suspend(Handle awaiting) {
  RoutineTask& task = *awaiting.promise().task;
  task.scheduler->Suspend(task, std::move(wait_));
}

Routine::ChildAwaiter::~ChildAwaiter() {
  // Only a child that was never handed to the scheduler is still ours.
  if (child_) child_.destroy();
}

void Routine::ChildAwaiter::await_suspend(Handle awaiting) {
  RoutineTask& task = *awaiting.promise().task;
  task.scheduler->Descend(task, std::exchange(child_, {}));
}

Routine::Awaiter Routine::promise_type::await_transform(WaitForSeconds wait) {
  return Awaiter({Wait::Kind::Seconds, wait.seconds, {}});
}

Routine::Awaiter Routine::promise_type::await_transform(WaitForSecondsRealtime wait) {
  return Awaiter({Wait::Kind::Realtime, wait.seconds, {}});
}

Routine::Awaiter Routine::promise_type::await_transform(WaitForFrames wait) {
  return Awaiter({Wait::Kind::Frames, static_cast<double>(wait.frames), {}});
}

Routine::Awaiter Routine::promise_type::await_transform(NextFrame) {
  return Awaiter({Wait::Kind::Frames, 1.0, {}});
}

Routine::Awaiter Routine::promise_type::await_transform(WaitUntil wait) {
  return Awaiter({Wait::Kind::Until, 0.0, std::move(wait.predicate)});
}

Routine::ChildAwaiter Routine::promise_type::await_transform(Routine&& child) {
  return ChildAwaiter(child.Release());
}

}  // namespace vanguard
