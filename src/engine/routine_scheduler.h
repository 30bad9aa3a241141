#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/routine.h"

namespace vanguard {

class Component;
class RoutineScheduler;
class World;

// One started routine: the chain of coroutine frames from the routine its owner started
// down to the nested routine that is waiting, and what that one waits for. The task owns
// every frame in the chain, so stopping it frees them all whatever they were waiting on.
class RoutineTask final {
 public:
  uint64_t id = 0;
  Component* owner = nullptr;
  RoutineScheduler* scheduler = nullptr;
  std::vector<Routine::Handle> frames;  // outermost first; the last one runs
  Routine::Wait wait;
  int64_t waitFrame = 0;  // the frame the wait was made in
  double deadline = 0.0;  // frame number for Frames, seconds for the timed waits
  std::optional<double> carryScaled;
  std::optional<double> carryRealtime;
  bool running = false;
  bool cancelled = false;
  bool finished = false;
};

// Runs the routines of one world: starts them, resumes the waiting ones once per frame
// and stops them with their owners.
class RoutineScheduler final {
 public:
  explicit RoutineScheduler(World& world) : world_(world) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  RoutineHandle Start(Component& owner, Routine routine);
  void Stop(const Component& owner, RoutineHandle handle);
  void StopAll(const Component& owner);
  bool IsRunning(const Component& owner, RoutineHandle handle) const;
  size_t RunningCount() const;

  // Resumes every routine whose wait is over; the frame loop calls it after Update.
  void Advance();

  // Called from a routine's co_await.
  void Suspend(RoutineTask& task, Routine::Wait wait);
  void Descend(RoutineTask& task, Routine::Handle child);

 private:
  void Drive(RoutineTask& task);
  void Cancel(RoutineTask& task);
  bool Ready(RoutineTask& task) const;
  static void DestroyFrames(RoutineTask& task);

  World& world_;
  std::vector<std::unique_ptr<RoutineTask>> tasks_;
  // Finished tasks kept for the next start: a held button starts a routine each press.
  std::vector<std::unique_ptr<RoutineTask>> spareTasks_;
};

}  // namespace vanguard
