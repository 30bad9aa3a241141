#pragma once

#include "engine/component.h"
#include "engine/vector2.h"

namespace vanguard {

class Camera;

// Lets an element take touches only while its object is active in the scene tree, so
// that a hidden element can never swallow a tap meant for what lies under it.
class IgnoreUiRaycastWhenInactive final : public Component {
 public:
  // The point and the camera do not matter.
  bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const;
};

}  // namespace vanguard
