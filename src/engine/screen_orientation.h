#pragma once

#include <cstdint>

namespace vanguard {

// How the device is held. Unknown is a device that cannot tell; AutoRotation is one left
// to follow the sensor and not yet settled.
enum class ScreenOrientation : int32_t {
  Unknown = 0,
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 3,
  LandscapeRight = 4,
  AutoRotation = 5,
};

}  // namespace vanguard
