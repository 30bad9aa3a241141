/*
 * Keeps a list of tasks, each a stack of coroutine frames plus the wait of the innermost one.
 * Start runs the first stretch at once; after that Advance asks Ready once per frame and hands the
 * due tasks to Drive. Drive resumes the last frame, whose co_await calls back into Suspend to
 * record a wait or Descend to push a nested routine, and loops until the task waits or ends. Ended
 * tasks are only marked, and Advance alone takes them off the list, which keeps the index loops
 * and task references valid while routines run.
 */
#include "engine/routine_scheduler.h"

#include <algorithm>
#include <string>

#include "engine/component.h"
#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/world.h"

namespace vanguard {
namespace {

// Times are sums of float frame deltas; a deadline met to within this is met, so that
// thirty frames of 0.02 s do reach a 0.6 s wait.
constexpr double kTimeTolerance = 1e-5;

uint64_t NextRoutineId() {
  static uint64_t next = 0;
  return ++next;
}

}  // namespace

RoutineScheduler::~RoutineScheduler() {
  for (size_t i = 0; i < tasks_.size(); ++i) DestroyFrames(*tasks_[i]);
}

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
  if (!routine) return {};
  std::unique_ptr<RoutineTask> task;
  if (spareTasks_.empty()) {
    task = std::make_unique<RoutineTask>();
  } else {
    // A finished task, cleared: its list of frames keeps its room.
    task = std::move(spareTasks_.back());
    spareTasks_.pop_back();
    task->frames.clear();
    task->wait = {};
    task->waitFrame = 0;
    task->deadline = 0.0;
    task->carryScaled.reset();
    task->carryRealtime.reset();
    task->running = false;
    task->cancelled = false;
    task->finished = false;
  }
  // A reused task gets a new id, so handles to its earlier routine no longer match.
  task->id = NextRoutineId();
  task->owner = &owner;
  task->scheduler = this;
  Routine::Handle root = routine.Release();
  // Must be set before Drive, because a co_await finds its scheduler through the promise's task.
  root.promise().task = task.get();
  task->frames.push_back(root);
  RoutineTask& started = *task;
  tasks_.push_back(std::move(task));
  Drive(started);
  return {started.id};
}

void RoutineScheduler::Stop(const Component& owner, RoutineHandle handle) {
  if (!handle) return;
  // Index loops: freeing a frame runs destructors that may start routines.
  for (size_t i = 0; i < tasks_.size(); ++i) {
    if (tasks_[i]->id == handle.id && tasks_[i]->owner == &owner) Cancel(*tasks_[i]);
  }
}

void RoutineScheduler::StopAll(const Component& owner) {
  for (size_t i = 0; i < tasks_.size(); ++i) {
    if (tasks_[i]->owner == &owner) Cancel(*tasks_[i]);
  }
}

bool RoutineScheduler::IsRunning(const Component& owner, RoutineHandle handle) const {
  return std::any_of(tasks_.begin(), tasks_.end(), [&](const auto& task) {
    return task->id == handle.id && task->owner == &owner && !task->finished && !task->cancelled;
  });
}

size_t RoutineScheduler::RunningCount() const {
  return static_cast<size_t>(std::count_if(tasks_.begin(), tasks_.end(), [](const auto& task) {
    return !task->finished && !task->cancelled;
  }));
}

void RoutineScheduler::Advance() {
  // Routines started while this runs have already run their first stretch; they wait
  // for the next frame like every other.
  const size_t count = tasks_.size();
  for (size_t i = 0; i < count; ++i) {
    RoutineTask& task = *tasks_[i];
    // A disabled owner pauses its routines but not their deadlines, so a wait that has expired
    // meanwhile ends on the first Advance after it is enabled again.
    if (task.finished || task.cancelled || !task.owner->isActiveAndEnabled()) continue;
    if (!Ready(task)) continue;
    Drive(task);
  }
  for (auto& task : tasks_) {
    if (task->finished) spareTasks_.push_back(std::move(task));
  }
  std::erase_if(tasks_, [](const auto& task) { return task == nullptr; });
}

bool RoutineScheduler::Ready(RoutineTask& task) const {
  const World::TimeState& time = world_.time();
  if (time.frameCount <= task.waitFrame) return false;
  using Kind = Routine::Wait::Kind;
  switch (task.wait.kind) {
    case Kind::Frames:
      return static_cast<double>(time.frameCount) >= task.deadline;
    case Kind::Seconds:
      if (time.time + kTimeTolerance < task.deadline) return false;
      // Carry the overshoot only if the deadline fell within this frame.
      if (task.deadline > time.time - time.deltaTime) task.carryScaled = task.deadline;
      return true;
    case Kind::Realtime:
      if (time.unscaledTime + kTimeTolerance < task.deadline) return false;
      if (task.deadline > time.unscaledTime - time.unscaledDeltaTime)
        task.carryRealtime = task.deadline;
      return true;
    case Kind::Until:
      return !task.wait.predicate || task.wait.predicate();
    case Kind::None:
    case Kind::Child:
      return true;
  }
  return true;
}

void RoutineScheduler::Suspend(RoutineTask& task, Routine::Wait wait) {
  const World::TimeState& time = world_.time();
  using Kind = Routine::Wait::Kind;
  task.waitFrame = time.frameCount;
  switch (wait.kind) {
    case Kind::Frames:
      task.deadline = static_cast<double>(time.frameCount) + wait.amount;
      break;
    case Kind::Seconds:
      // With frames every 0.25 s, a 0.6 s wait from time 0 resumes at 0.75; a following 0.3 s wait
      // counts from 0.6, is due at 0.9 and resumes at 1.0, not 1.25.
      task.deadline = task.carryScaled.value_or(time.time) + wait.amount;
      break;
    case Kind::Realtime:
      task.deadline = task.carryRealtime.value_or(time.unscaledTime) + wait.amount;
      break;
    case Kind::Until:
    case Kind::None:
    case Kind::Child:
      break;
  }
  // Each wait uses up the carry. It sits on the task, so it also passes from a nested routine that
  // ends to the one awaiting it.
  task.carryScaled.reset();
  task.carryRealtime.reset();
  task.wait = std::move(wait);
}

void RoutineScheduler::Descend(RoutineTask& task, Routine::Handle child) {
  child.promise().task = &task;
  // Drive runs the child once the awaiting frame's resume has returned, so nesting does not deepen
  // the call stack.
  task.frames.push_back(child);
  task.wait = {Routine::Wait::Kind::Child, 0.0, {}};
}

void RoutineScheduler::Drive(RoutineTask& task) {
  task.running = true;
  while (!task.cancelled && !task.frames.empty()) {
    Routine::Handle current = task.frames.back();
    task.wait = {};
    current.resume();
    if (task.cancelled) break;
    if (current.done()) {
      // The exception lives in the promise, so it is taken out before the frame is destroyed.
      std::exception_ptr error = current.promise().error;
      task.frames.pop_back();
      current.destroy();
      if (error) {
        try {
          std::rethrow_exception(error);
        } catch (const std::exception& e) {
          Debug::LogError("Routine of " + task.owner->gameObject().name() + " failed: " + e.what());
        } catch (...) {
          Debug::LogError("Routine of " + task.owner->gameObject().name() + " failed");
        }
        // The whole chain ends here: an exception in a nested routine is logged and not rethrown
        // into the routine awaiting it.
        task.cancelled = true;
        break;
      }
      continue;  // the awaiting routine goes on at once
    }
    if (task.wait.kind == Routine::Wait::Kind::Child) continue;  // the nested one runs now
    break;
  }
  task.carryScaled.reset();
  task.carryRealtime.reset();
  task.running = false;
  if (task.cancelled || task.frames.empty()) {
    DestroyFrames(task);
    task.finished = true;
  }
}

void RoutineScheduler::Cancel(RoutineTask& task) {
  if (task.finished || task.cancelled) return;
  // Set before any frame is freed, so a destructor that stops the same routine again returns at
  // the check above.
  task.cancelled = true;
  // A routine that stops itself is still on the call stack; Drive frees it once it yields.
  if (task.running) return;
  DestroyFrames(task);
  task.finished = true;
}

void RoutineScheduler::DestroyFrames(RoutineTask& task) {
  while (!task.frames.empty()) {
    // Innermost first, so a nested routine's locals go before those of its awaiter. Popping before
    // destroy keeps a destructor that reenters from freeing the same frame twice.
    Routine::Handle frame = task.frames.back();
    task.frames.pop_back();
    frame.destroy();
  }
}

}  // namespace vanguard
