/*
 * Plays the game scene from a chosen save and checks how the party follows from it: who is
 * fielded, where each hero stands, what is saved and which passive bonuses are registered. Slots
 * have to be saved before StartGame, because the scene builds its heroes from them; later changes
 * go through StageMaster. Three views of the party are compared, and they can differ for a while:
 * the heroes on the field, the record's slots in memory, and the slots in the store.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "battle/character.h"
#include "battle/character_camera.h"
#include "battle/game_scene_fixture.h"
#include "battle/pool_manager.h"
#include "battle/stage_master.h"
#include "definitions/character_data.h"
#include "engine/game_object.h"
#include "progress/passive_master.h"
#include "progress/save_keys.h"
#include "progress/user_data.h"

namespace vanguard {
namespace {

// Compared exactly, sign included: the negative x mirrors the hero.
constexpr Vector3 kHeroScale{-2.5f, 2.5f, -10.0f};

class BattlePartyTest : public GameSceneTest {
 protected:
  // Writes all ten slots, with 0 for an empty one, so no slot keeps an earlier value. Ids past the
  // tenth are ignored.
  void SaveParty(const std::vector<int32_t>& ids) {
    for (int32_t slot = 0; slot < 10; ++slot) {
      const int32_t id = slot < static_cast<int32_t>(ids.size()) ? ids[slot] : 0;
      test().store().SetInt(SaveKeys::PartyMember(slot), id);
    }
  }

  std::vector<int32_t> SavedParty() {
    std::vector<int32_t> ids;
    for (int32_t slot = 0; slot < 10; ++slot) {
      // The default of -1 tells a slot that was never written from one saved as empty, which reads
      // 0.
      ids.push_back(test().store().GetInt(SaveKeys::PartyMember(slot), -1));
    }
    return ids;
  }

  // Copies the record's slots, empty ones included, so a later change of the party doesn't alter a
  // list already taken.
  std::vector<int32_t> Party() {
    const auto slots = user().PartyMember();
    return {slots->begin(), slots->end()};
  }

  std::vector<int32_t> HeroIds() {
    std::vector<int32_t> ids;
    for (const Character* hero : stage().characters) ids.push_back(hero->info->id);
    return ids;
  }

  // Returns the record's own object, so a test that sets count or awaken on it changes what the
  // game reads. An unknown id throws and fails the test instead of yielding a null hero.
  CharacterInfo& Info(int32_t id) {
    for (CharacterInfo* info : user().Characters()) {
      if (info->id == id) return *info;
    }
    throw std::out_of_range("no hero " + std::to_string(id));
  }
  const CharacterData& Data(int32_t id) { return *user().CharacterDataDict().at(id); }

  void Join(int32_t id) { stage().JoinCharacter(Info(id), Data(id)); }
  void Out(int32_t id) { stage().OutCharacter(Info(id), Data(id)); }

  // Hero i must stand exactly on anchor i, so after a removal this also proves that the later
  // heroes moved up.
  void ExpectOnAnchors() {
    for (size_t i = 0; i < stage().characters.size(); ++i) {
      const Character& hero = *stage().characters[i];
      EXPECT_EQ(hero.transform().position(), stage().characterParents[i]->transform().position())
          << "hero " << i;
      EXPECT_EQ(hero.transform().localScale(), kHeroScale) << "hero " << i;
    }
  }
};

TEST_F(BattlePartyTest, SavedSlotsBuildTheHeroesInOrderAndCloseTheGaps) {
  SaveParty({51001, 0, 41002, 0, 33002});
  StartGame();
  EXPECT_EQ(HeroIds(), (std::vector<int32_t>{51001, 41002, 33002}));
  ExpectOnAnchors();
  for (const Character* hero : stage().characters) {
    EXPECT_EQ(hero->gameObject().layer(), stage().characterParents[0]->layer());
    EXPECT_EQ(hero->data, &Data(hero->info->id));
  }
  // The rewrite is the record's in-memory party; the save keeps its own slots until the
  // next change of the party.
  EXPECT_EQ(stage().partyMembers, user().PartyMember());
  EXPECT_EQ(Party(), (std::vector<int32_t>{51001, 41002, 33002, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(SavedParty(), (std::vector<int32_t>{51001, 0, 41002, 0, 33002, 0, 0, 0, 0, 0}));
  auto* camera = GameObject::FindInScenes("BattleCamera")->GetComponent<CharacterCamera>();
  // Which hero the camera follows is left open; it only has to be one that is on the field.
  EXPECT_NE(std::find(stage().characters.begin(), stage().characters.end(), camera->character),
            stage().characters.end());
}

TEST_F(BattlePartyTest, JoinFightsAtOnceAndSavesUpToFiveHeroes) {
  // No party is saved first, so the scene starts with its default one: three heroes, as the two
  // joins below bring it to five.
  StartGame();
  Seconds(1.0f);  // the first fight has begun
  int changes = 0;
  Subscription changed = UserData::CharacterPartyMemberChanged.Subscribe([&] { ++changes; });

  Join(11001);
  EXPECT_EQ(HeroIds().back(), 11001);
  // No frame has run since the join, so the target must be handed over inside the call itself.
  EXPECT_EQ(stage().characters.back()->target, stage().currentMonster);
  Join(11002);
  EXPECT_EQ(changes, 2);
  // The fight has been running for a second, so joining has to leave the earlier heroes on their
  // anchors too, not just the newcomers.
  ExpectOnAnchors();
  const std::vector<int32_t> five = SavedParty();
  EXPECT_EQ(five, Party());
  EXPECT_EQ(stage().characters.size(), 5u);

  Join(12001);  // a sixth: refused, nothing saved
  EXPECT_EQ(stage().characters.size(), 5u);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(SavedParty(), five);
}

TEST_F(BattlePartyTest, OutMovesTheLaterHeroesUpAndKeepsTheLastOne) {
  SaveParty({51001, 41002, 33002});
  StartGame();
  // Taken before Out, which drops the hero from the list; the object itself stays alive but
  // inactive.
  GameObject& leaving = stage().characters[1]->gameObject();

  Out(41002);
  EXPECT_EQ(HeroIds(), (std::vector<int32_t>{51001, 33002}));
  ExpectOnAnchors();
  EXPECT_EQ(SavedParty(), (std::vector<int32_t>{51001, 33002, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(leaving.activeSelf());
  EXPECT_EQ(PoolManager::GetPool(&leaving), nullptr);

  Out(41002);  // not in the party: nothing to take out, the party is saved as it is
  Out(51001);
  EXPECT_EQ(HeroIds(), std::vector<int32_t>{33002});
  int changes = 0;
  // Subscribed only now, so the count covers the refused removal of the last hero and not the two
  // calls before it.
  Subscription changed = UserData::CharacterPartyMemberChanged.Subscribe([&] { ++changes; });
  Out(33002);
  EXPECT_EQ(HeroIds(), std::vector<int32_t>{33002});
  EXPECT_EQ(changes, 0);

  // A hero that comes back may get the very object it left in, and starts afresh.
  Join(41002);
  EXPECT_EQ(HeroIds(), (std::vector<int32_t>{33002, 41002}));
  ExpectOnAnchors();
}

TEST_F(BattlePartyTest, AwakeningBonusesFollowTheStepsWhileTheHeroIsInTheParty) {
  // Hero 11001: step 0 AttackRate_Self 0.05, step 1 AttackRate_Fighter 0.04 (party-wide),
  // step 2 AttackRate_Self 0.15.
  const CharacterData& data = Data(11001);
  // Steps 0 to 2 are reached below, so a hero with fewer passives would make the expected amounts
  // meaningless.
  ASSERT_GE(data.characterPassives.size(), 3u);
  CharacterInfo& info = Info(11001);
  info.count = 3;
  info.awaken = 0;
  StartGame();
  PassiveMaster& registry = *PassiveMaster::instance;
  // Heroes already in the party may contribute to this bonus, so the checks compare with this
  // starting value instead of zero.
  const float fighterBefore = registry.GetBuffValue(PassiveType::AttackRate_Fighter);

  Join(11001);
  // The _Self passive is looked up as AttackRate_Total under the hero's id. At awaken 0 only step
  // 0 counts, hence 0.05 here and no change yet in the party-wide bonus.
  EXPECT_FLOAT_EQ(registry.GetSelfBuffValue(11001, PassiveType::AttackRate_Total), 0.05f);
  EXPECT_FLOAT_EQ(registry.GetBuffValue(PassiveType::AttackRate_Fighter), fighterBefore);

  user().AwakenCharacter(info, 1);
  EXPECT_FLOAT_EQ(registry.GetBuffValue(PassiveType::AttackRate_Fighter), fighterBefore + 0.04f);
  user().AwakenCharacter(info, 1);
  // The later step of the same kind replaces the earlier amount.
  EXPECT_FLOAT_EQ(registry.GetSelfBuffValue(11001, PassiveType::AttackRate_Total), 0.15f);

  Out(11001);
  // Leaving takes back both kinds at once: the party-wide 0.04 and the hero's own 0.15.
  EXPECT_FLOAT_EQ(registry.GetBuffValue(PassiveType::AttackRate_Fighter), fighterBefore);
  EXPECT_FLOAT_EQ(registry.GetSelfBuffValue(11001, PassiveType::AttackRate_Total), 0.0f);

  // Out of the party, an awakening registers nothing.
  user().AwakenCharacter(info, 1);
  EXPECT_FLOAT_EQ(registry.GetBuffValue(PassiveType::AttackRate_Fighter), fighterBefore);
  EXPECT_FLOAT_EQ(registry.GetSelfBuffValue(11001, PassiveType::AttackRate_Total), 0.0f);
}

TEST_F(BattlePartyTest, StopStageClearsTheFieldAndStopsEveryHeroOnItsAnchor) {
  StartGame();
  // Mid-fight, with no transition pending: a monster is not ready during its appearance.
  ASSERT_TRUE(KillCurrentMonster());
  Seconds(0.6f);
  stage().StopStage();
  // Checked before another frame runs: the monster, the targets and the positions are all settled
  // inside StopStage.
  EXPECT_EQ(stage().currentMonster, nullptr);
  for (const Character* hero : stage().characters) EXPECT_EQ(hero->target, nullptr);
  ExpectOnAnchors();
  Seconds(2.0f);
  ExpectOnAnchors();  // idle heroes with nothing to fight stay where they were put
}

TEST_F(BattlePartyTest, ASaveWithMoreThanFiveHeroesFieldsTheFirstFive) {
  SaveParty({11001, 11002, 12001, 51001, 41002, 33002});
  StartGame();
  EXPECT_EQ(HeroIds(), (std::vector<int32_t>{11001, 11002, 12001, 51001, 41002}));
  ExpectOnAnchors();
  // The sixth id, 33002, is gone from the slots in memory as well as from the field.
  EXPECT_EQ(Party(), (std::vector<int32_t>{11001, 11002, 12001, 51001, 41002, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace vanguard
