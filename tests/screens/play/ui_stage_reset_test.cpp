/*
 * Checks the rebirth popup: which restart stages it offers, what it pays, and how its plain and
 * video buttons restart the party. The fixture swaps the stage table for two simple bands and puts
 * the battle at stage 200, where restarting at stage 1 pays 6,000 gold and 450 points; many tests
 * lean on those two figures. Choosing a later restart stage adds the kill gold of the stages
 * skipped. Tests open the popup through the main screen, choose a row by tapping, press a button,
 * then read the user data, the stage and the popup.
 */
#include "screens/play/ui_stage_reset.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "battle/game_scene_fixture.h"
#include "definitions/character_data.h"
#include "definitions/stage_data.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/text_format.h"
#include "engine/time_span.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"
#include "online/ad_master.h"
#include "online/house_advert_network.h"
#include "progress/character_info.h"
#include "progress/passive_master.h"
#include "progress/save_keys.h"
#include "screens/common/escape_action.h"
#include "screens/common/message_master.h"
#include "screens/common/screen_names.h"
#include "screens/common/screen_openers.h"
#include "screens/common/ui_toast_message.h"
#include "screens/play/ui_main.h"
#include "support/recording_review_prompt.h"

namespace vanguard {
namespace {

// Two bands with round numbers, so that every payout can be worked out by hand.
StageData Band(int32_t minStage, int32_t maxStage, int32_t monsters, int32_t killGold,
               int32_t killGoldAdd, int32_t resetGold, int32_t resetGoldAdd, int32_t resetRP,
               int32_t resetRPAdd) {
  // The arguments follow the order of the assignments below. All are plain integers, so two
  // swapped amounts would compile and quietly change the payouts the tests expect.
  StageData band;
  band.minStage = minStage;
  band.maxStage = maxStage;
  band.normalMonsterCount = monsters;
  band.Reward_DefaultGold = killGold;
  band.Reward_Gold_Add = killGoldAdd;
  band.Reset_DefaultGold = resetGold;
  band.Reset_Gold_Add = resetGoldAdd;
  band.Reset_DefaultRP = resetRP;
  band.Reset_RP_Add = resetRPAdd;
  return band;
}

class UIStageResetTest : public GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    ReviewPrompt::Register(&review);
    StartGame();
    // A reset pays the base plus the add times the current stage, while a skipped stage pays
    // monsters x (kill gold + add x (stage - 1)). Stage 3 of the first band gives 5 x (10 + 2 x 2)
    // = 70.
    first = Band(1, 30, 5, 10, 2, 1000, 10, 5, 1);
    second = Band(31, 9999, 10, 100, 1, 2000, 20, 50, 2);
    // The model is taken from a real row so that the battle has one to use. This must come before
    // the next line, which replaces the list it is read from.
    first.monsterModel = second.monsterModel = stage().dataList.front()->monsterModel;
    stage().dataList = {&first, &second};
    // Clears the row held from the replaced list, so that the stage does not go on with the old
    // amounts.
    stage().cData = nullptr;
    stage().stageNumber = 200;
    popup = &UIStageReset::Create(UIMain::Instance()->gameObject());
  }
  void TearDown() override {
    // Unregistered while the recorder still exists, since it goes with this fixture.
    ReviewPrompt::Register(nullptr);
    GameSceneTest::TearDown();
  }

  // The path must lead to an object with a Button: the result is dereferenced without a check.
  Button& ButtonNamed(std::string_view path) {
    return *popup->gameObject().Find(path)->GetComponent<Button>();
  }
  bool Click(std::string_view path) { return EventSystem::Current().Click(ButtonNamed(path)); }
  // The toast text stays after it has been shown, so a test that expects no toast has to blank it
  // first.
  std::string LastToast() { return UIToastMessage::instance->textNormal->text(); }
  // The player's way in: the main screen's rebirth button.
  void OpenFromTheMainScreen() {
    ASSERT_TRUE(EventSystem::Current().Click(
        *UIMain::Instance()->gameObject().Find("ButtonReset")->GetComponent<Button>()));
    ASSERT_TRUE(popup->gameObject().activeSelf());
  }
  // The player's way: a tap opens the list, a tap on a row chooses it.
  void Choose(int32_t index) {
    EventSystem& input = EventSystem::Current();
    // The list is opened by a press and a release at one point, as a finger would do it, so the
    // dropdown must be visible and uncovered.
    const Vector2 centre = RectInCanvas(*popup->dropdown->gameObject().rectTransform()).center();
    input.PointerDown(centre);
    input.PointerUp(centre);
    ASSERT_TRUE(popup->dropdown->IsExpanded());
    ASSERT_TRUE(input.Click(*ListRow(index).GetComponent<Button>()));
    EXPECT_FALSE(popup->dropdown->IsExpanded());
    // The closed list goes at the frame's end.
    test().Step(1, 0.0f);
  }
  // Works while the list is expanded, because the rows are looked up by name under the list
  // object. Index 0 is the row for stage 1.
  GameObject& ListRow(int32_t index) {
    return *popup->dropdown->listObject()->Find("Item " + std::to_string(index));
  }

  RecordingReviewPrompt review;
  // The stage's data list points at these two members. The base tear-down ends the game before
  // they are destroyed, so nothing reads them afterwards.
  StageData first;
  StageData second;
  UIStageReset* popup = nullptr;
};

TEST_F(UIStageResetTest, OpensThroughTheMainScreenAtOptionZeroWithItsOptionsAndBackEntry) {
  EXPECT_FALSE(popup->gameObject().activeSelf());
  ASSERT_TRUE(ScreenOpeners::Open(ScreenNames::resetScreen));
  EXPECT_TRUE(popup->gameObject().activeInHierarchy());
  std::vector<std::string> labels;
  for (const auto& option : popup->dropdown->options()) labels.push_back(option.text);
  // Option 0 restarts at stage 1, option 1 at 50, option 2 at 100 and option 3 at 150. Tests pass
  // these indices to Choose.
  EXPECT_EQ(labels, (std::vector<std::string>{"Stage 1", "Stage 50", "Stage 100", "Stage 150"}));

  // 500 is beyond the 302 that option 2 needs, so the choice is accepted and the later return to
  // option 0 can be seen.
  user().SetLastClearedStage(500);
  Choose(2);
  EXPECT_EQ(popup->optionSeleced, 2);
  // Its back entry is the top of the stack: the back key closes it and takes the entry off.
  const EscapeAction::Callback entry(popup, &UIStageReset::BackButtonClicked);
  ASSERT_FALSE(EscapeAction::Instance().escapeActionList.empty());
  EXPECT_TRUE(EscapeAction::Instance().escapeActionList.back() == entry);
  EventSystem::Current().PressBackKey();
  EXPECT_FALSE(popup->gameObject().activeSelf());
  // An entry left behind would make a later press of the back key act on a popup that is already
  // closed.
  EXPECT_TRUE(std::ranges::find(EscapeAction::Instance().escapeActionList, entry) ==
              EscapeAction::Instance().escapeActionList.end());
  OpenFromTheMainScreen();
  // Option 2 was chosen before closing; opening again goes back to the first option rather than
  // keeping it.
  EXPECT_EQ(popup->dropdown->value(), 0);
  EXPECT_EQ(popup->optionSeleced, 0);
  EXPECT_EQ(popup->dropdown->options().size(), 4u);  // filled once only

  // The back key closes it again; the close button does too.
  EventSystem::Current().PressBackKey();
  EXPECT_FALSE(popup->gameObject().activeSelf());
  OpenFromTheMainScreen();
  EXPECT_TRUE(Click("Box/CloseButton"));
  EXPECT_FALSE(popup->gameObject().activeSelf());
}

TEST_F(UIStageResetTest, PaysTheStagesResetAmountsPlusTheKillGoldOfEveryStageSkipped) {
  // High enough to have earned all four restart stages, so no row below is refused.
  user().SetLastClearedStage(500);
  struct Case {
    int32_t currentStage;
    int32_t option;
    int32_t gold;
    int32_t points;
    const char* goldText;
  };
  const Case cases[] = {
      // 1000 + 20 x 10; 5 + 20 x 1. Restarting at stage 1 skips nothing.
      {20, 0, 1200, 25, "1,200"},
      // 2000 + 200 x 20; 50 + 200 x 2.
      {200, 0, 6000, 450, "6,000"},
      // + stages 1-30 at 5 x (10 + 2(s-1)) = 5850, stages 31-49 at 10 x (100 + (s-1)) = 26410.
      {200, 1, 38260, 450, "38,260"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.goldText);
    // The payout depends on the stage the battle is at, so this is set before the popup opens.
    // Stage 20 falls in the first band, stage 200 in the second.
    stage().stageNumber = c.currentStage;
    OpenFromTheMainScreen();
    Choose(c.option);
    // For the last row: 6,000 for the reset at stage 200, plus 5,850 and 26,410 for stages 1 to
    // 49, makes 38,260. Stage 50 itself is not skipped and pays nothing here.
    EXPECT_EQ(popup->rewardGold, c.gold);
    EXPECT_EQ(popup->rewardRP, c.points);
    EXPECT_EQ(popup->textReward1->text(), c.goldText);
    EXPECT_EQ(popup->textReward2->text(), std::to_string(c.points));
    ASSERT_TRUE(Click("Box/CloseButton"));
  }
}

TEST_F(UIStageResetTest, RestartStagesNotYetEarnedAreRefusedAndTheChoiceSnapsBack) {
  struct Case {
    int32_t lastCleared;
    int32_t option;
    const char* refusalKey;  // null: accepted
  };
  // Each pair stands on both sides of one bound: option 1 opens at 152 cleared, option 2 at 302
  // and option 3 at 402.
  const Case cases[] = {
      {151, 1, "message.reset50stage"},  {152, 1, nullptr},
      {301, 2, "message.reset100stage"}, {302, 2, nullptr},
      {401, 3, "message.reset200stage"}, {402, 3, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastCleared);
    user().SetLastClearedStage(c.lastCleared);
    OpenFromTheMainScreen();
    // Blanks the toast of the row before, which would otherwise still be there when an accepted
    // choice is checked for silence.
    UIToastMessage::instance->textNormal->SetText("");
    Choose(c.option);
    if (c.refusalKey != nullptr) {
      EXPECT_EQ(LastToast(), Localize(c.refusalKey));
      EXPECT_EQ(popup->dropdown->value(), 0);
      EXPECT_EQ(popup->optionSeleced, 0);
      // A refusal also brings the payout back to that of stage 1, so the popup does not show gold
      // for a choice it did not take.
      EXPECT_EQ(popup->rewardGold, 6000);
    } else {
      EXPECT_EQ(LastToast(), "");
      EXPECT_EQ(popup->optionSeleced, c.option);
      // An accepted option skips stages whose kill gold comes on top of the 6,000.
      EXPECT_GT(popup->rewardGold, 6000);
    }
    ASSERT_TRUE(Click("Box/CloseButton"));
  }
}

TEST_F(UIStageResetTest, ThePayoutIsCaptionedAndRestartStagesNotYetEarnedLookLocked) {
  ASSERT_TRUE(ScreenOpeners::Open(ScreenNames::resetScreen));
  // The caption is a sibling of the amount, so the lookup goes up to their common parent and down
  // again.
  const auto caption = [](const Text* amount) {
    return amount->gameObject().parent()->Find("Caption")->GetComponent<Text>()->text();
  };
  EXPECT_EQ(caption(popup->textReward1), "Starting gold");
  EXPECT_EQ(caption(popup->textReward2), "Rebirth points earned");

  struct Case {
    int32_t lastCleared;
    std::vector<bool> locked;
  };
  const Case cases[] = {
      {151, {false, true, true, true}},
      {152, {false, false, true, true}},
      {402, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastCleared);
    user().SetLastClearedStage(c.lastCleared);
    // The popup is open from the start of the test or from the round before. Closing and opening
    // it again makes it work out the locks for the new last cleared stage.
    EventSystem::Current().PressBackKey();
    ASSERT_TRUE(ScreenOpeners::Open(ScreenNames::resetScreen));
    EventSystem& input = EventSystem::Current();
    const Vector2 centre = RectInCanvas(*popup->dropdown->gameObject().rectTransform()).center();
    input.PointerDown(centre);
    input.PointerUp(centre);
    ASSERT_TRUE(popup->dropdown->IsExpanded());
    for (int32_t i = 0; i < 4; ++i) {
      const std::string label = ListRow(i).Find("Item Label")->GetComponent<Text>()->text();
      // A search that may begin at position 0 only, so this asks whether the label starts with the
      // lock mark.
      EXPECT_EQ(label.rfind(Dropdown::lockMark, 0) == 0, c.locked[i]) << label;
    }
    // A locked row still answers when tapped: the toast says what it takes.
    if (c.locked[3]) {
      ASSERT_TRUE(input.Click(*ListRow(3).GetComponent<Button>()));
      EXPECT_EQ(LastToast(), Localize("message.reset200stage"));
      EXPECT_EQ(popup->dropdown->value(), 0);
      EXPECT_EQ(popup->dropdown->captionText()->text(), "Stage 1");
    } else {
      // With nothing locked, a tap on the first row is used to close the list, so both branches
      // reach the check below with it closed.
      ASSERT_TRUE(input.Click(*ListRow(0).GetComponent<Button>()));
    }
    EXPECT_FALSE(popup->dropdown->IsExpanded());
    // Lets the closed list go before the next round opens a new one. The zero time step keeps the
    // battle from moving on.
    test().Step(1, 0.0f);
  }
}

TEST_F(UIStageResetTest, ResetButtonRestartsTheChosenStageWithThePayoutAndCountsTheRebirth) {
  // 200 is past the 152 needed for restarting at stage 50.
  user().SetLastClearedStage(200);
  // A sum unlike any payout: the gold is replaced by the rebirth, not added to, so the 99,999 must
  // be gone afterwards.
  user().SetGold(99'999);
  CharacterInfo& hero = *user().Characters().front();
  user().LevelUpCharacter(hero, 20);
  const int32_t questBefore = user().GetQuestCount(QuestType::Reset);
  OpenFromTheMainScreen();
  Choose(1);
  ASSERT_TRUE(Click("Box/EnableButtons/ResetButton"));
  EXPECT_FALSE(popup->gameObject().activeSelf());
  EXPECT_EQ(stage().stageNumber, 50);
  EXPECT_EQ(user().Gold(), 38260);
  EXPECT_EQ(user().ResetPoint(), 450);
  EXPECT_EQ(hero.level, 1);
  EXPECT_EQ(user().ResetCount(), 1);
  EXPECT_EQ(user().TodayResetCount(), 1);
  EXPECT_EQ(user().GetQuestCount(QuestType::Reset), questBefore + 1);
  // This is the first rebirth, and the review request waits for the third.
  EXPECT_EQ(review.requestCount, 0);
  // The battle saves the restart stage once its first fight begins.
  EXPECT_TRUE(RunUntil([&] { return user().LastPlayingStage() == 50; }, 5.0f));
}

// Either button makes the whole rebirth: the main screen offers the level-1 party's first
// hero at level 1's price, not the hero and price it showed before.
TEST_F(UIStageResetTest, EitherButtonLeavesTheMainScreenOfferingTheLevelOneParty) {
  UIMain& main = *UIMain::Instance();
  const auto& party = *user().PartyMember();
  // Formats the cost the same way as the button, thousands separators included, so that the texts
  // can be compared directly.
  const auto price = [](int32_t level) {
    return TextFormat::FormatNumber(CharacterData::GetLevelUpCost(level), "n0",
                                    TextFormat::CurrentCulture());
  };
  user().SetADSkip(1);  // the video reset pays at once
  for (const char* button : {"Box/EnableButtons/ResetButton", "Box/EnableButtons/ADResetButton"}) {
    SCOPED_TRACE(button);
    for (CharacterInfo* info : user().Characters()) {
      if (std::ranges::find(party, info->id) != party.end()) {
        // Raising the first hero to 30 and the others to 20 makes the main screen offer somebody
        // else. The check on the target below confirms it, so an offer left stale by the rebirth
        // would be caught.
        user().LevelUpCharacter(*info, info->id == party[0] ? 30 : 20);
      }
    }
    ASSERT_NE(main.targetLevelUpCharacterInfo, nullptr);
    ASSERT_NE(main.targetLevelUpCharacterInfo->id, party[0]);
    // The rebirth of the round before left the battle at stage 1, so it is put back before the
    // popup opens.
    stage().stageNumber = 200;
    OpenFromTheMainScreen();
    ASSERT_TRUE(Click(button));
    EXPECT_FALSE(popup->gameObject().activeSelf());
    EXPECT_EQ(stage().stageNumber, 1);
    EXPECT_EQ(main.targetLevelUpCharacterInfo->id, party[0]);
    EXPECT_EQ(main.targetLevelUpCharacterInfo->level, 1);
    // Hero, level and price are checked separately, since the target could be right while the
    // button still showed the old price.
    EXPECT_EQ(main.textLevelUpButtonPrice->text(), price(1));
  }
  EXPECT_EQ(user().ResetCount(), 2);
}

TEST_F(UIStageResetTest, TheThirdRebirthEverAsksForAReviewOnce) {
  struct Case {
    int32_t resetsBefore;
    int expectedRequests;
  };
  // In this order: the key is written by the one request and stops the later third one.
  const Case cases[] = {{5, 0}, {1, 0}, {2, 1}, {2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resetsBefore);
    // Taken before the rebirth, so the last check can tell a key written this time from one that
    // was already there.
    const bool asked = test().store().HasKey(SaveKeys::inAppReview);
    review.requestCount = 0;
    // The rebirth adds one to this, so 2 stands for the third rebirth and 5 for the sixth, which
    // is past the moment and asks for nothing.
    user().SetResetCount(c.resetsBefore);
    stage().stageNumber = 200;  // back where a rebirth may be asked for
    OpenFromTheMainScreen();
    ASSERT_TRUE(Click("Box/EnableButtons/ResetButton"));
    EXPECT_EQ(review.requestCount, c.expectedRequests);
    EXPECT_EQ(test().store().HasKey(SaveKeys::inAppReview), asked || c.expectedRequests == 1);
  }
}

TEST_F(UIStageResetTest, VideoResetPaysTwiceTheShownPayoutBeforeBonuses) {
  PassiveMaster::instance->AddPassive("t_gold", PassiveType::GoldBonus, 0.5f);
  // The ticket makes the video button pay within the click, so no frame is needed before the
  // checks.
  user().SetADSkip(1);
  OpenFromTheMainScreen();
  ASSERT_TRUE(Click("Box/EnableButtons/ADResetButton"));
  EXPECT_FALSE(popup->gameObject().activeSelf());
  EXPECT_FALSE(MessageMaster::Instance().IsIndicatorShown());
  // The doubling comes first: 2 x 6,000 = 12,000, and half as much again makes 18,000.
  EXPECT_EQ(user().Gold(), 18000);  // 2 x 6000, then + 50 %
  // 2 x 450. The gold bonus does not touch the points.
  EXPECT_EQ(user().ResetPoint(), 900);
  EXPECT_EQ(stage().stageNumber, 1);
  EXPECT_THAT(test().analytics().Events(), ::testing::Contains("RV_Reset"));
}

TEST_F(UIStageResetTest, AVideoRebirthIsTheOneAskedForWhateverThePopupHoldsByItsEnd) {
  StartAdverts();
  // Past the 152 that restarting at stage 50 needs, so Choose(1) is accepted.
  user().SetLastClearedStage(200);
  OpenFromTheMainScreen();
  Choose(1);  // stage 50: 38,260 gold and 450 points at stage 200
  ASSERT_EQ(popup->rewardGold, 38260);
  ASSERT_TRUE(Click("Box/EnableButtons/ADResetButton"));
  Seconds(1.0f);
  ASSERT_NE(VideoOverlay(), nullptr);
  // The party moves on beneath the video.
  stage().StartStage(201);
  ASSERT_TRUE(RunUntil([] { return VideoOverlay() == nullptr; }, 10.0f));
  // The video is gone and its answer a frame away: the player closes the popup and opens it
  // again, now at stage 1 and at stage 201's payout.
  ASSERT_EQ(user().ResetCount(), 0);
  ASSERT_TRUE(Click("Box/CloseButton"));
  OpenFromTheMainScreen();
  ASSERT_EQ(popup->optionSeleced, 0);
  // 2,000 + 201 x 20. A popup that now holds other figures shows below whether the answer uses
  // those or the ones at the click.
  ASSERT_EQ(popup->rewardGold, 6020);
  test().Step(2);
  EXPECT_EQ(user().ResetCount(), 1);
  EXPECT_EQ(stage().stageNumber, 50);
  // Double the amount on show when the video was asked for. Reading the popup again would have
  // given 2 x 6,020.
  EXPECT_EQ(user().Gold(), 2 * 38260);
  EXPECT_EQ(user().ResetPoint(), 2 * 450);
  // What the popup showed was worked out before this rebirth: it goes with it.
  EXPECT_FALSE(popup->gameObject().activeSelf());
  EXPECT_FALSE(MessageMaster::Instance().IsIndicatorShown());
}

TEST_F(UIStageResetTest, APlainRebirthBeforeTheVideosAnswerLeavesTheVideoNothingToPay) {
  StartAdverts();
  user().SetLastClearedStage(200);
  OpenFromTheMainScreen();
  ASSERT_TRUE(Click("Box/EnableButtons/ADResetButton"));
  ASSERT_TRUE(RunUntil([] { return VideoOverlay() == nullptr; }, 10.0f));
  // In the frame before the answer, the plain button.
  ASSERT_TRUE(Click("Box/EnableButtons/ResetButton"));
  ASSERT_EQ(user().ResetCount(), 1);
  // Two frames are enough for the video's answer to arrive; it must find that its rebirth is no
  // longer there to make.
  test().Step(2);
  EXPECT_EQ(user().ResetCount(), 1);
  EXPECT_EQ(user().TodayResetCount(), 1);
  EXPECT_EQ(stage().stageNumber, 1);
  // The plain payout once. A late answer from the video would have left 12,000.
  EXPECT_EQ(user().Gold(), 6000);
  EXPECT_EQ(user().ResetPoint(), 450);
  EXPECT_FALSE(popup->gameObject().activeSelf());
  EXPECT_FALSE(MessageMaster::Instance().IsIndicatorShown());
}

TEST_F(UIStageResetTest, TheBackKeyDuringTheVideoEndsTheVideoAndNoRebirthFollows) {
  StartAdverts();
  stage().stageNumber = 30;
  user().SetLastClearedStage(30);
  // A sum the payout would have replaced, so a rebirth that went through unnoticed would show as a
  // fall in gold.
  user().SetGold(123'456);
  OpenFromTheMainScreen();
  ASSERT_TRUE(Click("Box/EnableButtons/ADResetButton"));
  Seconds(1.0f);
  ASSERT_NE(VideoOverlay(), nullptr);
  EventSystem::Current().PressBackKey();
  Seconds(7.0f);  // past the end the video would have had
  EXPECT_EQ(VideoOverlay(), nullptr);
  EXPECT_TRUE(popup->gameObject().activeSelf());
  // The battle went on beneath, so only its kill gold came in.
  EXPECT_GE(user().Gold(), 123'456);
  EXPECT_EQ(user().ResetCount(), 0);
  // The restart would have been at stage 1, so an unchanged stage is the second sign that no
  // rebirth took place.
  EXPECT_EQ(stage().stageNumber, 30);
  EXPECT_FALSE(MessageMaster::Instance().IsIndicatorShown());
  // With the video gone, the back key closes the popup again.
  EventSystem::Current().PressBackKey();
  EXPECT_FALSE(popup->gameObject().activeSelf());
}

TEST_F(UIStageResetTest, RefusedVideoLeavesThePopupOpenAndNothingPaid) {
  // The three lines together make the advert front refuse: no ticket, and a full daily count
  // stamped with the current day.
  user().SetADSkip(0);
  user().SetLastADTime(test().clock().UtcNow());
  user().SetTodayADCount(UserData::canDailyADCount);
  user().SetGold(123);
  OpenFromTheMainScreen();
  ASSERT_TRUE(Click("Box/EnableButtons/ADResetButton"));
  // A few frames give the refusal time to arrive and the busy indicator time to go.
  test().Step(3);
  EXPECT_TRUE(popup->gameObject().activeSelf());
  EXPECT_FALSE(MessageMaster::Instance().IsIndicatorShown());
  EXPECT_EQ(user().Gold(), 123);
  EXPECT_EQ(user().ResetCount(), 0);
  EXPECT_EQ(stage().stageNumber, 200);
}

TEST_F(UIStageResetTest, DailyLimitHidesTheButtonsAndCountsDownToTheServerDay) {
  // The bonus is fractional, but the limit it leads to is a whole number: the label below reads
  // 6/7.
  PassiveMaster::instance->AddPassive("t_daily", PassiveType::DailyResetCount, 2.7f);
  // The count belongs to the day of this time. Without it, the 6 could be taken for an earlier
  // day's and read as 0.
  user().SetLastResetTime(test().clock().UtcNow());
  user().SetTodayResetCount(6);
  OpenFromTheMainScreen();
  EXPECT_EQ(popup->textDailyResetCount->text(), "Rebirths today: 6/7");
  EXPECT_TRUE(popup->objectEnableButtons->activeSelf());
  EXPECT_FALSE(popup->objectDisableButton->activeSelf());

  user().SetTodayResetCount(7);
  ASSERT_TRUE(Click("Box/CloseButton"));
  OpenFromTheMainScreen();
  EXPECT_FALSE(popup->objectEnableButtons->activeSelf());
  EXPECT_TRUE(popup->objectDisableButton->activeSelf());
  // The countdown text is written by the popup's update, so a frame has to pass before it is read.
  test().Step(1);
  EXPECT_EQ(popup->textDisableButton->text(), "All 7 rebirths of today are used\nNext in 12:00:00");
  test().clock().Advance(TimeSpan::FromSeconds(3725));
  Seconds(1.1f);
  // 3,725 s is 1:02:05, and 12:00:00 less that is 10:57:55. The wait above gives the text, which
  // need not change at each frame, time to be written again.
  EXPECT_EQ(popup->textDisableButton->text(), "All 7 rebirths of today are used\nNext in 10:57:55");

  // Past midnight the count reads 0 again: reopening brings the buttons back.
  ASSERT_TRUE(Click("Box/CloseButton"));
  // 10:57:55 were left, so eleven hours go 2:05 past the change of day.
  test().clock().Advance(TimeSpan::FromHours(11));
  OpenFromTheMainScreen();
  EXPECT_EQ(popup->textDailyResetCount->text(), "Rebirths today: 0/7");
  EXPECT_TRUE(popup->objectEnableButtons->activeSelf());
  EXPECT_FALSE(popup->objectDisableButton->activeSelf());
}

}  // namespace
}  // namespace vanguard
