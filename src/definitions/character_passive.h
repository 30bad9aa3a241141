#pragma once

#include <cstdint>

#include "definitions/enums.h"

namespace vanguard {

// A hero bonus unlocked from an awakening step on (0: from the start).
struct CharacterPassive {
  int32_t awaken = 0;
  float amount = 0.0f;
  PassiveType type = PassiveType::AttackRate_Self;
};

}  // namespace vanguard
