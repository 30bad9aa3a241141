#pragma once

#include <cstdint>
#include <string>

#include "definitions/enums.h"

namespace vanguard {

// A treasure definition. Its id is its asset name read as a decimal integer.
struct TreasureData {
  int32_t id = 0;
  std::string assetName;

  std::string nameKey;
  std::string icon;  // sprite asset name; also the localization key of the display name
  int32_t grade = 0;
  int32_t maxLevel = 0;
  int32_t dropMinStage = 0;  // 0: comes from attendance rewards
  int32_t dropMaxStage = 0;  // 9999 or more: no upper bound
  float drop = 0.0f;         // percent per boss kill
  TreasureOpenCost openCostType = TreasureOpenCost::Drop;
  int32_t openCost = 0;
  PassiveType type = PassiveType::AttackRate_Total;
  float value = 0.0f;
  float value_add = 0.0f;
  CostType levelUpType = CostType::Gold;
  int32_t levelUpCost = 0;
  int32_t levelUpCost_add = 0;

  // Bonus amount at a level: value + value_add x (level - 1). Levels below 1 answer the
  // level-1 amount, which is what a treasure not yet obtained shows.
  float GetValue(int32_t level) const;
  // Price of the level-up from a level (levels below 1 are priced as level 1), in
  // levelUpType; saturates at the largest 32-bit amount rather than wrapping.
  int32_t GetLevelUpCost(int32_t level) const;
  // The currency the first level is bought with: Gem and ResetPoint name their own,
  // every other way of opening is priced in gold.
  CostType OpenCostCurrency() const;
};

}  // namespace vanguard
