/*
 * Checks how the player record handles heroes, the party, treasures, quest counts, advert counts
 * and analytics. A test acts on the UserData singleton, then compares the object in memory, the
 * value in the test world's store and the events raised. Treasure bonuses also reach the
 * PassiveMaster registry, which is present only where a test creates one. Tests that start from a
 * saved level or count write it to the store before they first ask the record for it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/platform.h"
#include "progress/passive_master.h"
#include "progress/save_keys.h"
#include "progress/server_time.h"
#include "progress/user_data.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatEq;
using ::testing::IsEmpty;

// Member order matters here: the test world is built before the record is fetched, and the quest
// subscription is destroyed before the vector its handler fills.
class ProgressionTest : public ::testing::Test {
 protected:
  ProgressionTest() {
    questSubscription_ = UserData::QuestCountChanged.Subscribe(
        [this](QuestType type) { questEvents.push_back(type); });
  }

  // Returns the record's own object, not a copy, so a test sees later changes through the same
  // reference. An unknown id throws instead of yielding a null pointer.
  CharacterInfo& Hero(int32_t id) {
    for (CharacterInfo* info : user.Characters()) {
      if (info->id == id) return *info;
    }
    throw std::invalid_argument("no hero " + std::to_string(id));
  }
  TreasureInfo& Treasure(int32_t id) { return *user.TreasureInfoDict().at(id); }
  // The default of -1 tells a count that was never saved from one saved as 0.
  int32_t SavedQuest(QuestType type) {
    return world.store().GetInt(SaveKeys::Of(SaveKeys::questTypeKey, ToString(type)), -1);
  }
  // The registry of a battle scene.
  PassiveMaster& AddRegistry() {
    // Tests that skip this call run with no registry, as outside a battle.
    return GameObject::Create("PassiveMaster").AddComponent<PassiveMaster>();
  }

  TestWorld world;
  UserData& user = UserData::Instance();
  std::vector<QuestType> questEvents;

 private:
  Subscription questSubscription_;
};

TEST_F(ProgressionTest, HeroOperationsSaveCountTheirQuestAndRaiseTheirEvent) {
  int levelUps = 0;
  std::vector<const CharacterInfo*> awakened;
  const Subscription levelSubscription =
      UserData::CharacterLevelUpEvent.Subscribe([&] { ++levelUps; });
  const Subscription awakenSubscription = UserData::CharacterAwakenEvent.Subscribe(
      [&](const CharacterInfo& info) { awakened.push_back(&info); });

  CharacterInfo& archer = Hero(41002);
  // Level 1 plus 4 gives 5, yet the quest count rises by just 1.
  user.LevelUpCharacter(archer, 4);  // one call counts once, whatever it adds
  EXPECT_EQ(archer.level, 5);
  EXPECT_EQ(world.store().GetInt("c_level_41002"), 5);
  EXPECT_EQ(SavedQuest(QuestType::LevelUpCharacter), 1);
  EXPECT_EQ(levelUps, 1);

  user.AwakenCharacter(archer, 1);
  EXPECT_EQ(archer.awaken, 1);
  EXPECT_EQ(archer.count, 1);  // copies are derived, never subtracted
  EXPECT_EQ(world.store().GetInt("c_awaken_41002"), 1);
  EXPECT_EQ(SavedQuest(QuestType::AwakenCharacter), 1);
  // Compares addresses: the event must hand over the record's own hero, not a copy of it.
  EXPECT_THAT(awakened, ElementsAre(&archer));

  CharacterInfo& lancer = Hero(74001);
  user.AddCharacter(lancer, 3);
  EXPECT_EQ(lancer.count, 3);
  EXPECT_EQ(world.store().GetInt("c_count_74001"), 3);
  // Unlike level-ups, copies count one by one: a single call with 3 adds 3 to the quest, though it
  // raises the quest event once.
  EXPECT_EQ(SavedQuest(QuestType::GetCharacter), 3);
  EXPECT_EQ(user.QuestCount().at(QuestType::GetCharacter), 3);
  EXPECT_EQ(levelUps, 1);  // adding copies raises no hero event
  EXPECT_THAT(questEvents, ElementsAre(QuestType::LevelUpCharacter, QuestType::AwakenCharacter,
                                       QuestType::GetCharacter));
}

TEST_F(ProgressionTest, ThePartyIsTheVeryArrayGivenAndSavedSlotBySlot) {
  int changes = 0;
  const Subscription subscription =
      UserData::CharacterPartyMemberChanged.Subscribe([&] { ++changes; });
  EXPECT_TRUE(user.IsPartyMember(33002));
  EXPECT_FALSE(user.IsPartyMember(74001));

  auto party = std::make_shared<UserData::PartySlots>(
      UserData::PartySlots{74001, 41002, 0, 0, 0, 0, 0, 0, 0, 11001});
  user.ChangePartyMember(party);
  EXPECT_EQ(changes, 1);
  // Compares the shared pointers, so an equal copy of the array would fail.
  EXPECT_EQ(user.PartyMember(), party);
  for (int32_t slot = 0; slot < 10; ++slot) {
    // Saved keys count from 1, so slot 0 is under partymember1 and slot 9 under partymember10. The
    // default of -1 makes an unwritten slot fail even where the party holds 0.
    EXPECT_EQ(world.store().GetInt("partymember" + std::to_string(slot + 1), -1), (*party)[slot]);
  }
  EXPECT_TRUE(user.IsPartyMember(11001));
  EXPECT_FALSE(user.IsPartyMember(51001));

  // The stage controller edits its own array; the record sees it without another call.
  (*party)[2] = 51001;
  // Membership is read from the shared array at the time of the call, so a list of members cached
  // by ChangePartyMember would miss this edit.
  EXPECT_TRUE(user.IsPartyMember(51001));
  EXPECT_THROW(user.ChangePartyMember(nullptr), std::invalid_argument);
}

// The first level gives the base amount alone and each further one adds the step: level 1 is 0.05,
// level 2 is 0.07 and level 5 is 0.05 + 4 * 0.02 = 0.13.
TEST_F(ProgressionTest, AddTreasureRaisesOneLevelAndRegistersItsBonus) {
  PassiveMaster& registry = AddRegistry();
  TreasureInfo& ring = Treasure(101);  // AttackRate_Total 0.05 + 0.02 a level, max 20
  user.AddTreasure(ring);
  EXPECT_EQ(ring.level, 1);
  EXPECT_EQ(world.store().GetInt("t_level_101"), 1);
  EXPECT_EQ(SavedQuest(QuestType::GetTreasure), 1);
  EXPECT_THAT(registry.GetBuffValue(PassiveType::AttackRate_Total), FloatEq(0.05f));

  user.AddTreasure(ring);
  // Still one entry after two levels: the treasure registers under its own id, so the new amount
  // replaces the old instead of piling up to 0.12.
  ASSERT_EQ(registry.passives.at(PassiveType::AttackRate_Total).size(), 1u);
  EXPECT_EQ(registry.passives.at(PassiveType::AttackRate_Total)[0].instanceId, "t_101");
  EXPECT_THAT(registry.GetBuffValue(PassiveType::AttackRate_Total), FloatEq(0.07f));

  // Bought level-ups are no treasure gained.
  user.LevelUpTreasure(ring, 3);
  EXPECT_EQ(ring.level, 5);
  EXPECT_EQ(SavedQuest(QuestType::GetTreasure), 2);
  EXPECT_THAT(registry.GetBuffValue(PassiveType::AttackRate_Total), FloatEq(0.05f + 0.02f * 4));
}

// At the maximum the call ends before any effect: no level, quest count, event or registration.
TEST_F(ProgressionTest, AddTreasureAtItsMaximumLevelChangesNothing) {
  PassiveMaster& registry = AddRegistry();
  // Written before the treasure is first fetched, so that the record starts from this level.
  world.store().SetInt("t_level_202", 3);  // DailyResetCount, max 3
  TreasureInfo& charm = Treasure(202);
  std::vector<PassiveType> registered;
  const Subscription subscription = PassiveMaster::PassiveValueChanged.Subscribe(
      [&](PassiveType type) { registered.push_back(type); });

  user.AddTreasure(charm);
  EXPECT_EQ(charm.level, 3);
  EXPECT_EQ(SavedQuest(QuestType::GetTreasure), -1);
  EXPECT_THAT(questEvents, IsEmpty());
  EXPECT_THAT(registered, IsEmpty());
  // The total stays zero although the treasure is owned, since nothing has registered its bonus
  // and the refused call does not do so either.
  EXPECT_EQ(registry.GetBuffValue(PassiveType::DailyResetCount), 0.0f);
}

TEST_F(ProgressionTest, UpdatePassiveRegistersEveryOwnedTreasureAndSkipsTheRest) {
  world.store().SetInt("t_level_105", 3);  // GoldBonus 0.05 + 0.02 a level
  world.store().SetInt("t_level_205", 1);  // GoldBonus 0.10
  world.store().SetInt("t_level_201", 2);  // BuffDuration 300 + 60
  PassiveMaster& registry = AddRegistry();
  user.UpdatePassive();
  // Treasure 105 at level 3 gives 0.05 + 2 * 0.02 = 0.09, and 205 at level 1 adds its 0.10.
  EXPECT_THAT(registry.GetBuffValue(PassiveType::GoldBonus), FloatEq(0.09f + 0.10f));
  EXPECT_THAT(registry.GetBuffValue(PassiveType::BuffDuration), FloatEq(360.0f));
  // Counts entries because the totals cannot show this: a treasure not owned but registered with
  // an amount of 0 would leave every sum unchanged.
  size_t entries = 0;
  for (const auto& [type, list] : registry.passives) entries += list.size();
  EXPECT_EQ(entries, 3u);
  // Running it again replaces rather than adds.
  user.UpdatePassive();
  EXPECT_THAT(registry.GetBuffValue(PassiveType::GoldBonus), FloatEq(0.19f));
}

TEST_F(ProgressionTest, WithoutABattleSceneTreasuresLevelAndRegisterLater) {
  // The rest of the test means nothing if a registry is present, so this stops it at once.
  ASSERT_EQ(PassiveMaster::instance, nullptr);
  user.AddTreasure(Treasure(105));
  user.LevelUpTreasure(Treasure(105), 1);
  EXPECT_EQ(world.store().GetInt("t_level_105"), 2);
  PassiveMaster& registry = AddRegistry();
  user.UpdatePassive();
  // Both level-ups happened with no registry to tell. UpdatePassive works from the current level,
  // 2, and so registers 0.05 + 0.02.
  EXPECT_THAT(registry.GetBuffValue(PassiveType::GoldBonus), FloatEq(0.07f));
}

// The sum of the saved count and the amount is held between 0 and maximumQuestCount. A negative
// amount is allowed and stops at 0. Each case gets its own test world, so no count or event
// carries over.
TEST(ProgressionRules, QuestCountsStayWithinTheirRange) {
  struct QuestCase {
    int32_t saved;
    int32_t amount;
    int32_t expected;
  };
  const QuestCase cases[] = {
      {0, -5, 0},
      {3, -2, 1},
      {5, 0, 5},
      {UserData::maximumQuestCount, 1, UserData::maximumQuestCount},
      {UserData::maximumQuestCount - 1, 5, UserData::maximumQuestCount},
      {0, INT32_MAX, UserData::maximumQuestCount},
      {INT32_MAX, 0, UserData::maximumQuestCount},  // a damaged count is pulled back in
      {UserData::maximumQuestCount, INT32_MIN, 0},
  };
  for (const QuestCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.saved) + " + " + std::to_string(c.amount));
    TestWorld fresh;
    fresh.store().SetInt("questtype_KillBoss", c.saved);
    std::vector<QuestType> raised;
    const Subscription subscription =
        UserData::QuestCountChanged.Subscribe([&](QuestType type) { raised.push_back(type); });
    // Fetched after the new world is up and the count is saved.
    UserData& record = UserData::Instance();
    // Reading returns the saved number as it is, even one above the maximum; the range is applied
    // when a count is added.
    EXPECT_EQ(record.GetQuestCount(QuestType::KillBoss), c.saved);
    record.AddQuestCount(QuestType::KillBoss, c.amount);
    EXPECT_EQ(record.QuestCount().at(QuestType::KillBoss), c.expected);
    EXPECT_EQ(fresh.store().GetInt("questtype_KillBoss"), c.expected);
    // The event is raised once per call even when the count does not move, as with an amount of 0
    // or a count already at the maximum.
    EXPECT_THAT(raised, ElementsAre(QuestType::KillBoss));
  }
}

// A server clock that runs ahead of the device by a fixed span.
class OffsetServerTime final : public ServerTime {
 public:
  explicit OffsetServerTime(TimeSpan offset) : offset_(offset) {}
  TimeSpan Offset() const override { return offset_; }

 private:
  TimeSpan offset_;
};

TEST_F(ProgressionTest, AdvertCountsRestartEachServerDay) {
  world.clock().Set(DateTime(2024, 3, 15, 22, 0, 0));
  user.AddADCount();
  user.AddADCount();
  EXPECT_EQ(user.TodayADCount(), 2);
  // With no server clock registered here, the saved time is the device's own, stored as tick text.
  EXPECT_EQ(world.store().GetString(SaveKeys::lastADTime), world.clock().UtcNow().ToTicksText());

  // The device is still on the 15th, but the server is past midnight: a new day.
  const OffsetServerTime ahead(TimeSpan::FromHours(3));
  // Registers the address of a local object, so it has to be unregistered before the test returns.
  ServerTime::Register(&ahead);
  // Three hours ahead of 22:30 is 01:30 on the 16th. The earlier adverts were counted on the 15th,
  // so the count restarts and this one makes it 1, not 3.
  world.clock().Set(DateTime(2024, 3, 15, 22, 30, 0));
  user.AddADCount();
  EXPECT_EQ(user.TodayADCount(), 1);
  EXPECT_EQ(user.LastADTime(), DateTime(2024, 3, 16, 1, 30, 0));
  EXPECT_EQ(world.store().GetInt(SaveKeys::todayADCount), 1);
  ServerTime::Register(nullptr);
}

// Analytics must never disturb play: a refusing client or none at all leads to a log entry that
// names the event, and no exception reaches the caller.
TEST_F(ProgressionTest, AnalyticsEventsGoToTheClientAndFailuresOnlyToTheLog) {
  user.SendAnalyticsLog("RV_Gem");
  EXPECT_THAT(world.analytics().Events(), ElementsAre("RV_Gem"));

  LogCapture log;
  world.analytics().failingCalls = {"LogEvent"};
  EXPECT_NO_THROW(user.SendAnalyticsLog("RewardedVideo Done"));
  EXPECT_TRUE(log.Contains("LogEvent refused"));
  EXPECT_TRUE(log.Contains("RewardedVideo Done"));

  Platform::SetAnalytics(nullptr);
  EXPECT_NO_THROW(user.SendAnalyticsLog("RV_Reset"));
  EXPECT_TRUE(log.Contains("RV_Reset"));
  // Neither the refused event nor the one sent without a client was recorded.
  EXPECT_THAT(world.analytics().Events(), ElementsAre("RV_Gem"));
}

}  // namespace
}  // namespace vanguard
