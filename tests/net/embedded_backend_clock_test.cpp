// The game's own backend reads the device's clock, which the player can set. Over the real
// core in its SQLite file, logged in as the game logs in, with the application's pause and
// resume and the main screen's attendance popup tapped through the event system.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

#include "engine/application.h"
#include "engine/date_time.h"
#include "engine/game_object.h"
#include "engine/subscription.h"
#include "engine/time_span.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "online/server_master.h"
#include "progress/user_data.h"
#include "screens/play/ui_attendance.h"
#include "screens/play/ui_attendance_cell.h"
#include "screens/play/ui_main.h"
#include "support/backend_scene_fixture.h"

namespace vanguard {
namespace {

constexpr double kDay = 24.0 * 3600.0;

class BackendClockTest : public BackendSceneTest {
 protected:
  // Logged in, on the main screen of the game scene.
  void Play(BackendRoute route) {
    StartBackend(route);
    ASSERT_TRUE(Login().first);
    StartGame();
    ASSERT_NE(UIMain::instance, nullptr);
  }

  // What the next start of the game does: its backend opens the same file anew, and the
  // title logs in.
  void Restart() {
    RestartEmbeddedBackend();
    ASSERT_TRUE(Login().first);
  }

  // To the background and back, as the application raises it; answers whether the game
  // quit on the backend's clock.
  bool PauseAndResume(double secondsAway = 0.0, double deviceClockSetBy = 0.0) {
    int focused = 0;
    const Subscription focus = ServerMaster::FocusStageEvent.Subscribe([&] { ++focused; });
    Application::RaisePause(true);
    Advance(secondsAway);
    SetDeviceClockBy(deviceClockSetBy);
    Application::RaisePause(false);
    EXPECT_TRUE(AwaitUntil([&] { return focused > 0; })) << "no login after the resume";
    return device.quitCount > 0;
  }

  // The attendance popup, opened by its button on the main screen.
  UIAttendance& OpenAttendance() {
    UIAttendance& popup = *UIMain::instance->attendance;
    GameObject* button = UIMain::instance->gameObject().Find("ButtonAttendance");
    EXPECT_TRUE(button != nullptr && EventSystem::Current().Click(*button->GetComponent<Button>()));
    EXPECT_TRUE(popup.gameObject().activeSelf());
    return popup;
  }
  void CloseWithBackKey(UIAttendance& popup) {
    EventSystem::Current().PressBackKey();
    EXPECT_FALSE(popup.gameObject().activeSelf());
  }
  // The days whose button works now.
  static std::vector<size_t> Claimable(const UIAttendance& popup) {
    std::vector<size_t> days;
    for (size_t i = 0; i < popup.cells.size(); ++i) {
      const UIAttendanceCell& cell = *popup.cells[i];
      if (cell.gameObject().activeSelf() && cell.button->interactable()) days.push_back(i);
    }
    return days;
  }
  static void Tap(UIAttendance& popup, size_t day) {
    EventSystem::Current().Click(*popup.cells.at(day)->button);
  }
};

TEST_F(BackendClockTest, SettingTheDeviceClockBackADayReplaysNoAttendanceDay) {
  Play(BackendRoute::Embedded);
  UIAttendance& popup = OpenAttendance();
  ASSERT_EQ(Claimable(popup), std::vector<size_t>{0});
  Tap(popup, 0);
  ASSERT_EQ(user().Attendance(), 1);
  const DateTime claimed = user().LastAttendanceReceivedTime();
  CloseWithBackKey(popup);

  // Ten minutes more of play, closed, clock set back a day, started again: the backend
  // still serves the time the game had reached, and the claimed day stays claimed.
  Advance(600.0);
  SetDeviceClockBy(-kDay);
  Restart();
  EXPECT_GE(master().Time(), claimed + TimeSpan::FromMinutes(10));
  OpenAttendance();
  EXPECT_TRUE(Claimable(popup).empty());
  Tap(popup, 0);
  Tap(popup, 1);
  EXPECT_EQ(user().Attendance(), 1);
  CloseWithBackKey(popup);

  // With the clock still set back, time runs on as it should: ten minutes in the
  // background are no clock change, and a day of play later the next day comes, one
  // day after the first by the backend's clock.
  EXPECT_FALSE(PauseAndResume(600.0));
  Advance(kDay);
  EXPECT_FALSE(PauseAndResume());
  EXPECT_GE(master().Time(), claimed + TimeSpan::FromDays(1));
  OpenAttendance();
  EXPECT_EQ(Claimable(popup), std::vector<size_t>{1});
  Tap(popup, 1);
  EXPECT_EQ(user().Attendance(), 2);
}

// The clock check on a return from the background works without a network: a clock set
// back while away ends the game; a clock moved forward cannot be told from a long absence
// and is played on.
TEST_F(BackendClockTest, AClockSetBackInTheBackgroundEndsTheGameAndOneSetForwardDoesNot) {
  Play(BackendRoute::Embedded);
  const DateTime before = master().Time();
  EXPECT_FALSE(PauseAndResume(0.0, 2.0 * 3600.0));
  EXPECT_GE(master().Time(), before + TimeSpan::FromHours(2));

  EXPECT_TRUE(PauseAndResume(0.0, -3600.0));
}

// A backend server keeps its own wall clock: when it is set back, it serves that.
TEST_F(BackendClockTest, ABackendServerServesItsWallClockAsItIs) {
  Play(BackendRoute::Server);
  const DateTime before = master().Time();
  serverSeconds -= 3600;
  ASSERT_TRUE(Login().first);
  EXPECT_LT(master().Time(), before - TimeSpan::FromMinutes(59));
}

}  // namespace
}  // namespace vanguard
