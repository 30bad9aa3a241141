/*
 * Checks what a rebirth pays out, what it takes back from the heroes and how rebirths are counted
 * in total and per day. The tests drive the record through a TestWorld and then compare it with
 * that world's store, so a value has to be right in memory and in the save. The restart test opens
 * two further worlds on one file, one after the other, and fetches the record again in each.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/date_time.h"
#include "engine/game_object.h"
#include "engine/time_span.h"
#include "progress/passive_master.h"
#include "progress/save_keys.h"
#include "progress/user_data.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

class UserDataRebirthTest : public ::testing::Test {
 protected:
  PassiveMaster& AddRegistry() {
    return GameObject::Create("PassiveMaster").AddComponent<PassiveMaster>();
  }
  int32_t ResetQuest() {
    return world.store().GetInt(SaveKeys::Of(SaveKeys::questTypeKey, ToString(QuestType::Reset)),
                                0);
  }

  // Declared before user, because members are initialised in order and the record must be fetched
  // from a world that exists.
  TestWorld world;
  UserData& user = UserData::Instance();
};

TEST_F(UserDataRebirthTest, PayoutReplacesGoldAddsRebirthPointsWithTruncatedBonuses) {
  struct Case {
    float goldBonus;
    float pointBonus;
    int32_t gold;
    int32_t points;
    int32_t expectedGold;
    int32_t expectedPoints;
  };
  // Gold is replaced and points are added to the 100 set below. First case: 1000 + 250 = 1250
  // gold, and 100 + 40 = 140 points. Third: 100 + 1000 + 100 = 1200 points.
  const Case cases[] = {
      {0.25f, 0.0f, 1000, 40, 1250, 140},  // gold held before is gone
      {0.25f, 0.5f, 3, 3, 3, 104},         // 0.75 gold truncates away; 1.5 points to 1
      {0.0f, 0.1f, 0, 1000, 0, 1200},
  };
  PassiveMaster& registry = AddRegistry();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gold);
    // Each round reuses the same two ids, so a later amount has to replace the earlier one.
    // Summed, 0.5 and 0.1 would pay 1,700 points in the third case.
    registry.AddPassive("t_gold", PassiveType::GoldBonus, c.goldBonus);
    registry.AddPassive("t_rp", PassiveType::ResetPointBonus, c.pointBonus);
    user.SetGold(777'777);
    user.SetResetPoint(100);
    user.ResetStage(c.gold, c.points);
    EXPECT_EQ(user.Gold(), c.expectedGold);
    EXPECT_EQ(user.ResetPoint(), c.expectedPoints);
    EXPECT_EQ(world.store().GetInt(SaveKeys::gold, -1), c.expectedGold);
    EXPECT_EQ(world.store().GetInt(SaveKeys::resetPoint, -1), c.expectedPoints);
  }
  EXPECT_EQ(user.ResetCount(), 3);
  EXPECT_EQ(ResetQuest(), 3);
}

TEST_F(UserDataRebirthTest, HeroesGoBackToLevelOneAndKeepEverythingElseAcrossARestart) {
  TempFolder folder;
  const auto file = folder / "save.db";
  {
    TestWorld first({.saveFile = file});
    UserData& record = UserData::Instance();
    CharacterInfo& hero = *record.Characters().front();
    record.LevelUpCharacter(hero, 41);
    record.AwakenCharacter(hero, 2);
    record.AddCharacter(hero, 3);
    TreasureInfo& treasure = *record.Treasures().front();
    record.LevelUpTreasure(treasure, 4);
    record.ResetStage(500, 10);
  }
  TestWorld second({.saveFile = file});
  UserData& record = UserData::Instance();
  for (const CharacterInfo* info : record.Characters()) {
    EXPECT_EQ(info->level, 1) << info->id;
    EXPECT_EQ(second.store().GetInt(SaveKeys::Of(SaveKeys::levelKey, info->id), -1), 1) << info->id;
  }
  // The hero is found by its awaken step, which no other hero was given, and not by its place in
  // the list.
  const CharacterInfo* levelled = nullptr;
  for (const CharacterInfo* info : record.Characters()) {
    if (info->awaken == 2) levelled = info;
  }
  ASSERT_NE(levelled, nullptr);
  EXPECT_EQ(levelled->level, 1);
  EXPECT_GE(levelled->count, 3);
  EXPECT_EQ(record.Treasures().front()->level, 4);
  EXPECT_EQ(record.Gold(), 500);
  EXPECT_EQ(record.ResetPoint(), 10);
  EXPECT_EQ(record.ResetCount(), 1);
  EXPECT_EQ(record.TodayResetCount(), 1);
}

TEST_F(UserDataRebirthTest, TodaysCountRestartsOnTheNextServerDayAndTheThirdRebirthIsFlagged) {
  EXPECT_FALSE(user.AddResetCount());
  world.clock().Advance(TimeSpan::FromHours(2));
  EXPECT_FALSE(user.AddResetCount());
  EXPECT_EQ(user.TodayResetCount(), 2);
  EXPECT_EQ(user.LastResetTime(), TestWorld::StartTime() + TimeSpan::FromHours(2));

  // 12:00 + 2 h + 10 h is 00:00 of the next day: a new game day.
  world.clock().Advance(TimeSpan::FromHours(10));
  // The third rebirth overall is the first of its day, so the flag follows the total and not the
  // day's count.
  EXPECT_TRUE(user.AddResetCount());
  EXPECT_EQ(user.TodayResetCount(), 1);
  EXPECT_EQ(user.ResetCount(), 3);
  EXPECT_EQ(world.store().GetInt(SaveKeys::todayResetCount, -1), 1);
  EXPECT_EQ(world.store().GetInt(SaveKeys::resetCount, -1), 3);
  for (int i = 4; i <= 6; ++i) EXPECT_FALSE(user.AddResetCount()) << i;
  EXPECT_EQ(user.TodayResetCount(), 4);
}

}  // namespace
}  // namespace vanguard
