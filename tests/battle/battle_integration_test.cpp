// Minutes of headless battle through the real "Game" scene, with the boss button pressed
// whenever it may be and the cheapest hero levelled whenever gold allows, checking on
// every frame what must always hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "battle/character.h"
#include "battle/game_scene_fixture.h"
#include "battle/pool_manager.h"
#include "battle/pools.h"
#include "battle/projectile.h"
#include "battle/stage_master.h"
#include "definitions/character_data.h"
#include "engine/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "progress/save_keys.h"
#include "progress/user_data.h"
#include "screens/play/ui_main.h"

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

// The copies of every projectile template that are in flight now.
std::vector<Projectile*> ShotsInFlight() {
  std::vector<Projectile*> shots;
  for (const auto& [templateObject, pool] : PoolManager::Pools()) {
    for (GameObject* copy : pool->active) {
      if (auto* shot = copy->GetComponent<Projectile>()) shots.push_back(shot);
    }
  }
  return shots;
}

// The boss is called in the middle of a fight: the monster goes at once, and the pool
// hands its very copy out again as the boss 0.2 s later, while the heroes wait for the
// blind to fade (0.7 s) before they are sent at it.
class BossCalledMidFightTest : public GameSceneTest {
 protected:
  static constexpr int32_t kRangedHero = 51001;

  // With `hero` alone in the party, plays up to a boss-ready fight in progress, until
  // `moment` holds, then taps the boss button. The monster that was fighting.
  Monster* CallTheBossWhen(int32_t hero, const std::function<bool()>& moment) {
    for (int32_t slot = 0; slot < 10; ++slot) {
      test().store().SetInt(SaveKeys::PartyMember(slot), slot == 0 ? hero : 0);
    }
    StartGame();
    const int32_t target = stage().currentStageData->normalMonsterCount;
    for (int kill = 0; kill < target; ++kill) {
      if (!KillCurrentMonster()) return nullptr;
    }
    Monster* fighting = stage().currentMonster;
    if (!RunUntil([&] { return moment() && stage().characters.front()->target == fighting; },
                  10.0f)) {
      return nullptr;
    }
    if (!EventSystem::Current().Click(*UIMain::instance->buttonTryBoss)) return nullptr;
    return stage().isStageBoss ? fighting : nullptr;
  }

  // Until the blind has faded out after the boss's placement, when the heroes are sent at
  // it; false when that did not come within a second.
  bool UntilTheHeroesAreSentAt(const Monster& boss) {
    if (!RunUntil([&] { return stage().imageBlind->color().a <= 0.0f; }, 1.0f)) return false;
    return std::all_of(stage().characters.begin(), stage().characters.end(),
                       [&](const Character* hero) { return hero->target == &boss; });
  }
};

// A shot in flight when a new monster is placed goes, unless the pool handed out the very
// copy it flies at: then it still lands, on the boss.
TEST_F(BossCalledMidFightTest, AShotInFlightAtTheCopyTheBossTakesStillLandsOnTheBoss) {
  // A shot that has just left: it would arrive 0.5 s later, on the boss's appearance.
  size_t shotsBefore = 0;
  Monster* replaced = CallTheBossWhen(kRangedHero, [&] {
    const size_t shots = ShotsInFlight().size();
    const bool justFired = shots > shotsBefore;
    shotsBefore = shots;
    return justFired;
  });
  ASSERT_NE(replaced, nullptr);
  const std::vector<Projectile*> inFlight = ShotsInFlight();
  ASSERT_FALSE(inFlight.empty());

  ASSERT_TRUE(WaitForPlacement(true, 1.0f));
  Monster& boss = *stage().currentMonster;
  ASSERT_EQ(&boss, replaced) << "the pool hands out the very copy again";
  for (const Projectile* shot : inFlight) EXPECT_EQ(shot->target.Get(), &boss);
  ASSERT_TRUE(UntilTheHeroesAreSentAt(boss));
  EXPECT_LT(boss.currentHealthPoint, boss.maxHealthPoint);
}

}  // namespace
}  // namespace vanguard
