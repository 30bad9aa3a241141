/*
 * Derives a treasure's bonus, level-up price and opening currency from its authored fields,
 * holding no state of its own.
 */
#include "definitions/treasure_data.h"

#include <algorithm>
#include <limits>

namespace vanguard {

float TreasureData::GetValue(int32_t level) const {
  return value + value_add * static_cast<float>(std::max(level, 1) - 1);
}

// With cost 100 and step 50, level 3 costs 100 + 50 x 2 = 200.
int32_t TreasureData::GetLevelUpCost(int32_t level) const {
  const int64_t price = static_cast<int64_t>(levelUpCost) +
                        static_cast<int64_t>(levelUpCost_add) * (std::max(level, 1) - 1);
  return static_cast<int32_t>(std::clamp<int64_t>(price, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

CostType TreasureData::OpenCostCurrency() const {
  switch (openCostType) {
    case TreasureOpenCost::Gem:
      return CostType::Gem;
    case TreasureOpenCost::ResetPoint:
      return CostType::ResetPoint;
    // Drop lands here too, so a result of Gold does not prove the treasure is sold.
    default:
      return CostType::Gold;
  }
}

}  // namespace vanguard
