/*
 * Drives the shared message object through simulated frames, with a recording review prompt in
 * place of a real one. The loading indicator must hide itself after ten seconds of game time,
 * start that count again when shown again, and keep clicks from the screen beneath while it is up.
 * The review popup works in two steps, a request that yields a ticket and a launch with that
 * ticket, and a saved key limits the asking to once.
 */
#include "screens/common/message_master.h"

#include <gtest/gtest.h>

#include "engine/debug_log.h"
#include "engine/desktop_review_prompt.h"
#include "engine/game_object.h"
#include "engine/preferences_store.h"
#include "engine/time.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "progress/save_keys.h"
#include "screens/common/screen_layout.h"
#include "support/recording_review_prompt.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

constexpr float kMessageFrame = 0.02f;

class MessageMasterTest : public ::testing::Test {
 protected:
  MessageMasterTest() { ReviewPrompt::Register(&review); }
  // The destructor body runs before the members are destroyed, so the prompt is unregistered while
  // it still exists and no dangling pointer stays behind.
  ~MessageMasterTest() override { ReviewPrompt::Register(nullptr); }

  void Seconds(float seconds) {
    // Adding 0.5 rounds to the nearest frame, as the cast alone would lose a frame when the
    // quotient falls just under a whole number: 9.96 s gives 498 frames, 1.04 s gives 52.
    world.Step(static_cast<int>(seconds / kMessageFrame + 0.5f), kMessageFrame);
  }

  TestWorld world;
  RecordingReviewPrompt review;
  // Members are built in order of declaration, so the instance is asked for once world exists.
  MessageMaster& messages = MessageMaster::Instance();
};

TEST_F(MessageMasterTest, IndicatorHidesItselfAfterTenSeconds) {
  EXPECT_EQ(messages.gameObject().name(), "MessageMaster");
  EXPECT_TRUE(messages.gameObject().persistent());
  EXPECT_FALSE(messages.IsIndicatorShown());

  messages.ShowIndicator();
  EXPECT_TRUE(messages.objectLoading->activeInHierarchy());
  EXPECT_FLOAT_EQ(messages.autoHideIndicatorTime, 10.0f);
  Seconds(9.96f);
  EXPECT_TRUE(messages.IsIndicatorShown());
  // Three more frames after 498 make 501, or 10.02 s, just past the limit.
  Seconds(0.06f);
  EXPECT_FALSE(messages.IsIndicatorShown());
}

TEST_F(MessageMasterTest, ShowingAgainRestartsTheCountdown) {
  messages.ShowIndicator();
  Seconds(6.0f);
  messages.ShowIndicator();
  Seconds(9.0f);  // 15 s after the first show
  EXPECT_TRUE(messages.IsIndicatorShown());
  // 450 and 52 frames make 10.04 s since the second show.
  Seconds(1.04f);
  EXPECT_FALSE(messages.IsIndicatorShown());
}

TEST_F(MessageMasterTest, CountdownRunsOnGameTime) {
  Time::SetTimeScale(2.0f);
  messages.ShowIndicator();
  // At double speed 4.9 s of frames count as 9.8 s; the 0.14 s that follow bring the count to
  // 10.08 s.
  Seconds(4.9f);
  EXPECT_TRUE(messages.IsIndicatorShown());
  Seconds(0.14f);
  EXPECT_FALSE(messages.IsIndicatorShown());
}

TEST_F(MessageMasterTest, HideIsImmediateAndHarmlessWhenHidden) {
  messages.HideIndicator();
  EXPECT_FALSE(messages.IsIndicatorShown());
  messages.ShowIndicator();
  Seconds(1.0f);
  messages.HideIndicator();
  EXPECT_FALSE(messages.IsIndicatorShown());
  messages.HideIndicator();
  Seconds(20.0f);
  EXPECT_FALSE(messages.IsIndicatorShown());
}

TEST_F(MessageMasterTest, IndicatorBlocksEveryScreenBeneath) {
  Canvas& screen = ScreenLayout::CreateCanvas("Main", 0);
  GameObject& element = ScreenLayout::CreateElement("Buy", screen.gameObject(), {0, 0}, {200, 80});
  ScreenLayout::AddPanel(element, Color::white(), true);
  Button& buy = element.AddComponent<Button>();
  world.Step();
  EXPECT_TRUE(EventSystem::Current().Click(buy));

  messages.ShowIndicator();
  world.Step();
  EXPECT_FALSE(EventSystem::Current().Click(buy));
  messages.HideIndicator();
  world.Step();
  EXPECT_TRUE(EventSystem::Current().Click(buy));
}

TEST_F(MessageMasterTest, ReviewIsRequestedThenLaunchedWithTheStoresTicket) {
  // Holds the answer back so that the state between the steps can be seen: one request made, no
  // ticket launched.
  review.answerLater = true;
  messages.ShowReviewPopup();
  EXPECT_EQ(review.requestCount, 1);
  EXPECT_TRUE(review.launchedTickets.empty());
  review.AnswerRequests();
  EXPECT_EQ(review.launchedTickets, std::vector<std::string>{"review-ticket"});
}

TEST_F(MessageMasterTest, FailedReviewRequestEndsSilently) {
  review.requestError = "quota exceeded";
  LogCapture log;
  messages.ShowReviewPopup();
  EXPECT_EQ(review.requestCount, 1);
  EXPECT_TRUE(review.launchedTickets.empty());
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(MessageMasterTest, ReviewIsAskedOncePerInstallation) {
  EXPECT_TRUE(messages.ShowReviewPopupOnce());
  EXPECT_EQ(world.store().GetInt(SaveKeys::inAppReview), 1);
  EXPECT_FALSE(messages.ShowReviewPopupOnce());
  EXPECT_EQ(review.requestCount, 1);
}

TEST_F(MessageMasterTest, AnEarlierAskingCountsToo) {
  world.store().SetInt(SaveKeys::inAppReview, 0);  // only the key's presence matters
  EXPECT_FALSE(messages.ShowReviewPopupOnce());
  EXPECT_EQ(review.requestCount, 0);
}

TEST_F(MessageMasterTest, DesktopSaysThereIsNoStoreAndLaunchesNothing) {
  // Takes the recording prompt out again. The message expected in the log is then the desktop
  // prompt's.
  ReviewPrompt::Register(nullptr);
  LogCapture log;
  messages.ShowReviewPopup();
  EXPECT_TRUE(log.Contains(DesktopReviewPrompt::unavailable));
  EXPECT_FALSE(log.Contains("launch"));
}

}  // namespace
}  // namespace vanguard
