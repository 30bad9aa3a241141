#pragma once

namespace vanguard {

class GameObject;

// One delayed return: the copy and how many seconds of game time until it goes back.
struct PoolTimeObject {
  GameObject* instance = nullptr;
  float time = 0.0f;
};

}  // namespace vanguard
