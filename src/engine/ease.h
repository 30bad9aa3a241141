#pragma once

#include <cstdint>

namespace vanguard {

// Easing curves of the tweens. Unset is what a tween gets when none is chosen; it eases
// out like OutQuad.
enum class Ease : int32_t {
  Unset = 0,
  Linear = 1,
  InQuad = 2,
  OutQuad = 3,
  InOutQuad = 4,
  InCubic = 5,
  OutCubic = 6,
  InCirc = 7,
  OutCirc = 8,
  OutBounce = 9,
  OutFlash = 10,
};

// The eased progress for linear progress t in [0, 1]; every curve gives 0 at 0 and 1 at 1.
float EaseValue(Ease ease, float t);

}  // namespace vanguard
