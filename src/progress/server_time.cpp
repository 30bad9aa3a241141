/*
 * Computes server time and its daily rollovers from whichever clock is registered.
 */
#include "progress/server_time.h"

#include "engine/device_clock.h"
#include "engine/platform.h"

namespace vanguard {
namespace {

const ServerTime* registered = nullptr;

}  // namespace

DateTime ServerTime::Time() const {
  return Platform::Clock().UtcNow() + Offset();
}

DateTime ServerTime::NextResetTime() const {
  const DateTime now = Time();
  const DateTime reset = now.Date().AddHours(dailyResetHour);
  // A time exactly at the rollover already belongs to the new day: at 00:00 the next reset is 24
  // hours away.
  return now.Hour() < dailyResetHour ? reset : reset.AddDays(1);
}

DateTime ServerTime::BeforeResetTime() const {
  return NextResetTime().AddDays(-1);
}

const ServerTime& ServerTime::Current() {
  static const ServerTime withoutOffset;
  return registered != nullptr ? *registered : withoutOffset;
}

// The clock is not owned, so it must outlive its registration.
void ServerTime::Register(const ServerTime* clock) {
  registered = clock;
}

}  // namespace vanguard
