/*
 * Drives the popup that pays out a boss reward through its own buttons and the back key, on a
 * running main screen. The fixture starts a game, builds the popup and hands it to the main
 * screen, so a test can show a reward directly or queue several and let a frame bring up the next.
 * Videos come in two ways: a skip ticket pays within the click, while StartAdverts gives an
 * overlay whose answer arrives shortly after it has gone. The interstitial time and the closed
 * count are static, so set-up resets them first.
 */
#include "screens/play/ui_stage_boss_reward.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "battle/game_scene_fixture.h"
#include "definitions/common_logic.h"
#include "definitions/treasure_data.h"
#include "engine/date_time.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/text_format.h"
#include "engine/time_span.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"
#include "online/ad_master.h"
#include "online/house_advert_network.h"
#include "progress/save_keys.h"
#include "progress/treasure_info.h"
#include "progress/user_data.h"
#include "screens/common/message_master.h"
#include "screens/play/ui_main.h"
#include "support/recording_review_prompt.h"

namespace vanguard {
namespace {

StageBossReward Coupon(RewardType type, int32_t count, int32_t stage = 37) {
  return {.stage = stage, .type = type, .count = count, .id = 0};
}

class UIStageBossRewardTest : public GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    ReviewPrompt::Register(&review);
    // The count is static and outlives a test. Closes left over from an earlier one would bring
    // the review request, due at the third use of the close button, too early.
    UIStageBossReward::rewardPopupClosedCount = 0;
    // MinValue is the mark InterstitialAsked compares against, so a time left by an earlier test
    // would read as a request made in this one.
    ADMaster::InterstitialEnableTime = DateTime::MinValue;
    StartGame();
    // The main screen must exist first, hence StartGame above. Rewards given to AddBossReward
    // reach this popup through the pointer set on the next line.
    popup = &UIStageBossReward::Create(UIMain::Instance()->gameObject());
    UIMain::Instance()->uiStageBossReward = popup;
  }
  void TearDown() override {
    // The recorder is a member of this fixture, so it is unregistered before it is destroyed;
    // otherwise the registered pointer would dangle into the next test.
    ReviewPrompt::Register(nullptr);
    GameSceneTest::TearDown();
  }

  bool Click(std::string_view path) {
    return EventSystem::Current().Click(*popup->gameObject().Find(path)->GetComponent<Button>());
  }
  bool VideoOffered() { return popup->objectADButton->activeSelf(); }
  // A premium-coupon reward of stage 20 up, a normal-coupon reward of stage 21 waiting.
  void QueueTwo() {
    // Starting from zero lets the tests read the coupon totals directly as what was paid: 400 for
    // stage 20, 350 for stage 21.
    user().SetPCoupon(0);
    user().SetNCoupon(0);
    UIMain::Instance()->AddBossReward(Coupon(RewardType::PCoupon, 400, 20));
    UIMain::Instance()->AddBossReward(Coupon(RewardType::NCoupon, 350, 21));
    // One frame brings up the stage-20 reward and leaves the stage-21 one waiting in the main
    // screen's queue.
    test().Step(1);
    ASSERT_TRUE(popup->gameObject().activeSelf());
    ASSERT_EQ(popup->reward.stage, 20);
    ASSERT_TRUE(VideoOffered());
  }
  // The advert front starts its cool-down exactly when it is asked for an interstitial.
  bool InterstitialAsked() { return ADMaster::InterstitialEnableTime != DateTime::MinValue; }

  RecordingReviewPrompt review;
  UIStageBossReward* popup = nullptr;
};

TEST_F(UIStageBossRewardTest, PremiumCouponsAlwaysOfferTheVideoWhichPaysThemAgain) {
  user().SetADSkip(3);
  // Right after another video, and with skip tickets: still offered.
  ADMaster::Instance().ShowRewardedVideo({}, {});
  // The video call spent one of the three tickets, so two remain for the click on the advert
  // button below.
  ASSERT_EQ(user().ADSkip(), 2);
  user().SetPCoupon(10);
  popup->Show(Coupon(RewardType::PCoupon, 420));
  EXPECT_TRUE(popup->gameObject().activeInHierarchy());
  EXPECT_EQ(popup->textTitle->text(), "Stage 37 Boss Reward");
  EXPECT_EQ(popup->textReward->text(), "420");
  EXPECT_TRUE(VideoOffered());

  ASSERT_TRUE(Click("Box/ADButton"));
  // The click spends a ticket instead of playing a video, so the payment is already in without a
  // frame passing: 10 + 420 = 430.
  EXPECT_EQ(user().PCoupon(), 430);
  EXPECT_FALSE(popup->gameObject().activeSelf());
  EXPECT_FALSE(MessageMaster::Instance().IsIndicatorShown());
  EXPECT_THAT(test().analytics().Events(), ::testing::Contains("RV_BossReward"));
  EXPECT_FALSE(InterstitialAsked());  // a paid video closes without one
}

TEST_F(UIStageBossRewardTest, NormalCouponsOfferTheVideoOnlyAfterAPauseAndWithoutTickets) {
  // Stage 3 lies well below the bound of 14 tested further down, so closing the popup in this loop
  // brings no interstitial into play.
  user().SetLastClearedStage(3);
  struct Case {
    const char* name;
    int32_t tickets;
    double secondsSinceVideo;  // negative: no video this run
    bool offered;
  };
  // The rows run in order on one game, and the first two rely on no video having been shown yet.
  // The last two place the end of the pause between 50 and 51 seconds.
  const Case cases[] = {
      {"no video yet", 0, -1.0, true},
      {"tickets held", 1, -1.0, false},
      {"50 s after a video", 0, 50.0, false},
      {"51 s after a video", 0, 51.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.secondsSinceVideo >= 0.0) {
      user().SetADSkip(1);  // a ticket stands in for the video and stamps its time
      ADMaster::Instance().ShowRewardedVideo({}, {});
      test().clock().Advance(TimeSpan::FromSeconds(c.secondsSinceVideo));
    }
    // Replaces the ticket spent above with the row's own count. At 50 s the player holds none, so
    // the refusal there comes from the time alone.
    user().SetADSkip(c.tickets);
    popup->Show(Coupon(RewardType::NCoupon, 1300));
    EXPECT_EQ(popup->textReward->text(), "1,300");
    EXPECT_EQ(VideoOffered(), c.offered);
    ASSERT_TRUE(Click("Box/CloseButton"));
  }
}

TEST_F(UIStageBossRewardTest, TreasureShowsItsNameAndBonusAndNoVideo) {
  const TreasureData& treasure = *user().TreasureDataList().front();
  // Not owned yet: no level to name.
  popup->Show({.stage = 12, .type = RewardType::Treasure, .count = 1, .id = treasure.id});
  EXPECT_FALSE(popup->textTreasureLevel->gameObject().activeSelf());
  // Dropped twice, as the boss pays it: the popup names the level it now has.
  for (TreasureInfo* owned : user().Treasures()) {
    // The list has an entry for this treasure even before it is owned. It is matched by id because
    // its order need not be that of the data list.
    if (owned->id == treasure.id) {
      user().AddTreasure(*owned);
      user().AddTreasure(*owned);
    }
  }
  popup->Show({.stage = 12, .type = RewardType::Treasure, .count = 1, .id = treasure.id});
  EXPECT_TRUE(popup->textTreasureLevel->gameObject().activeSelf());
  EXPECT_EQ(popup->textTreasureLevel->text(),
            TextFormat::Format(Localize("ui.treasuredrop.level"), {int64_t{2}}));
  const std::string name = Localize(treasure.icon);
  // If the lookup gave back the key itself, the comparison below would still pass with the raw key
  // on both sides. This check rules that out.
  EXPECT_NE(name, treasure.icon);
  EXPECT_EQ(popup->textReward->text(),
            name + "\n<size=35><color=#66D3FF>" +
                CommonLogic::GetPassiveString(treasure.type, treasure.value) + "</color></size>");
  // Without rich text the size and colour tags in the string would be shown to the player as plain
  // characters.
  EXPECT_TRUE(popup->textReward->richText());
  EXPECT_EQ(popup->textTitle->text(), "Stage 12 Boss Reward");
  EXPECT_FALSE(VideoOffered());
}

TEST_F(UIStageBossRewardTest, FailedVideoPaysNothingAndKeepsThePopup) {
  // With no ticket to spend and today's count at the daily limit, the video is refused. The advert
  // time is set to now so that the count belongs to the current day.
  user().SetADSkip(0);
  user().SetLastADTime(test().clock().UtcNow());
  user().SetTodayADCount(UserData::canDailyADCount);
  user().SetPCoupon(0);
  popup->Show(Coupon(RewardType::PCoupon, 300));
  ASSERT_TRUE(Click("Box/ADButton"));
  test().Step(3);
  EXPECT_EQ(user().PCoupon(), 0);
  EXPECT_TRUE(popup->gameObject().activeSelf());
  EXPECT_TRUE(VideoOffered());
  EXPECT_FALSE(MessageMaster::Instance().IsIndicatorShown());
}

TEST_F(UIStageBossRewardTest, TheBackKeyDuringTheVideoEndsTheVideoAndLeavesThePopupAsItWas) {
  StartAdverts();
  QueueTwo();
  ASSERT_TRUE(Click("Box/ADButton"));
  Seconds(1.0f);
  ASSERT_NE(VideoOverlay(), nullptr);
  EventSystem::Current().PressBackKey();
  Seconds(7.0f);  // past the end the video would have had
  EXPECT_EQ(VideoOverlay(), nullptr);
  EXPECT_EQ(user().PCoupon(), 0);
  EXPECT_EQ(user().NCoupon(), 0);
  EXPECT_TRUE(popup->gameObject().activeSelf());
  EXPECT_EQ(popup->reward.stage, 20);
  // Cutting the video short neither closes the popup nor moves the queue on: stage 21 is still the
  // one reward waiting.
  EXPECT_EQ(UIMain::Instance()->RemainingBossRewards(), 1);
  EXPECT_TRUE(VideoOffered());
  EXPECT_FALSE(MessageMaster::Instance().IsIndicatorShown());

  // Watched to the end, it pays the stage-20 coupons; the stage-21 popup comes up after.
  ASSERT_TRUE(Click("Box/ADButton"));
  ASSERT_TRUE(RunUntil([] { return VideoOverlay() == nullptr; }, 10.0f));
  Seconds(0.1f);
  // Exactly 400, so the video that was cut short earlier has left no late payment behind.
  EXPECT_EQ(user().PCoupon(), 400);
  EXPECT_EQ(user().NCoupon(), 0);
  EXPECT_TRUE(popup->gameObject().activeSelf());
  EXPECT_EQ(popup->reward.stage, 21);
}

TEST_F(UIStageBossRewardTest, AVideoPaysTheRewardItWasAskedForWhateverThePopupHoldsByThen) {
  StartAdverts();
  QueueTwo();
  ASSERT_TRUE(Click("Box/ADButton"));
  // The video ends and its result is a frame away: the player taps the close button.
  ASSERT_TRUE(RunUntil([] { return VideoOverlay() == nullptr; }, 10.0f));
  // Still zero after the overlay has gone: this proves that the close below really lands in the
  // gap before the video's answer.
  ASSERT_EQ(user().PCoupon(), 0);
  ASSERT_TRUE(Click("Box/CloseButton"));
  Seconds(0.1f);
  // The answer pays the stage-20 reward captured at the click. Reading the popup's current reward
  // instead would have paid 350 normal coupons.
  EXPECT_EQ(user().PCoupon(), 400);
  EXPECT_EQ(user().NCoupon(), 0);
  // The next reward came up meanwhile, and the video's answer leaves it up.
  EXPECT_TRUE(popup->gameObject().activeSelf());
  EXPECT_EQ(popup->reward.stage, 21);
  EXPECT_EQ(popup->textReward->text(), "350");
}

TEST_F(UIStageBossRewardTest, InterstitialFollowsOnlyTheLastQueuedRewardPastStageFourteen) {
  // 14 and 15 are the two sides of the bound. At 14 no interstitial follows, even though this
  // reward is the last one.
  user().SetLastClearedStage(14);
  popup->Show(Coupon(RewardType::NCoupon, 300));
  ASSERT_TRUE(Click("Box/CloseButton"));
  EXPECT_FALSE(InterstitialAsked());

  user().SetLastClearedStage(15);
  UIMain::Instance()->AddBossReward(Coupon(RewardType::NCoupon, 300, 20));
  UIMain::Instance()->AddBossReward(Coupon(RewardType::PCoupon, 400, 21));
  test().Step(1);
  ASSERT_TRUE(popup->gameObject().activeSelf());
  EXPECT_EQ(popup->reward.stage, 20);
  ASSERT_TRUE(Click("Box/CloseButton"));
  // Stage 21 is still queued, so this close hands over to the next popup instead of ending the
  // chain.
  EXPECT_FALSE(InterstitialAsked());
  test().Step(1);
  ASSERT_TRUE(popup->gameObject().activeSelf());
  EXPECT_EQ(popup->reward.stage, 21);
  // The back key closes too, and also ends the chain with the interstitial.
  EventSystem::Current().PressBackKey();
  EXPECT_FALSE(popup->gameObject().activeSelf());
  EXPECT_TRUE(InterstitialAsked());
}

TEST_F(UIStageBossRewardTest, TheThirdCloseButtonUseAsksForAReviewAndTheBackKeyDoesNotCount) {
  // Three closes by the back key would already reach the limit of three if they counted; the
  // checks after the next loop show that they did not.
  for (int i = 0; i < 3; ++i) {
    popup->Show(Coupon(RewardType::NCoupon, 300));
    EventSystem::Current().PressBackKey();
    EXPECT_FALSE(popup->gameObject().activeSelf());
  }
  for (int i = 1; i <= 2; ++i) {
    popup->Show(Coupon(RewardType::NCoupon, 300));
    ASSERT_TRUE(Click("Box/CloseButton"));
  }
  EXPECT_EQ(review.requestCount, 0);
  EXPECT_FALSE(test().store().HasKey(SaveKeys::inAppReview));
  popup->Show(Coupon(RewardType::NCoupon, 300));
  ASSERT_TRUE(Click("Box/CloseButton"));
  EXPECT_EQ(review.requestCount, 1);
  EXPECT_TRUE(test().store().HasKey(SaveKeys::inAppReview));
  // The stored key from the third use stops any further request, although the count goes on
  // rising.
  popup->Show(Coupon(RewardType::NCoupon, 300));
  ASSERT_TRUE(Click("Box/CloseButton"));
  EXPECT_EQ(review.requestCount, 1);
  // Two closes in the loop, then the third and the fourth. The three back-key closes are not in
  // it.
  EXPECT_EQ(UIStageBossReward::rewardPopupClosedCount, 4);
}

}  // namespace
}  // namespace vanguard
