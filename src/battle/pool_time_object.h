#pragma once

#include "engine/object_ref.h"

namespace vanguard {

class GameObject;

// One delayed return: the copy and how many seconds of game time until it goes back. The
// copy is held by a checked reference: returned by someone else meanwhile (and perhaps
// handed out again, as a new object) or destroyed, it is not this return's any more.
struct PoolTimeObject {
  ObjectRef<GameObject> instance;
  float time = 0.0f;
};

}  // namespace vanguard
