/*
 * Shifts a 2D position along one axis, chosen by screen edge, and returns the result as a new
 * value.
 */
#include "presentation/canvas_scaler_adjust_vector2.h"

namespace vanguard {

Vector2 CanvasScalerAdjustVector2::AdjustValue(Vector2 vec2, CanvasPoint point, float adjustValue) {
  switch (point) {
    case CanvasPoint::Bottom:
      return ChangeValue(vec2, vec2.x, vec2.y + adjustValue);
    case CanvasPoint::Left:
      return ChangeValue(vec2, vec2.x + adjustValue, vec2.y);
    case CanvasPoint::Top:
    case CanvasPoint::Right:
      return ChangeValue(vec2, vec2.x, vec2.y - adjustValue);
    case CanvasPoint::Nothing:
      break;
  }
  // Reached for Nothing and for a value outside the enum, so neither moves the panel.
  return vec2;
}

Vector2 CanvasScalerAdjustVector2::ChangeValue(Vector2 /*vec2*/, float x, float y) {
  return {x, y};
}

}  // namespace vanguard
