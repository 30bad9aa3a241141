#pragma once

#include "engine/vector2.h"
#include "presentation/canvas_point.h"

namespace vanguard {

// The two vector steps of the canvas scaler, kept apart so that moving a panel off an
// edge is written once.
class CanvasScalerAdjustVector2 final {
 public:
  CanvasScalerAdjustVector2() = delete;

  // `vec2` moved away from the `point` edge by `adjustValue`: Bottom raises y, Left raises
  // x, Top lowers y. Right lowers y as Top does (not x), as the game has always shipped it;
  // Nothing leaves `vec2` as it is.
  static Vector2 AdjustValue(Vector2 vec2, CanvasPoint point, float adjustValue);
  // (x, y), whatever `vec2` was.
  static Vector2 ChangeValue(Vector2 vec2, float x, float y);
};

}  // namespace vanguard
