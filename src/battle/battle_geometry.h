#pragma once

#include "engine/vector3.h"

namespace vanguard {

class Transform;

// The flat geometry that heroes and monsters share. The field is the x-y plane; z only
// orders the drawing, following y so that a figure lower on the screen covers one
// standing higher.
class BattleGeometry final {
 public:
  BattleGeometry() = delete;

  // Distance in the x-y plane (the second point taken at the first one's depth).
  static float PlanarDistance(Vector3 from, Vector3 to);
  // Moves toward (point x, point y, own z) by `step` units, never past the point.
  static void MoveToward(Transform& transform, Vector3 point, float step);
  // z = y + offset.
  static void FollowDepth(Transform& transform, float offset = 0.0f);
};

}  // namespace vanguard
