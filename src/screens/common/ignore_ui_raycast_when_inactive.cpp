/*
 * Answers each raycast with the object's active state in the hierarchy, so an inactive parent
 * stops touches as well.
 */
#include "screens/common/ignore_ui_raycast_when_inactive.h"

#include "engine/game_object.h"

namespace vanguard {

bool IgnoreUiRaycastWhenInactive::IsRaycastLocationValid(Vector2 /*screenPoint*/,
                                                         const Camera* /*eventCamera*/) const {
  return gameObject().activeInHierarchy();
}

}  // namespace vanguard
