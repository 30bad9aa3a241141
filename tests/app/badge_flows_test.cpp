// The red dots of the main screen, lit and put out by what the player does and by the
// time that passes, over the game's own backend.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "definitions/character_drop_data.h"
#include "definitions/game_definitions.h"
#include "engine/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "progress/server_time.h"
#include "progress/user_data.h"
#include "screens/play/ui_attendance.h"
#include "screens/play/ui_attendance_cell.h"
#include "screens/play/ui_badges.h"
#include "screens/play/ui_main.h"
#include "screens/play/ui_quest.h"
#include "screens/social/ui_post.h"
#include "screens/social/ui_post_cell.h"
#include "support/backend_scene_fixture.h"

namespace vanguard {
namespace {

// Plays the main screen against the embedded backend. Taps go through the event system to the real
// buttons, and Lit reads whether a button's Badge child is active. The dots are looked at once a
// second, so a test changes something, lets OneSecond pass and only then checks.
class BadgeFlowTest : public BackendSceneTest {
 protected:
  void SetUp() override {
    BackendSceneTest::SetUp();
    StartBackend(BackendRoute::Embedded);
  }

  UIMain& main() { return *UIMain::instance; }
  // A missing badge fails the test and counts as unlit, so the test goes on without touching a
  // null pointer.
  bool Lit(const std::string& button) {
    GameObject* badge = main().gameObject().Find(button + "/Badge");
    EXPECT_NE(badge, nullptr) << button;
    return badge != nullptr && badge->activeSelf();
  }
  void Tap(GameObject* object) {
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(EventSystem::Current().Click(*object->GetComponent<Button>()));
  }
  void Tap(const std::string& name) { Tap(main().gameObject().Find(name)); }
  // Long enough for the once-a-second look.
  void OneSecond() { test().Step(70); }
  // Nothing to pay a summon with, and today's free gems used up.
  void NothingForTheShop() {
    UserData& user = UserData::Instance();
    user.SetGem(0);
    user.SetNCoupon(0);
    user.SetPCoupon(0);
    user.SetPremiumTicket(0);
    // The time goes with the count: a used-up count holds only for the day of the last free gems,
    // so without the current time it might not count for today.
    user.SetLastADGemTime(ServerTime::Current().Time());
    user.SetTodayADGemCount(UserData::adGemMaximumCount);
  }
};

TEST_F(BadgeFlowTest, AttendanceDotGoesOutWithTheClaimAndComesBackTheNextDay) {
  ASSERT_TRUE(Login().first);
  StartGame();
  OneSecond();
  EXPECT_TRUE(Lit("ButtonAttendance")) << "a new player can claim day 1";

  Tap("ButtonAttendance");
  ASSERT_TRUE(main().attendance->gameObject().activeSelf());
  Tap(&main().attendance->cells[0]->button->gameObject());
  Tap(main().attendance->gameObject().Find("Box/ButtonClose"));
  OneSecond();
  EXPECT_FALSE(Lit("ButtonAttendance"));

  // A whole day forward reaches the next date whatever the hour was.
  Advance(24.0 * 3600);
  OneSecond();
  EXPECT_TRUE(Lit("ButtonAttendance")) << "day 2 is due";
}

TEST_F(BadgeFlowTest, ShopDotFollowsTheSummonsThePlayerCanPayAndTheFreeGems) {
  ASSERT_TRUE(Login().first);
  StartGame();
  NothingForTheShop();
  OneSecond();
  EXPECT_FALSE(Lit("ButtonShop"));

  // Coupons for the cheapest coupon offer light it, and spending them puts it out.
  const CharacterDropData* offer = nullptr;
  for (const CharacterDropData* drop : GameDefinitions::Shared().CharacterDropDataList()) {
    if (drop->costType == CostType::NCoupon && (offer == nullptr || drop->price < offer->price)) {
      offer = drop;
    }
  }
  ASSERT_NE(offer, nullptr);
  // At a price of 300, for example, 299 coupons must leave the dot dark and the 300th must light
  // it.
  UserData::Instance().AddCost(CostType::NCoupon, offer->price - 1);
  OneSecond();
  EXPECT_FALSE(Lit("ButtonShop")) << "one coupon short";
  UserData::Instance().AddCost(CostType::NCoupon, 1);
  OneSecond();
  EXPECT_TRUE(Lit("ButtonShop"));
  UserData::Instance().UseCost(CostType::NCoupon, offer->price);
  OneSecond();
  EXPECT_FALSE(Lit("ButtonShop"));

  // A new day brings the free gems back; after a paid video they wait their cool-down.
  Advance(24.0 * 3600);
  OneSecond();
  EXPECT_TRUE(Lit("ButtonShop"));
  UserData::Instance().SetLastADGemTime(ServerTime::Current().Time());
  // One video leaves more for today, so only the cool-down keeps the dot out. Moving on by exactly
  // adGemCooltime ends it.
  UserData::Instance().SetTodayADGemCount(1);
  OneSecond();
  EXPECT_FALSE(Lit("ButtonShop"));
  Advance(UserData::adGemCooltime);
  OneSecond();
  EXPECT_TRUE(Lit("ButtonShop"));
}

TEST_F(BadgeFlowTest, MailDotShowsWaitingItemsAndGoesOutOnceTheyAreCollected) {
  ASSERT_TRUE(Login().first);
  StartGame();
  OneSecond();
  EXPECT_FALSE(Lit("ButtonPost"));

  SendMail("postkey.welcome", "gem", 25);
  SendMail("Thanks for playing", "ncoupon", 300);
  // The running game does not hear of the new mail by itself; logging in again updates the count
  // behind the dot.
  ASSERT_TRUE(Login().first);
  OneSecond();
  EXPECT_TRUE(Lit("ButtonPost"));

  Tap("ButtonPost");
  // The popup opens only after the backend has answered, so the tap alone does not show it yet.
  ASSERT_TRUE(AwaitUntil([&] { return main().post->gameObject().activeSelf(); }));
  for (const int index : {0, 1}) {
    UIPostCell& cell = *main().post->cells[static_cast<size_t>(index)];
    Tap(&cell.button->gameObject());
    ASSERT_TRUE(AwaitUntil([&] { return !cell.gameObject().activeSelf(); }));
    OneSecond();
    // After the first item one is still waiting and the dot stays lit; after the second it goes
    // out.
    EXPECT_EQ(Lit("ButtonPost"), index == 0) << "after item " << index;
  }
}

TEST_F(BadgeFlowTest, QuestClaimButtonCarriesTheDotWhileItsGoalIsMet) {
  ASSERT_TRUE(Login().first);
  StartGame();
  UIQuest& quest = *main().quest;
  ASSERT_TRUE(quest.currentData.has_value());
  // Whether the first quest is already met depends on the game's definitions, so the test takes
  // either state and meets the goal itself if need be.
  const bool met = quest.buttonGet->interactable();
  EXPECT_EQ(quest.badgeGet->activeSelf(), met);
  if (!met) {
    const QuestData& goal = *quest.currentData;
    // A StageIn goal is measured by the last cleared stage, which is set past the condition here;
    // the count added below is then 0. Other goals get their whole count in one go.
    if (goal.goalType == QuestType::StageIn) {
      UserData::Instance().SetLastClearedStage(goal.goalCondition + 1);
    }
    UserData::Instance().AddQuestCount(goal.goalType,
                                       goal.goalType == QuestType::StageIn ? 0 : goal.goalCount);
    ASSERT_TRUE(quest.buttonGet->interactable());
  }
  EXPECT_TRUE(quest.badgeGet->activeSelf());
  Tap(&quest.buttonGet->gameObject());
  // The claim may have been for the last quest, leaving no current one. If another follows, it may
  // be met already, so the check is only that dot and button agree.
  if (quest.currentData) {
    EXPECT_EQ(quest.badgeGet->activeSelf(), quest.buttonGet->interactable());
  }
}

}  // namespace
}  // namespace vanguard
