#pragma once

#include "definitions/enums.h"

namespace vanguard {

// The only way between costs and rewards: the two enumerations part ways at value 5,
// where rewards insert Treasure, so a cast would pay the wrong currency.
class ConvertType final {
 public:
  // Gold, AD and anything unknown become RewardType::Gold.
  static RewardType GetRewardType(CostType type);
  // Gold, Treasure and anything unknown become CostType::Gold; callers that can see a
  // Treasure reward must handle it before converting.
  static CostType GetCostType(RewardType type);
};

}  // namespace vanguard
