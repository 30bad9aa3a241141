#pragma once

#include "engine/device_clock.h"

namespace vanguard {

// The operating system's wall clock.
class SystemClock final : public DeviceClock {
 public:
  DateTime UtcNow() const override;
};

}  // namespace vanguard
