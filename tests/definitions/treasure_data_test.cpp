/*
 * Checks a treasure's bonus and upgrade price at a given level, and the currency that opens it.
 * Both level formulas count their steps from level 1, and level 0 gives the same result as level
 * 1.
 */
#include "definitions/treasure_data.h"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>

namespace vanguard {
namespace {

TEST(TreasureDataTest, BonusGrowsByValueAddPerLevel) {
  TreasureData treasure;
  treasure.value = 0.05f;
  treasure.value_add = 0.01f;
  EXPECT_FLOAT_EQ(treasure.GetValue(1), 0.05f);
  // Level 10 is nine steps above level 1: 0.05 + 9 × 0.01 = 0.14.
  EXPECT_FLOAT_EQ(treasure.GetValue(10), 0.14f);
  // Not obtained yet: the level-1 bonus is what the screens show.
  EXPECT_FLOAT_EQ(treasure.GetValue(0), 0.05f);
}

TEST(TreasureDataTest, LevelUpPriceGrowsByLevelUpCostAdd) {
  TreasureData treasure;
  treasure.levelUpCost = 100;
  treasure.levelUpCost_add = 50;
  EXPECT_EQ(treasure.GetLevelUpCost(1), 100);
  EXPECT_EQ(treasure.GetLevelUpCost(5), 300);
  EXPECT_EQ(treasure.GetLevelUpCost(10), 550);
  EXPECT_EQ(treasure.GetLevelUpCost(0), 100);

  // Two steps of this size on top of 100 do not fit in 32 bits, so the price has to stop at the
  // maximum.
  treasure.levelUpCost_add = std::numeric_limits<int32_t>::max();
  EXPECT_EQ(treasure.GetLevelUpCost(3), std::numeric_limits<int32_t>::max());
}

TEST(TreasureDataTest, OnlyGemAndResetPointTreasuresAreNotBoughtWithGold) {
  // Drop and AD also report Gold, so the currency alone does not tell a caller how a treasure is
  // opened.
  const std::tuple<TreasureOpenCost, CostType> cases[] = {
      {TreasureOpenCost::Drop, CostType::Gold},
      {TreasureOpenCost::Gold, CostType::Gold},
      {TreasureOpenCost::ResetPoint, CostType::ResetPoint},
      {TreasureOpenCost::Gem, CostType::Gem},
      {TreasureOpenCost::AD, CostType::Gold},
  };
  for (const auto& [openCost, currency] : cases) {
    TreasureData treasure;
    treasure.openCostType = openCost;
    EXPECT_EQ(treasure.OpenCostCurrency(), currency) << ToString(openCost);
  }
}

}  // namespace
}  // namespace vanguard
