#pragma once

#include "engine/object_ref.h"

namespace vanguard {

class GameObject;

// One delayed return: the copy and how many seconds of game time until it goes back. The
// copy is held by a checked reference, so a copy destroyed meanwhile (its scene unloaded) is
// never touched.
struct PoolTimeObject {
  ObjectRef<GameObject> instance;
  float time = 0.0f;
};

}  // namespace vanguard
