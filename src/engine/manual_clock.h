#pragma once

#include "engine/device_clock.h"

namespace vanguard {

// A device clock that only moves when told: tests set it, and a headless run advances
// it by each frame's unscaled time so that timed rules play out as in real play.
class ManualClock final : public DeviceClock {
 public:
  explicit ManualClock(DateTime start) : now_(start) {}

  DateTime UtcNow() const override { return now_; }

  void Set(DateTime now) { now_ = now; }
  void Advance(TimeSpan span);
  void Advance(double seconds);

 private:
  DateTime now_;
};

}  // namespace vanguard
