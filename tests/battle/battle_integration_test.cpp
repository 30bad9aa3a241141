// Minutes of headless battle through the real "Game" scene, with the boss button pressed
// whenever it may be and the cheapest hero levelled whenever gold allows, checking on
// every frame what must always hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <string>

#include "battle/character.h"
#include "battle/game_scene_fixture.h"
#include "battle/pool_manager.h"
#include "battle/pools.h"
#include "battle/stage_master.h"
#include "definitions/character_data.h"
#include "engine/game_object.h"
#include "progress/user_data.h"

namespace vanguard {
namespace {

using BattleIntegrationTest = GameSceneTest;

void LevelCheapestHero(UserData& user, StageMaster& stage) {
  while (true) {
    CharacterInfo* target = nullptr;
    int32_t best = std::numeric_limits<int32_t>::max();
    for (const Character* hero : stage.characters) {
      auto* info = const_cast<CharacterInfo*>(hero->info);
      const int32_t cost = CharacterData::GetLevelUpCost(info->level);
      if (info->level < UserData::characterMaxiumLevel && cost < best) {
        best = cost;
        target = info;
      }
    }
    if (target == nullptr || user.Gold() < best) return;
    user.SetGold(user.Gold() - best);
    user.LevelUpCharacter(*target, 1);
  }
}

TEST_F(BattleIntegrationTest, MinutesOfBattleKeepTheirInvariants) {
  StartGame();
  int bossKills = 0;
  Subscription bossKilled = UserData::QuestCountChanged.Subscribe([&](QuestType type) {
    if (type != QuestType::KillBoss) return;
    ++bossKills;
    // Saved the moment the boss fell, before anything else can happen.
    EXPECT_EQ(test().store().GetInt("lastplayingstage"), stage().stageNumber);
    EXPECT_GE(test().store().GetInt("lastclearedstage"), stage().stageNumber);
  });

  std::map<const Pools*, size_t> sizesAfterWarmUp;
  constexpr int kMinutes = 4;
  for (int frame = 0; frame < kMinutes * 60 * 60; ++frame) {
    test().Step(1);
    StageMaster& s = stage();
    ASSERT_FALSE(s.characters.empty()) << "frame " << frame;
    ASSERT_LE(s.characters.size(), 5u);
    ASSERT_GE(s.currentKillCount, 0);
    ASSERT_LE(s.currentKillCount, s.currentStageData->normalMonsterCount) << "frame " << frame;
    LevelCheapestHero(user(), s);
    if (!s.isStageBoss && s.currentKillCount >= s.currentStageData->normalMonsterCount) {
      s.TryBoss();
    }
    if (frame == 60 * 60) {
      for (const auto& [templateObject, pool] : PoolManager::Pools()) {
        sizesAfterWarmUp[pool] = pool->totalCount();
      }
    }
  }

  EXPECT_GE(bossKills, 5) << "the party should climb the first stages in four minutes";
  EXPECT_EQ(user().LastPlayingStage(), stage().stageNumber);
  // Pools grow to the most copies ever out at once, which a steady fight bounds.
  for (const auto& [templateObject, pool] : PoolManager::Pools()) {
    SCOPED_TRACE(templateObject->name());
    EXPECT_LE(pool->totalCount(), 40u);
    if (sizesAfterWarmUp.count(pool) != 0) {
      EXPECT_LE(pool->totalCount(), sizesAfterWarmUp[pool] + 8);
    }
  }
}

}  // namespace
}  // namespace vanguard
