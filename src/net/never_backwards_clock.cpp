#include "net/never_backwards_clock.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace vanguard {

NeverBackwardsClock::NeverBackwardsClock(backend::BackendStorage& storage,
                                         backend::BackendCore::Clock device, Elapsed elapsed)
    : storage_(storage),
      device_(device ? std::move(device)
                     : backend::BackendCore::Clock(&backend::BackendCore::SystemSeconds)),
      elapsed_(elapsed ? std::move(elapsed) : Elapsed(&NeverBackwardsClock::SecondsSinceBoot)) {}

int64_t NeverBackwardsClock::Now() {
  const std::lock_guard lock(mutex_);
  const int64_t device = device_();
  const double elapsed = elapsed_();
  // Before the first answer of this process only the kept time is known: the time the
  // game was closed cannot be told from a clock set back, and is not counted.
  std::optional<int64_t> running;
  if (anchor_) {
    running = anchor_->served + static_cast<int64_t>(std::floor(elapsed - anchor_->elapsed));
  }
  const int64_t served = storage_.RaiseServedTime(std::max(device, running.value_or(device)));
  // The device clock ahead again (or the first answer): time goes on from here.
  if (!running || served > *running) anchor_ = Anchor{served, elapsed};
  return served;
}

double NeverBackwardsClock::SecondsSinceBoot() {
#ifdef CLOCK_BOOTTIME
  timespec now{};
  if (clock_gettime(CLOCK_BOOTTIME, &now) == 0) {
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  }
#endif
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace vanguard
