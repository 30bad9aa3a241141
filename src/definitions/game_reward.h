#pragma once

#include <cstdint>

#include "definitions/enums.h"

namespace vanguard {

struct GameReward {
  RewardType type = RewardType::Gold;
  int32_t count = 0;
  int32_t id = 0;  // the treasure's id when type is Treasure
};

}  // namespace vanguard
