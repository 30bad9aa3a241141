#pragma once

#include "engine/vector3.h"

namespace vanguard {

class GameObject;

// What a physics contact or trigger overlap reports to the two objects involved.
struct Contact {
  GameObject* other = nullptr;  // the object on the other side of the contact
  Vector3 point;                // where they touch, in world space
  Vector3 normal;               // pointing away from the other object
};

}  // namespace vanguard
