/*
 * Checks how a stage band turns base and per-stage numbers into health, gold and rebirth rewards,
 * including the limits on battle gold and the ceiling at the int32_t maximum.
 */
#include "definitions/stage_data.h"

#include <gtest/gtest.h>

#include <limits>

namespace vanguard {
namespace {

TEST(StageDataTest, MonsterAndBossHealth) {
  StageData band;
  band.defaultHealPoint = 100;
  band.healthPoint_Add = 20;
  band.bossHealthPointRate = 10;
  // 100 + 20 × 7 = 240, and the boss rate of 10 then multiplies that whole sum.
  EXPECT_FLOAT_EQ(band.GetHealthPoint(7), 240.0f);
  EXPECT_FLOAT_EQ(band.GetBossHealthPoint(7), 2400.0f);
}

TEST(StageDataTest, KillGoldIsClampedOnlyForTheBattleReward) {
  StageData band;
  band.Reward_DefaultGold = 5;
  band.Reward_Gold_Add = 3;
  EXPECT_EQ(band.GetKillGold(1), 5);
  EXPECT_EQ(band.GetRewardGold(1), 10);
  // Gold counts the steps after stage 1, so stage 3 pays 5 + 3 × 2 = 11, while the 5 of stage 1 is
  // lifted to the floor of 10.
  EXPECT_EQ(band.GetRewardGold(3), 11);
  band.Reward_DefaultGold = 2000;
  EXPECT_EQ(band.GetKillGold(1), 2000);
  EXPECT_EQ(band.GetRewardGold(1), 600);
}

TEST(StageDataTest, RebirthPointsAndGoldScaleWithTheStageNumber) {
  StageData band;
  band.Reset_DefaultRP = 10;
  band.Reset_RP_Add = 2;
  band.Reset_DefaultGold = 1000;
  band.Reset_Gold_Add = 50;
  // Here the whole stage number counts: 10 + 2 × 30 = 70.
  EXPECT_EQ(band.GetResetPoint(30), 70);
  EXPECT_EQ(band.GetResetGold(30), 2500);
}

TEST(StageDataTest, FarStagesSaturateInsteadOfWrapping) {
  StageData band;
  band.Reward_Gold_Add = 1000;
  band.Reset_RP_Add = 1000;
  band.Reset_Gold_Add = 1000;
  constexpr int32_t far = std::numeric_limits<int32_t>::max();
  EXPECT_EQ(band.GetKillGold(far), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(band.GetRewardGold(far), 600);
  EXPECT_EQ(band.GetResetPoint(far), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(band.GetResetGold(far), std::numeric_limits<int32_t>::max());
}

}  // namespace
}  // namespace vanguard
