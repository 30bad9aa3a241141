#include "engine/routine.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include "engine/routine_scheduler.h"

namespace vanguard {
namespace {

// Freed frames by size, per thread (each world runs on the thread that steps it). A frame
// size belongs to one coroutine function, so there are few sizes, and each list is capped.
class FrameFreeLists final {
 public:
  static constexpr std::size_t kMaxPerSize = 256;

  ~FrameFreeLists() {
    for (Bin& bin : bins_) {
      for (void* frame : bin.frames) ::operator delete(frame);
    }
    bins_.clear();
    // A frame freed later in the thread's exit (a world kept in a static) goes straight
    // back to the heap.
    closed_ = true;
  }

  void* Take(std::size_t size) {
    if (closed_) return ::operator new(size);
    Bin* bin = Find(size);
    if (bin == nullptr || bin->frames.empty()) return ::operator new(size);
    void* frame = bin->frames.back();
    bin->frames.pop_back();
    return frame;
  }

  void Give(void* frame, std::size_t size) {
    if (closed_) {
      ::operator delete(frame);
      return;
    }
    Bin* bin = Find(size);
    if (bin == nullptr) bin = &bins_.emplace_back(Bin{size, {}});
    if (bin->frames.size() >= kMaxPerSize) {
      ::operator delete(frame);
      return;
    }
    bin->frames.push_back(frame);
  }

 private:
  struct Bin {
    std::size_t size;
    std::vector<void*> frames;
  };
  Bin* Find(std::size_t size) {
    const auto it = std::find_if(bins_.begin(), bins_.end(),
                                 [size](const Bin& bin) { return bin.size == size; });
    return it == bins_.end() ? nullptr : &*it;
  }

  std::vector<Bin> bins_;
  bool closed_ = false;
};

FrameFreeLists& Frames() {
  thread_local FrameFreeLists lists;
  return lists;
}

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  return Frames().Take(size);
}

void Routine::promise_type::operator delete(void* frame, std::size_t size) noexcept {
  Frames().Give(frame, size);
}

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
