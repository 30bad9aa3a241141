#pragma once

#include <memory>

#include "engine/component.h"
#include "engine/ui/raycast_filter.h"
#include "engine/vector2.h"

namespace vanguard {

class Camera;

// Lets an element take touches only while its object is active in the scene tree, so
// that a hidden element can never swallow a tap meant for what lies under it.
class IgnoreUiRaycastWhenInactive final : public Component, public RaycastFilter {
 public:
  // The point and the camera do not matter.
  bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const override;

  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<IgnoreUiRaycastWhenInactive>(*this);
  }
};

}  // namespace vanguard
