#pragma once

#include <cstdint>

#include "engine/date_time.h"
#include "engine/time_span.h"

namespace vanguard {

// Server time: the device's UTC clock plus the offset that the backend's answers taught us.
// Every daily rule and timer of the game runs on it. The backend client's clock registers
// itself as the current one; until then, and with no login, the offset is zero.
class ServerTime {
 public:
  // The hour of the server day at which daily counters roll over.
  static constexpr int32_t dailyResetHour = 0;

  virtual ~ServerTime() = default;

  // Server time minus device UTC time.
  virtual TimeSpan Offset() const { return {}; }

  DateTime Time() const;
  // The next daily rollover after Time(), and the one before it (the start of the game day).
  DateTime NextResetTime() const;
  DateTime BeforeResetTime() const;

  // The registered clock, or a clock without offset when none is registered.
  static const ServerTime& Current();
  static void Register(const ServerTime* clock);
};

}  // namespace vanguard
