#pragma once

#include "engine/color.h"

namespace vanguard {

class Graphic;

// Every flash of the interface goes through here, and here alone asks the reduced-motion
// door (AccessibilitySettings::MotionAllowed), so that the setting closes them all. A flash lights
// an overlay the screen owns and fades it out; the overlay should take no touches.
class ScreenFlash final {
 public:
  ScreenFlash() = delete;

  static constexpr float defaultSeconds = 0.45f;

  // Whether a flash may play now.
  static bool IsAllowed();
  // Shows `overlay` in `color` (its alpha is where the flash starts) and fades it out over
  // `seconds`, then hides it; a flash still fading starts over. False, and the overlay
  // stays hidden, while reduced motion is on.
  static bool Play(Graphic& overlay, Color color, float seconds = defaultSeconds);
};

}  // namespace vanguard
