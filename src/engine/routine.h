#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace vanguard {

class RoutineTask;

// Names a started routine so that its owner can stop it. Empty when a start was refused.
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

// The waits a routine may co_await. Every wait resumes on a later frame, never the frame
// it was made in, and a routine resumes at most once per frame. Timed waits resume on the
// first frame whose time has reached the deadline, so a wait ends up to one frame late.
// That overshoot is carried: a timed wait made right after another one resumed counts
// from the previous deadline rather than from the late frame, so "wait 0.6, then 0.1"
// resumes at the first frames at or past 0.6 and 0.7 and repeated waits keep their rate.
// The carry holds only while the previous deadline fell inside the resuming frame; waits
// shorter than a frame therefore run once per frame instead of piling up a debt.
struct WaitForSeconds {  // scaled game time
  explicit WaitForSeconds(float s) : seconds(s) {}
  float seconds;
};
struct WaitForSecondsRealtime {  // unscaled time: ignores the time scale
  explicit WaitForSecondsRealtime(float s) : seconds(s) {}
  float seconds;
};
struct WaitForFrames {  // resumes that many frames later; zero or less does not wait
  explicit WaitForFrames(int n) : frames(n) {}
  int frames;
};
struct NextFrame {};
struct WaitUntil {  // checked once per frame from the next frame on
  explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
  std::function<bool()> predicate;
};

// A timed routine: a C++20 coroutine returning Routine. It does nothing until a component
// starts it (Component::StartRoutine) or another routine co_awaits it, which runs it to its
// end before going on. Capture nothing by reference that may die before the routine ends:
// a routine is best a member function of its owner, taking its arguments by value.
class Routine {
 public:
  class promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  // What a co_await asks of the scheduler.
  struct Wait {
    enum class Kind { None, Frames, Seconds, Realtime, Until, Child };
    Kind kind = Kind::None;
    double amount = 0.0;
    std::function<bool()> predicate;
  };

  class Awaiter {
   public:
    explicit Awaiter(Wait wait) : wait_(std::move(wait)) {}
    bool await_ready() const noexcept;
    void await_suspend(Handle awaiting);
    void await_resume() const noexcept {}

   private:
    Wait wait_;
  };

  class ChildAwaiter {
   public:
    explicit ChildAwaiter(Handle child) : child_(child) {}
    ChildAwaiter(ChildAwaiter&& other) noexcept : child_(std::exchange(other.child_, {})) {}
    ChildAwaiter& operator=(ChildAwaiter&&) = delete;
    ~ChildAwaiter();
    bool await_ready() const noexcept { return !child_; }
    void await_suspend(Handle awaiting);
    void await_resume() const noexcept {}

   private:
    Handle child_;
  };

  class promise_type {
   public:
    // Frames come from a free list per frame size: a routine started on every press of a
    // button, or on every spawn, would otherwise cost the heap each time.
    static void* operator new(std::size_t size);
    static void operator delete(void* frame, std::size_t size) noexcept;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }

    Awaiter await_transform(WaitForSeconds wait);
    Awaiter await_transform(WaitForSecondsRealtime wait);
    Awaiter await_transform(WaitForFrames wait);
    Awaiter await_transform(NextFrame wait);
    Awaiter await_transform(WaitUntil wait);
    ChildAwaiter await_transform(Routine&& child);

    RoutineTask* task = nullptr;
    std::exception_ptr error;
  };

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  explicit operator bool() const { return static_cast<bool>(handle_); }
  // Hands the coroutine frame over to the scheduler.
  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(Handle handle) : handle_(handle) {}
  Handle handle_;
};

}  // namespace vanguard
