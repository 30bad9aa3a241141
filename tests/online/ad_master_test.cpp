/*
 * Drives ADMaster over the HouseAdvertNetwork behind it and checks what the game gets back: the
 * result and close callbacks, the user's advert count and tickets, toasts and analytics events.
 * Start() sets the fill rate, hands over the ad units and steps frames until the preloads have
 * answered; Request() then records both callbacks in results and closes. Videos and loads move on
 * with stepped frames, while the tests shift the test clock themselves to get past back-offs and
 * cool-downs. Adverts on screen are found by name in the scenes and closed through the event
 * system.
 */
#include "online/ad_master.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/random.h"
#include "engine/scripted_random.h"
#include "engine/time_span.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"
#include "online/house_advert_network.h"
#include "progress/user_data.h"
#include "support/class_event_test_door.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Pair;

constexpr float kAdFrame = 0.1f;
const std::string kBanner = "0123456789abcdef0123456789abcdef";
const std::string kInterstitial(ADMaster::buildInterstitialAdUnit);
const std::string kRewarded(ADMaster::buildRewardedVideoAdUnit);

class ADMasterTest : public ::testing::Test {
 protected:
  // Both events are static members of ADMaster and outlive a test, so subscribers left over would
  // carry into the next one. The body runs before the members go, while the test world still
  // stands.
  ~ADMasterTest() override {
    ClassEventTestDoor::Clear(ADMaster::onInterstitialDismissedEvent);
    ClassEventTestDoor::Clear(ADMaster::onRewardedVideoClosedEvent);
  }

  // The title screen's start-up with the given fill rate, run until the preloads answered.
  void Start(float fillRate, std::string bannerUnit = "") {
    // Set before the start, because the preloads it triggers already depend on the fill rate.
    network().settings().fillRate = fillRate;
    ads.InitializeMediation(std::move(bannerUnit), kInterstitial, kRewarded);
    Frames(3);
  }

  // The cast is unchecked and holds as long as ADMaster runs on the house network.
  HouseAdvertNetwork& network() { return static_cast<HouseAdvertNetwork&>(ads.Network()); }

  // An early close shows up in closes alone, a grant without a video in results alone, and a
  // watched video in both.
  void Request() {
    ads.ShowRewardedVideo(
        [this](bool success, const std::string& message) {
          results.emplace_back(success, message);
        },
        [this] { ++closes; });
  }

  void Frames(int count) { test.Step(count, kAdFrame); }
  // The added half rounds to the nearest frame, so a quotient just below a whole number loses
  // none: 2.3 s is 23 frames.
  void Seconds(float seconds) { Frames(static_cast<int>(seconds / kAdFrame + 0.5f)); }

  // Null when no advert is on screen. OverlayLabel and ClickClose use the result unchecked, so
  // they need an advert showing.
  static GameObject* Overlay() { return GameObject::FindInScenes(HouseAdvertNetwork::overlayName); }
  static std::string OverlayLabel() {
    return Overlay()->Find("Label")->GetComponent<Text>()->text();
  }
  static bool ClickClose() {
    return EventSystem::Current().Click(*Overlay()->Find("Close")->GetComponent<Button>());
  }
  std::vector<std::string> Events() { return test.analytics().Events(); }
  static int32_t Count(const std::vector<std::string>& events, const std::string& name) {
    return static_cast<int32_t>(std::count(events.begin(), events.end(), name));
  }

  // Declared first, so the world exists before the two singletons below are fetched and is
  // destroyed after the other members.
  TestWorld test;
  ADMaster& ads = ADMaster::Instance();
  UserData& user = UserData::Instance();
  std::vector<std::pair<bool, std::string>> results;
  int closes = 0;
};

TEST_F(ADMasterTest, WatchedVideoCountsDownThenClosesAndDeliversTheRewardOneFrameLater) {
  Start(1.0f);
  ASSERT_TRUE(ads.HasRewardedVideo());
  // Moves the clock away from the start-up time, so the check below shows that the time was taken
  // at the request.
  test.clock().Advance(30.0);
  Request();
  EXPECT_EQ(ads.LastRewardedVideoShowingTime(), test.clock().UtcNow());
  ASSERT_NE(Overlay(), nullptr);
  EXPECT_EQ(OverlayLabel(), "5");

  Seconds(2.5f);
  // 2.5 of the 5 seconds are left and the label says 3: the countdown rounds up.
  EXPECT_EQ(OverlayLabel(), "3");
  Seconds(2.3f);
  // 48 frames, or 4.8 s, have passed, so the video is still running.
  EXPECT_NE(Overlay(), nullptr);
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(closes, 0);

  int raised = 0;
  Subscription closed = ADMaster::onRewardedVideoClosedEvent.Subscribe([&] { ++raised; });
  // Reward and close arrive together at the end: the close callback at once, the result
  // on the frame after.
  int framesToClose = 0;
  // Steps one frame at a time to stop exactly on the closing frame, since the result must still be
  // missing there. Three frames reach 5.1 s, which leaves room for rounding in the summed frame
  // times.
  while (closes == 0 && framesToClose < 5) {
    Frames(1);
    ++framesToClose;
  }
  EXPECT_LE(framesToClose, 3);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(results.empty());
  // The day's count rises with the delivered result and not with the close.
  EXPECT_EQ(user.TodayADCount(), 0);
  Frames(1);
  EXPECT_THAT(results, ElementsAre(Pair(true, "")));
  EXPECT_EQ(user.TodayADCount(), 1);
  EXPECT_EQ(Count(Events(), "RewardedVideo Done"), 1);
  EXPECT_EQ(Overlay(), nullptr);

  // The next one is preloaded, and nothing is delivered twice.
  Frames(3);
  EXPECT_TRUE(ads.HasRewardedVideo());
  EXPECT_EQ(results.size(), 1u);
  EXPECT_EQ(user.TodayADCount(), 1);
}

TEST_F(ADMasterTest, ClosingEarlyByTheCrossOrTheBackKeyGrantsNothingAndOnlyTheClosedCallbackRuns) {
  // What the screens' back-button stack hears.
  int screensHeard = 0;
  Subscription screens = EventSystem::BackKeyPressed.Subscribe([&] { ++screensHeard; });
  Start(1.0f);
  for (const bool byBackKey : {false, true}) {
    SCOPED_TRACE(byBackKey ? "back key" : "cross");
    // Reset for each round, while results is left alone and has to stay empty through both.
    closes = 0;
    Request();
    Seconds(2.0f);
    if (byBackKey) {
      EventSystem::Current().PressBackKey();
    } else {
      ASSERT_TRUE(ClickClose());
    }
    Frames(2);
    EXPECT_EQ(Overlay(), nullptr);
    EXPECT_EQ(closes, 1);
    // With the 2 s already watched this passes the video's 5 s, so a countdown still running after
    // the close would show up as a reward.
    Seconds(6.0f);
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(user.TodayADCount(), 0);
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(ads.HasRewardedVideo());
  }
  EXPECT_EQ(screensHeard, 0);
  // With the video gone the back key is the screens' again.
  EventSystem::Current().PressBackKey();
  EXPECT_EQ(screensHeard, 1);
}

// The pass goes before the tickets: with both set, the two tickets remain. The results are there
// before a frame is stepped, and with no video shown the close callback does not run.
TEST_F(ADMasterTest, PassGrantsEveryRequestAtOnceWithoutTicketsOrCount) {
  Start(1.0f);
  user.SetADSkipPass(true);
  user.SetADSkip(2);
  for (int i = 0; i < 3; ++i) Request();
  EXPECT_EQ(results.size(), 3u);
  EXPECT_THAT(results, Contains(Pair(true, "")).Times(3));
  EXPECT_EQ(user.ADSkip(), 2);
  EXPECT_EQ(user.TodayADCount(), 0);
  EXPECT_EQ(Overlay(), nullptr);
  Frames(2);
  EXPECT_EQ(closes, 0);
  EXPECT_EQ(Count(Events(), "RewardedVideo ADPass"), 3);
}

TEST_F(ADMasterTest, TicketsAreSpentOneARequestThenARealVideoPlays) {
  Start(1.0f);
  user.SetADSkip(3);
  for (int i = 0; i < 3; ++i) Request();
  EXPECT_THAT(results, Contains(Pair(true, "")).Times(3));
  EXPECT_EQ(user.ADSkip(), 0);
  EXPECT_EQ(Overlay(), nullptr);
  EXPECT_EQ(Count(Events(), "RewardedVideo ADSkipTicket"), 3);

  // The fourth request finds no ticket left, so a video opens and the result has to wait for its
  // end.
  Request();
  EXPECT_NE(Overlay(), nullptr);
  EXPECT_EQ(results.size(), 3u);
  EXPECT_EQ(Count(Events(), "RewardedVideo Done"), 0);
  EXPECT_EQ(closes, 0);
}

TEST_F(ADMasterTest, DailyLimitRefusesTheHundredthVideo) {
  Start(1.0f);
  user.SetLastADTime(test.clock().UtcNow());
  user.SetTodayADCount(UserData::canDailyADCount);
  Request();
  EXPECT_THAT(results, ElementsAre(Pair(false, "Not enabledTime.")));
  EXPECT_THAT(test.toasts().normal, ElementsAre(Localize("message.networkerror")));
  EXPECT_EQ(Overlay(), nullptr);

  // One below the limit still plays, and that video brings the count up to the limit.
  user.SetTodayADCount(UserData::canDailyADCount - 1);
  Request();
  EXPECT_NE(Overlay(), nullptr);
  // Five seconds of video and a few frames more, because the result comes a frame after the close.
  Seconds(5.3f);
  EXPECT_EQ(results.back(), std::make_pair(true, std::string()));
  EXPECT_EQ(user.TodayADCount(), UserData::canDailyADCount);
}

TEST_F(ADMasterTest, FailedLoadReportsTheErrorOneFrameLaterAndBacksOff) {
  Start(0.0f);
  EXPECT_FALSE(ads.HasRewardedVideo());
  // The preload at start-up failed already and started a back-off of its own.
  EXPECT_GT(ads.rewardedVideoEnableTime, test.clock().UtcNow());
  // Longer than the longest back-off of 59 s, so this request is let through to the network.
  test.clock().Advance(60.0);
  Request();
  Frames(1);  // the load fails here
  EXPECT_TRUE(results.empty());
  Frames(1);
  EXPECT_THAT(results, ElementsAre(Pair(false, std::string(HouseAdvertNetwork::noFillError))));
  EXPECT_TRUE(test.toasts().normal.empty());
  EXPECT_EQ(closes, 0);

  // Refused at once while the back-off lasts, with the toast.
  Request();
  // Reported inside the call itself, without a frame in between. The toast belongs to this
  // refusal; the failed load above showed none.
  EXPECT_EQ(results.back(), std::make_pair(false, std::string("Not enabledTime.")));
  EXPECT_EQ(test.toasts().normal.size(), 1u);

  // Past it, the request reaches the network again, which fills now.
  test.clock().Advance(60.0);
  network().settings().fillRate = 1.0f;
  Request();
  // No video was loaded, so the request starts a load, and the video opens when that is answered
  // on this frame.
  Frames(1);
  EXPECT_NE(Overlay(), nullptr);
}

TEST_F(ADMasterTest, BackOffLastsTheDrawnWholeSecondsFromTenToFiftyNine) {
  Start(1.0f);
  const DateTime noon = test.clock().UtcNow();
  // The two ends of the range.
  for (const int32_t drawn : {10, 59}) {
    network().settings().fillRate = 0.5f;
    test.clock().Set(noon);
    // No fill (0.9 is above the rate), then the back-off's seconds.
    auto previous = Random::SetSource(std::make_unique<ScriptedRandom>(
        std::initializer_list<ScriptedRandom::Value>{0.9f, drawn}));
    ads.RequstRewardedVideo(false);
    // Both scripted values are drawn by the end of this frame. The earlier source goes back right
    // after it, so later loads do not run into an exhausted script.
    Frames(1);
    Random::SetSource(std::move(previous));
    EXPECT_EQ(ads.rewardedVideoEnableTime, noon + TimeSpan::FromSeconds(drawn)) << drawn;

    Frames(1);
    // Drops the refusal recorded in the round before, as the check below expects a single entry.
    results.clear();
    // The end of the back-off is inclusive: for a draw of 10, a request at 9 s is refused and one
    // at 10 s plays.
    test.clock().Set(noon + TimeSpan::FromSeconds(drawn - 1));
    Request();
    EXPECT_THAT(results, ElementsAre(Pair(false, "Not enabledTime."))) << drawn;
    test.clock().Set(noon + TimeSpan::FromSeconds(drawn));
    Request();  // the video loaded at start-up is still there
    EXPECT_NE(Overlay(), nullptr) << drawn;
    network().settings().fillRate = 1.0f;  // the preload after the close is not part of this
    ClickClose();
    Frames(3);
    // The next round relies on a loaded video when its back-off ends, so the test stops here
    // without one.
    ASSERT_TRUE(ads.HasRewardedVideo());
  }
}

// The application's own pause and resume, as the front end raises them.
TEST_F(ADMasterTest, RewardEarnedInTheBackgroundIsDeliveredOnResume) {
  Start(1.0f);
  Request();
  Application::RaisePause(true);
  // Longer than the 5 s video, which therefore runs out and closes during the pause. Its result is
  // held back.
  Seconds(7.0f);
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(user.TodayADCount(), 0);

  Application::RaisePause(false);
  // The resume does not deliver by itself; the next frame does.
  EXPECT_TRUE(results.empty());
  Frames(1);
  EXPECT_THAT(results, ElementsAre(Pair(true, "")));
  EXPECT_EQ(user.TodayADCount(), 1);
  EXPECT_EQ(Count(Events(), "RewardedVideo Done"), 1);

  // A resume with nothing earned delivers nothing.
  Application::RaisePause(true);
  Application::RaisePause(false);
  Frames(2);
  EXPECT_EQ(results.size(), 1u);
  EXPECT_EQ(user.TodayADCount(), 1);
}

TEST_F(ADMasterTest, FailedPreloadAfterAWatchedVideoDoesNotTakeItsRewardAway) {
  Start(1.0f);
  Request();
  // Just short of the end, so the fill rate drops after this video was loaded and before the close
  // asks for the next.
  Seconds(4.9f);
  // The preload made on closing finds no fill and fails on the very frame the reward is
  // on its way.
  network().settings().fillRate = 0.0f;
  Frames(3);
  EXPECT_THAT(results, ElementsAre(Pair(true, "")));
  EXPECT_EQ(user.TodayADCount(), 1);
  // Shows that the preload did fail, without which the test would prove nothing.
  EXPECT_FALSE(ads.HasRewardedVideo());
}

TEST_F(ADMasterTest, VideoThatCannotPlayReportsTheErrorAndLoadsAnother) {
  Start(1.0f);
  ads.ShowInterstitial();
  ASSERT_NE(Overlay(), nullptr);
  Request();  // the interstitial is still on screen
  Frames(2);
  // The network shows one advert at a time. The video never opened, so its close callback does not
  // run.
  EXPECT_THAT(results, ElementsAre(Pair(false, std::string(HouseAdvertNetwork::busyError))));
  EXPECT_EQ(closes, 0);
}

TEST_F(ADMasterTest, InterstitialShowsAtMostOncePerCoolDown) {
  Start(1.0f);
  int dismissed = 0;
  Subscription onDismissed = ADMaster::onInterstitialDismissedEvent.Subscribe([&] { ++dismissed; });
  ads.ShowInterstitial();
  ASSERT_NE(Overlay(), nullptr);
  EXPECT_EQ(OverlayLabel(), "AD");
  ASSERT_TRUE(ClickClose());
  Frames(3);
  EXPECT_EQ(Overlay(), nullptr);
  EXPECT_EQ(dismissed, 1);

  // The cool-down outlasts 100 s after a dismissal and is over by 200 s.
  test.clock().Advance(100.0);
  ads.ShowInterstitial();
  Frames(2);
  EXPECT_EQ(Overlay(), nullptr);

  test.clock().Advance(100.0);  // 200 s after the dismissal
  ads.ShowInterstitial();
  EXPECT_NE(Overlay(), nullptr);

  // The back key dismisses it as the cross does, and no screen beneath hears it.
  int screensHeard = 0;
  Subscription screens = EventSystem::BackKeyPressed.Subscribe([&] { ++screensHeard; });
  EventSystem::Current().PressBackKey();
  Frames(3);
  EXPECT_EQ(Overlay(), nullptr);
  EXPECT_EQ(dismissed, 2);
  EXPECT_EQ(screensHeard, 0);
}

TEST_F(ADMasterTest, InterstitialNotReadyIsLoadedAndShownWhenItArrives) {
  Start(0.0f);
  ads.ShowInterstitial();
  Frames(2);
  EXPECT_EQ(Overlay(), nullptr);
  EXPECT_GT(ads.InterstitialEnableTime, test.clock().UtcNow());

  test.clock().Advance(UserData::interstitialCooltime);
  network().settings().fillRate = 1.0f;
  ads.ShowInterstitial();
  // Nothing was loaded, so the call starts a load, and the interstitial appears once that is
  // answered a frame later.
  EXPECT_EQ(Overlay(), nullptr);
  Frames(1);
  EXPECT_NE(Overlay(), nullptr);
}

TEST_F(ADMasterTest, StaleInterstitialIsReplaced) {
  // Set before the start, so that it already covers the preloaded interstitial.
  network().settings().interstitialLifetimeSeconds = 1.0f;
  Start(1.0f);
  Seconds(1.5f);
  // 1.5 s is past the 1 s lifetime, so what is ready now is a replacement. With the fill rate at
  // zero the next one cannot be replaced, and readiness is lost.
  EXPECT_TRUE(network().IsInterstitialReady(kInterstitial));
  network().settings().fillRate = 0.0f;
  Seconds(1.5f);
  EXPECT_FALSE(network().IsInterstitialReady(kInterstitial));
}

TEST_F(ADMasterTest, BannerIsOnlyEverRequestedForAUnit) {
  Start(1.0f);
  ads.ShowBanner();
  Frames(2);
  EXPECT_EQ(GameObject::FindInScenes(HouseAdvertNetwork::bannerName), nullptr);
}

TEST_F(ADMasterTest, BannerLoadsHiddenAndShowsOnRequest) {
  Start(1.0f, kBanner);
  EXPECT_FALSE(ads.isBannerShowing);
  EXPECT_EQ(GameObject::FindInScenes(HouseAdvertNetwork::bannerName), nullptr);

  ads.RequstBanner(true);
  Frames(1);
  EXPECT_TRUE(ads.isBannerShowing);
  EXPECT_NE(GameObject::FindInScenes(HouseAdvertNetwork::bannerName), nullptr);
  // Takes effect at once, without a frame.
  ads.HideBanner();
  EXPECT_FALSE(ads.isBannerShowing);
  EXPECT_EQ(GameObject::FindInScenes(HouseAdvertNetwork::bannerName), nullptr);
}

TEST_F(ADMasterTest, RequestBeforeInitializationFailsAndStartsTheClient) {
  Request();
  Frames(2);
  EXPECT_THAT(results,
              ElementsAre(Pair(false, std::string(HouseAdvertNetwork::notInitializedError))));
  EXPECT_FALSE(ads.isInitializing);  // no units yet, so nothing to start
  ads.InitializeMediation("", kInterstitial, kRewarded);
  // Set as soon as the units are handed over, and cleared when the network has answered within the
  // next two frames.
  EXPECT_TRUE(ads.isInitializing);
  Frames(2);
  EXPECT_FALSE(ads.isInitializing);
  EXPECT_TRUE(network().IsInitialized());
}

// The real check comes after the last line, when the fixture is torn down with the video open. Its
// callbacks point into results and closes, which are destroyed before the world, so the teardown
// must not call them.
TEST_F(ADMasterTest, WorldEndsCleanlyWithAnAdvertOnScreen) {
  Start(1.0f);
  Request();
  Frames(2);
  EXPECT_NE(Overlay(), nullptr);
}

}  // namespace
}  // namespace vanguard
