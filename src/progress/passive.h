#pragma once

#include <string>

#include "definitions/enums.h"

namespace vanguard {

// One registered bonus: its source ("t_101" for a treasure, "c_51001" for a hero), its kind
// and its amount (a fraction for the stat kinds).
struct Passive {
  std::string instanceId;
  PassiveType type = PassiveType::AttackRate_Self;
  float amount = 0.0f;
};

}  // namespace vanguard
