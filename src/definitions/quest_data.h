#pragma once

#include <cstdint>

#include "definitions/enums.h"

namespace vanguard {

struct QuestData {
  int32_t goalCondition = 0;  // StageIn: the stage that must be passed
  QuestType goalType = QuestType::StageIn;
  int32_t goalCount = 1;
  CostType rewardType = CostType::Gem;
  int32_t rewardAmount = 0;
};

}  // namespace vanguard
