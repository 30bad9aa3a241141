/*
 * Checks the quest panel: which quest it shows, how progress is written, when its button opens and
 * what a claim pays. Quests come from the authored chain, and the user's cleared quest count
 * serves as the index of the current one. Tests usually set that index and the progress in
 * UserData, then build the panel; later counts reach it through AddQuestCount. The last fixture
 * follows the same path on the real main screen, with taps on the level-up button.
 */
#include "screens/play/ui_quest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/game_scene_fixture.h"
#include "definitions/game_definitions.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/text_format.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "progress/user_data.h"
#include "screens/common/screen_layout.h"
#include "screens/play/ui_main.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

const std::vector<QuestData>& Chain() {
  return GameDefinitions::Shared().Quests().list;
}

// The index of the first authored quest watching `type`, or -1.
int FirstOf(QuestType type) {
  // Callers must rule out -1 before casting the result to size_t for indexing, because there it
  // would wrap to a huge value.
  for (size_t i = 0; i < Chain().size(); ++i) {
    if (Chain()[i].goalType == type) return static_cast<int>(i);
  }
  return -1;
}

std::string Expected(const QuestData& data, int32_t progress) {
  return TextFormat::Format(
      Localize(ToString(data.goalType)),
      {int64_t{data.goalCondition}, int64_t{progress}, int64_t{data.goalCount}});
}

class UIQuestTest : public ::testing::Test {
 protected:
  UIQuest& Make() {
    Canvas& canvas = ScreenLayout::CreateCanvas("Main", 0);
    return UIQuest::Create(canvas.gameObject());
  }

  // The result tells whether the button took the tap, not whether a reward was paid: an unmet
  // quest still gives true, a hidden panel false.
  bool Click(UIQuest& quest) { return EventSystem::Current().Click(*quest.buttonGet); }

  // Members are constructed in declaration order, so the world exists before the user instance is
  // fetched; keep it first.
  TestWorld world;
  UserData& user = UserData::Instance();
};

TEST_F(UIQuestTest, ShowsTheQuestAtTheClearedCountWithItsReward) {
  ASSERT_GE(Chain().size(), 2u);
  user.SetClearedQuestCount(1);
  UIQuest& quest = Make();
  const QuestData& data = Chain()[1];
  ASSERT_TRUE(quest.currentData.has_value());
  EXPECT_EQ(quest.currentData->goalType, data.goalType);
  EXPECT_EQ(quest.currentData->goalCount, data.goalCount);
  EXPECT_TRUE(quest.objectQuest->activeSelf());
  EXPECT_EQ(quest.textRewardAmount->text(),
            TextFormat::FormatNumber(data.rewardAmount, "n0", TextFormat::CurrentCulture()));
}

class UIQuestCountTest : public UIQuestTest, public ::testing::WithParamInterface<QuestType> {};

TEST_P(UIQuestCountTest, ShowsLifetimeProgressAndOpensAtTheGoal) {
  const QuestType type = GetParam();
  const int index = FirstOf(type);
  // The authored data decides which types occur, so a missing one skips the case here, while the
  // StageIn and KillBoss tests require theirs.
  if (index < 0) GTEST_SKIP() << "the authored chain has no such quest";
  const QuestData& data = Chain()[static_cast<size_t>(index)];
  ASSERT_GE(data.goalCount, 1);
  user.SetClearedQuestCount(index);
  // One short of the goal: with a goal of 10 the panel shows 9 and stays closed. The 25 added
  // further down make 34, which is the goal plus 24.
  user.AddQuestCount(type, data.goalCount - 1);
  UIQuest& quest = Make();
  EXPECT_EQ(quest.textDescription->text(), Expected(data, data.goalCount - 1));
  EXPECT_FALSE(quest.buttonGet->interactable());

  // Another counter moving leaves the panel as it was.
  const QuestType other = type == QuestType::KillBoss ? QuestType::Reset : QuestType::KillBoss;
  // The other counter always differs from the tested type, and 1000 is far more than the single
  // count still missing, so a mix-up would show.
  user.AddQuestCount(other, 1000);
  EXPECT_EQ(quest.textDescription->text(), Expected(data, data.goalCount - 1));

  // Counts earned long before are lifetime totals: more than the goal still claims, and the
  // whole count is shown.
  user.AddQuestCount(type, 25);
  EXPECT_EQ(user.GetQuestCount(type), data.goalCount + 24);
  EXPECT_EQ(quest.textDescription->text(), Expected(data, data.goalCount + 24));
  EXPECT_TRUE(quest.buttonGet->interactable());
}

// StageIn is left out because its progress comes from the last cleared stage instead of a counter;
// it has its own test.
INSTANTIATE_TEST_SUITE_P(CountedTypes, UIQuestCountTest,
                         ::testing::Values(QuestType::KillBoss, QuestType::LevelUpCharacter,
                                           QuestType::AwakenCharacter, QuestType::GetTreasure,
                                           QuestType::GetCharacter, QuestType::Reset));

TEST_F(UIQuestTest, StageInIsPassedOnlyBeyondTheGoalStage) {
  const int index = FirstOf(QuestType::StageIn);
  ASSERT_GE(index, 0);
  user.SetClearedQuestCount(index);
  const QuestData& data = Chain()[static_cast<size_t>(index)];
  // Reaching the goal stage is not enough: with a goal stage of 10, a last cleared stage of 10
  // counts 0 and 11 counts 1.
  user.SetLastClearedStage(data.goalCondition);
  UIQuest& quest = Make();
  EXPECT_EQ(quest.textDescription->text(), Expected(data, 0));
  EXPECT_FALSE(quest.buttonGet->interactable());

  // The stage controller announces a boss kill with a zero count.
  user.SetLastClearedStage(data.goalCondition + 1);
  // Adding zero changes no total but still makes the panel redraw, and the redraw picks up the new
  // cleared stage.
  user.AddQuestCount(QuestType::StageIn, 0);
  EXPECT_EQ(quest.textDescription->text(), Expected(data, 1));
  EXPECT_TRUE(quest.buttonGet->interactable());
}

TEST_F(UIQuestTest, ClaimingPaysTheRewardAndMovesOn) {
  const int index = FirstOf(QuestType::KillBoss);
  ASSERT_GE(index, 0);
  ASSERT_LT(static_cast<size_t>(index) + 1, Chain().size());
  const QuestData& data = Chain()[static_cast<size_t>(index)];
  user.SetClearedQuestCount(index);
  UIQuest& quest = Make();
  world.Step();

  // Not yet met: the button swallows the tap and nothing is paid.
  const int32_t gemBefore = user.Gem();
  const int32_t goldBefore = user.Gold();
  EXPECT_TRUE(Click(quest));
  EXPECT_EQ(user.ClearedQuestCount(), index);

  user.AddQuestCount(QuestType::KillBoss, data.goalCount);
  ASSERT_TRUE(Click(quest));
  EXPECT_EQ(user.ClearedQuestCount(), index + 1);
  // Gem rewards are measured on the gem balance and anything else on gold, so a boss quest paying
  // another currency would need its own branch.
  const int32_t paid =
      data.rewardType == CostType::Gem ? user.Gem() - gemBefore : user.Gold() - goldBefore;
  EXPECT_EQ(paid, data.rewardAmount);
  EXPECT_EQ(quest.currentData->goalType, Chain()[static_cast<size_t>(index) + 1].goalType);
}

TEST_F(UIQuestTest, ClaimingTheLastQuestHidesThePanelForGood) {
  const int last = static_cast<int>(Chain().size()) - 1;
  user.SetClearedQuestCount(last);
  const QuestData& data = Chain().back();
  // Progress has to go where the goal type reads it: the cleared stage, one past the goal, for
  // StageIn, and the counter otherwise.
  if (data.goalType == QuestType::StageIn) {
    user.SetLastClearedStage(data.goalCondition + 1);
  } else {
    user.AddQuestCount(data.goalType, data.goalCount);
  }
  UIQuest& quest = Make();
  ASSERT_TRUE(quest.buttonGet->interactable());
  ASSERT_TRUE(Click(quest));
  EXPECT_FALSE(quest.currentData.has_value());
  EXPECT_FALSE(quest.objectQuest->activeSelf());

  user.AddQuestCount(data.goalType, 1);
  quest.Refresh();
  EXPECT_FALSE(quest.objectQuest->activeSelf());
  // With no quest there is no button to claim with.
  const int32_t cleared = user.ClearedQuestCount();
  EXPECT_FALSE(Click(quest));
  EXPECT_EQ(user.ClearedQuestCount(), cleared);
}

TEST_F(UIQuestTest, EachCurrencyHasItsIconAndTicketsShowNone) {
  UIQuest& quest = Make();
  struct Case {
    CostType type;
    std::string sprite;  // empty: no icon
  };
  // The ticket types come last, after rows that showed an icon, so they also prove that an icon
  // already on screen is hidden again.
  for (const Case& c :
       {Case{CostType::Gold, quest.spriteGold}, Case{CostType::ResetPoint, quest.spriteRP},
        Case{CostType::Gem, quest.spriteAmethyst}, Case{CostType::NCoupon, quest.spriteNCoupon},
        Case{CostType::PCoupon, quest.spritePCoupon}, Case{CostType::ADSkip, ""},
        Case{CostType::PremiumTicket, ""}}) {
    SCOPED_TRACE(static_cast<int>(c.type));
    quest.DrawCurrentQuest(QuestData{0, QuestType::KillBoss, 1, c.type, 3});
    EXPECT_EQ(quest.imageRewardType->gameObject().activeSelf(), !c.sprite.empty());
    if (!c.sprite.empty()) {
      EXPECT_EQ(quest.imageRewardType->sprite(), c.sprite);
    }
  }
}

TEST_F(UIQuestTest, AnAdvertSkipRewardPaysTicketsWithoutAnIcon) {
  UIQuest& quest = Make();
  // No authored quest pays tickets: one is put up, its goal met.
  user.AddQuestCount(QuestType::KillBoss, 1);
  // Set as the current quest and also drawn, so that the panel's state and its picture agree
  // before the tap. Its goal of 1 matches the count just added.
  quest.currentData = QuestData{0, QuestType::KillBoss, 1, CostType::ADSkip, 4};
  quest.DrawCurrentQuest(*quest.currentData);
  const int32_t before = user.ADSkip();
  const int32_t cleared = user.ClearedQuestCount();
  ASSERT_TRUE(Click(quest));
  EXPECT_EQ(user.ADSkip(), before + 4);
  EXPECT_EQ(user.ClearedQuestCount(), cleared + 1);
}

TEST_F(UIQuestTest, HiddenPanelStopsListening) {
  const int index = FirstOf(QuestType::KillBoss);
  ASSERT_GE(index, 0);
  user.SetClearedQuestCount(index);
  UIQuest& quest = Make();
  const std::string before = quest.textDescription->text();
  quest.gameObject().SetActive(false);
  user.AddQuestCount(QuestType::KillBoss, 1);
  EXPECT_EQ(quest.textDescription->text(), before);
  quest.gameObject().SetActive(true);
  user.AddQuestCount(QuestType::KillBoss, 1);
  EXPECT_NE(quest.textDescription->text(), before);
}

// The panel on the real main screen, its counter raised by the player's own taps.
class UIQuestOnMainScreenTest : public GameSceneTest {};

TEST_F(UIQuestOnMainScreenTest, TappingPastTheGoalShowsTheCountAsDoneAndTheClaimPaysOnce) {
  const int index = FirstOf(QuestType::LevelUpCharacter);
  ASSERT_GE(index, 0);
  const QuestData& data = Chain()[static_cast<size_t>(index)];
  user().SetClearedQuestCount(index);
  StartGame();
  stage().StopStage();  // no battle income: the gold is the test's
  ASSERT_NE(UIMain::instance, nullptr);
  UIQuest& quest = *UIMain::instance->quest;
  // Half the maximum leaves gold to spend on levels and equal room above for the reward, so that
  // the cap does not cut what is paid.
  user().SetGold(UserData::maximumGold / 2);
  EventSystem& input = EventSystem::Current();
  Button& levelUp = *UIMain::instance->gameObject().Find("ButtonLevelUp")->GetComponent<Button>();

  const int32_t before = user().GetQuestCount(QuestType::LevelUpCharacter);
  // Levels already counted are subtracted, so the total ends at the goal plus 5: a goal of 10 with
  // none counted takes 15 taps.
  const int32_t taps = data.goalCount + 5 - before;
  ASSERT_GT(taps, data.goalCount - before);
  for (int32_t tap = 0; tap < taps; ++tap) {
    ASSERT_TRUE(input.Click(levelUp));
    test().Step(1);
  }
  EXPECT_EQ(user().GetQuestCount(QuestType::LevelUpCharacter), data.goalCount + 5);
  EXPECT_EQ(quest.textDescription->text(), Expected(data, data.goalCount + 5));
  // Expected builds its text from the same localized sentence as the panel, so a literal pins the
  // actual wording. It holds only while the authored goal is 10.
  if (data.goalCount == 10) {
    EXPECT_EQ(quest.textDescription->text(), "Level up heroes 10 times (15 done)");
  }
  ASSERT_TRUE(quest.buttonGet->interactable());

  // Balances are read after the taps, so that gold spent on levels does not enter the difference.
  const int32_t gold = user().Gold();
  const int32_t gem = user().Gem();
  ASSERT_TRUE(input.Click(*quest.buttonGet));
  const int32_t paid = data.rewardType == CostType::Gem ? user().Gem() - gem : user().Gold() - gold;
  EXPECT_EQ(paid, data.rewardAmount);
  EXPECT_EQ(user().ClearedQuestCount(), index + 1);
  // The lifetime counter is not spent by the claim.
  EXPECT_EQ(user().GetQuestCount(QuestType::LevelUpCharacter), data.goalCount + 5);
}

}  // namespace
}  // namespace vanguard
