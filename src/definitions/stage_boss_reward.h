#pragma once

#include <cstdint>

#include "definitions/enums.h"

namespace vanguard {

// What a boss kill paid; made by the stage controller, never authored.
struct StageBossReward {
  int32_t stage = 0;
  RewardType type = RewardType::NCoupon;  // NCoupon, PCoupon or Treasure
  int32_t count = 0;                      // 1 for a treasure
  int32_t id = 0;                         // the treasure's id for Treasure, else 0
};

}  // namespace vanguard
