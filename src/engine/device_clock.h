#pragma once

#include "engine/date_time.h"

namespace vanguard {

// The device's own idea of now, in UTC. The server clock adds its offset on top.
class DeviceClock {
 public:
  virtual ~DeviceClock() = default;
  virtual DateTime UtcNow() const = 0;
};

}  // namespace vanguard
