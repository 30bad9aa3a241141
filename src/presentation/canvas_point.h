#pragma once

#include <cstdint>

namespace vanguard {

// The screen edge whose unsafe margin pushes a canvas's content panel away from it.
enum class CanvasPoint : int32_t {
  Nothing = 0,
  Top = 1,
  Bottom = 2,
  Left = 3,
  Right = 4,
};

}  // namespace vanguard
