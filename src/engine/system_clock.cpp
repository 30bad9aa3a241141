/*
 * Builds the current UTC time by adding ticks to the Unix epoch.
 */
#include "engine/system_clock.h"

#include <chrono>
#include <ratio>

namespace vanguard {

DateTime SystemClock::UtcNow() const {
  using Ticks = std::chrono::duration<int64_t, std::ratio<1, TimeSpan::TicksPerSecond>>;
  // The cast truncates whatever is finer than one tick.
  const Ticks sinceEpoch =
      std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch());
  return DateTime::UnixEpoch.AddTicks(sinceEpoch.count());
}

}  // namespace vanguard
