// A return from the background in the "Game" scene: the application's pause and resume,
// the backend's re-login (in process and over a backend server on loopback), and the main
// screen's offline check that follows it.
#include <gtest/gtest.h>

#include <cstdint>

#include "battle/stage_master.h"
#include "definitions/stage_data.h"
#include "engine/application.h"
#include "engine/date_time.h"
#include "engine/game_object.h"
#include "engine/subscription.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"
#include "online/server_master.h"
#include "progress/user_data.h"
#include "screens/play/ui_main.h"
#include "screens/play/ui_offline.h"
#include "support/backend_scene_fixture.h"

namespace vanguard {
namespace {

class OfflineResumeFlowTest : public BackendSceneTest,
                              public ::testing::WithParamInterface<BackendRoute> {
 protected:
  void SetUp() override {
    BackendSceneTest::SetUp();
    StartBackend(GetParam());
  }

  // Logged in, playing `start` with `cleared` the best, last played just now.
  void StartOn(int32_t cleared, int32_t start) {
    ASSERT_TRUE(Login().first);
    user().SetLastClearedStage(cleared);
    user().SetLastPlayingStage(start);
    user().SetLastPlayingTime(master().Time());
    StartGame();
    ASSERT_NE(UIMain::instance, nullptr);
    popup_ = UIMain::instance->offline;
    ASSERT_NE(popup_, nullptr);
  }

  bool PopupUp() const { return popup_->gameObject().activeSelf(); }

  // A trip to the background of `seconds`, back once the re-login has answered.
  void AwayAndBack(double seconds) {
    int focused = 0;
    Subscription focus = ServerMaster::FocusStageEvent.Subscribe([&] { ++focused; });
    Application::RaisePause(true);
    Advance(seconds);
    Application::RaisePause(false);
    ASSERT_TRUE(AwaitUntil([&] { return focused == 1; }));
  }

  // What one stage's kills pay, straight from its band's fields.
  int64_t StageGold(int32_t s) {
    const StageData& band = stage().GetCurrentData(s);
    return static_cast<int64_t>(band.normalMonsterCount) *
           (band.Reward_DefaultGold + static_cast<int64_t>(band.Reward_Gold_Add) * (s - 1));
  }

  UIOffline* popup_ = nullptr;
};

TEST_P(OfflineResumeFlowTest, AnHourInTheBackgroundPaysTheAdvanceOnceTheBackendIsBack) {
  StartOn(40, 10);
  // The last beat was four seconds ago; the next is due a second into the return.
  Seconds(9.0f);
  ASSERT_FALSE(PopupUp());
  const DateTime left = user().LastPlayingTime();

  Application::RaisePause(true);
  Advance(3600.0);
  backendStalled = true;
  Application::RaisePause(false);
  // Playing on while the re-login is on its way: no beat overwrites the time away.
  Seconds(3.0f);
  EXPECT_FALSE(PopupUp());
  EXPECT_EQ(user().LastPlayingTime(), left);
  backendStalled = false;

  ASSERT_TRUE(AwaitUntil([&] { return PopupUp(); }));
  EXPECT_EQ(device.quitCount, 0);
  EXPECT_EQ(user().LastPlayingTime(), left);
  // Thirty stages in the hour, up to half of the best.
  EXPECT_EQ(popup_->beforeStage, 10);
  EXPECT_EQ(popup_->currentStage, 20);
  int64_t gold = 0;
  for (int32_t s = 10; s < 20; ++s) gold += StageGold(s);
  EXPECT_EQ(popup_->rewardGold, gold);
  EXPECT_EQ(popup_->textStartStage->text(), "Stage 10");
  EXPECT_EQ(popup_->textCurrentStage->text(), "Stage 20");
  EXPECT_EQ(popup_->textAway->text(), "Away for 1h 00m");

  // The clock waits with the popup, across another trip to the background too.
  Advance(2.0);
  Seconds(6.0f);
  EXPECT_EQ(user().LastPlayingTime(), left);
  AwayAndBack(60.0);
  Seconds(6.0f);
  EXPECT_TRUE(PopupUp());
  EXPECT_EQ(user().LastPlayingTime(), left);
  EXPECT_EQ(popup_->rewardGold, gold);

  const int32_t goldBefore = user().Gold();
  Button& close = *popup_->gameObject().Find("Box/ButtonClose")->GetComponent<Button>();
  ASSERT_TRUE(EventSystem::Current().Click(close));
  EXPECT_FALSE(PopupUp());
  EXPECT_EQ(user().Gold(), goldBefore + gold);
  EXPECT_EQ(stage().GetCurrentStage(), 20);
  EXPECT_EQ(user().LastPlayingTime(), master().Time());
  // And beats again once it is closed.
  Advance(1.0);
  Seconds(5.1f);
  EXPECT_EQ(user().LastPlayingTime(), master().Time());
}

TEST_P(OfflineResumeFlowTest, AShortAbsencePaysNothingAndTheClockBeatsOnAfterTheReLogin) {
  StartOn(40, 10);
  AwayAndBack(300.0);
  EXPECT_FALSE(PopupUp());
  Seconds(5.1f);
  EXPECT_FALSE(PopupUp());
  EXPECT_EQ(user().LastPlayingTime(), master().Time());
  EXPECT_EQ(stage().GetCurrentStage(), 10);
}

INSTANTIATE_TEST_SUITE_P(BothRoutes, OfflineResumeFlowTest,
                         ::testing::Values(BackendRoute::Embedded, BackendRoute::Server),
                         BackendRouteName);

}  // namespace
}  // namespace vanguard
