#pragma once

#include "engine/vector2.h"

namespace vanguard {

class Camera;

// A component beside a graphic that may refuse the pointer at some points. The event
// system asks every enabled filter on the graphic's object; any refusal lets the pointer
// through to what lies beneath.
class RaycastFilter {
 public:
  virtual ~RaycastFilter() = default;
  // `canvasPoint` is in canvas units; `eventCamera` is null for screen canvases.
  virtual bool IsRaycastLocationValid(Vector2 canvasPoint, const Camera* eventCamera) const = 0;

 protected:
  RaycastFilter() = default;
  RaycastFilter(const RaycastFilter&) = default;
  RaycastFilter& operator=(const RaycastFilter&) = default;
};

}  // namespace vanguard
