#include "screens/play/last_playing_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/time_span.h"
#include "presentation/sound_master.h"
#include "progress/passive_master.h"
#include "progress/user_data.h"
#include "screens/common/local_notification.h"
#include "support/recording_local_notifications.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

class LastPlayingClockTest : public ::testing::Test {
 protected:
  LastPlayingClock& Make() { return GameObject::Create("UIMain").AddComponent<LastPlayingClock>(); }

  // Frames of real play: the device clock moves with the frames.
  void Play(double seconds, float frame = 0.1f) {
    for (double t = 0.0; t + 1e-9 < seconds; t += frame) {
      world.clock().Advance(static_cast<double>(frame));
      world.Step(1, frame);
    }
  }

  // Seconds from now to each scheduled notification, in the order they were scheduled.
  std::vector<int64_t> Delays() {
    std::vector<int64_t> delays;
    for (const auto& n : notifications.scheduled) {
      delays.push_back((n.fireTime - world.clock().UtcNow()).Ticks() / TimeSpan::TicksPerSecond);
    }
    return delays;
  }

  TestWorld world;
  RecordingLocalNotifications notifications;
  UserData& user = UserData::Instance();
};

TEST_F(LastPlayingClockTest, WritesTheServerTimeEveryFiveSecondsWhileShown) {
  const DateTime before = user.LastPlayingTime();
  LastPlayingClock& clock = Make();
  Play(4.8);
  EXPECT_EQ(user.LastPlayingTime(), before);
  Play(0.3);
  const DateTime first = user.LastPlayingTime();
  EXPECT_NE(first, before);
  EXPECT_LE((world.clock().UtcNow() - first).TotalSeconds(), 0.2);
  Play(5.0);
  EXPECT_NEAR((user.LastPlayingTime() - first).TotalSeconds(), 5.0, 0.15);

  // Hidden, the clock stands still; shown again, it starts a full five seconds over.
  clock.gameObject().SetActive(false);
  const DateTime hidden = user.LastPlayingTime();
  Play(12.0);
  EXPECT_EQ(user.LastPlayingTime(), hidden);
  clock.gameObject().SetActive(true);
  Play(4.8);
  EXPECT_EQ(user.LastPlayingTime(), hidden);
  Play(0.3);
  EXPECT_GT(user.LastPlayingTime(), hidden);
}

TEST_F(LastPlayingClockTest, StopAndPlayRestartTheWait) {
  LastPlayingClock& clock = Make();
  Play(3.0);
  clock.StopLastPlayingTimeRoutine();
  const DateTime stopped = user.LastPlayingTime();
  Play(10.0);
  EXPECT_EQ(user.LastPlayingTime(), stopped);
  clock.PlayLastPlayingTimeRoutine();
  clock.PlayLastPlayingTimeRoutine();  // a second start replaces the first
  Play(4.8);
  EXPECT_EQ(user.LastPlayingTime(), stopped);
  Play(0.3);
  EXPECT_NE(user.LastPlayingTime(), stopped);
}

// With a backend the beat waits after a return for the main screen's offline check (the
// resume flow tests in tests/app); without one no check follows, so it goes on at once.
TEST_F(LastPlayingClockTest, WithoutABackendAReturnBeatsOnButAStoppedClockStaysStopped) {
  LastPlayingClock& clock = Make();
  Play(3.0);
  Application::RaisePause(true);
  world.clock().Advance(3600.0);
  Application::RaisePause(false);
  const DateTime returned = user.LastPlayingTime();
  Play(4.8);
  EXPECT_EQ(user.LastPlayingTime(), returned);
  Play(0.3);
  EXPECT_GT(user.LastPlayingTime(), returned);

  // Stopped as the offline popup stops it: a pause and a return do not start it.
  clock.StopLastPlayingTimeRoutine();
  const DateTime stopped = user.LastPlayingTime();
  Application::RaisePause(true);
  Application::RaisePause(false);
  Play(10.0);
  EXPECT_EQ(user.LastPlayingTime(), stopped);
}

TEST_F(LastPlayingClockTest, PauseSchedulesTheSixRemindersInOrder) {
  Make();
  user.SetLastClearedStage(100);
  user.SetLastPlayingStage(20);
  Application::RaisePause(true);

  ASSERT_EQ(notifications.channels.size(), 1u);
  const LocalNotifications::Channel& channel = notifications.channels[0];
  EXPECT_EQ(channel.id, "DefaultChannelID");
  EXPECT_EQ(channel.name, "DefaultName");
  EXPECT_EQ(channel.description, "DefaultChannel");
  EXPECT_EQ(channel.importance, 4);
  EXPECT_EQ(notifications.channelsAtSchedule.front(), 1u);

  // Ids 1 to 6 in order. The world starts at noon with the daily reset at midnight.
  EXPECT_EQ(Delays(), (std::vector<int64_t>{43200, 3600, 86400, 172800, 259200, 604800}));
  const std::vector<std::string> keys{"push.resetdate", "push.offline", "push.day1",
                                      "push.day2",      "push.day3",    "push.day7"};
  ASSERT_EQ(notifications.scheduled.size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(notifications.scheduled[i].title, Localize("push.title"));
    EXPECT_EQ(notifications.scheduled[i].message, Localize(keys[i]));
    EXPECT_EQ(notifications.scheduled[i].channelId, "DefaultChannelID");
  }

  // Back in front: all of them go; a second pause registers no second channel.
  Application::RaisePause(false);
  EXPECT_EQ(notifications.cancelCount, 1);
  EXPECT_TRUE(notifications.scheduled.empty());
  Application::RaisePause(true);
  EXPECT_EQ(notifications.channels.size(), 1u);
  EXPECT_EQ(notifications.scheduled.size(), 6u);
}

TEST_F(LastPlayingClockTest, OfflineReminderWaitsForTheLimitButNeverUnder3000Seconds) {
  struct Case {
    int32_t cleared;
    float bonus;
    int32_t playing;
    int32_t delay;
  };
  PassiveMaster& passives = GameObject::Create("Passives").AddComponent<PassiveMaster>();
  for (const Case& c :
       {Case{100, 0.0f, 50, 3000}, Case{100, 0.0f, 20, 3600}, Case{100, 0.0f, 80, 3000},
        Case{100, 0.25f, 20, 6600}, Case{0, 0.0f, 1, 3000}, Case{1000, 1.5f, 1, 239880}}) {
    SCOPED_TRACE(c.cleared * 1000 + c.playing);
    passives.AddPassive("test", PassiveType::OfflineLimit, c.bonus);
    user.SetLastClearedStage(c.cleared);
    user.SetLastPlayingStage(c.playing);
    EXPECT_EQ(LastPlayingClock::OfflineDelaySeconds(), c.delay);
  }
}

TEST_F(LastPlayingClockTest, PushOffSchedulesNothingButResumeStillCancels) {
  Make();
  SoundMaster::Instance().SetPush(false);
  Application::RaisePause(true);
  EXPECT_TRUE(notifications.scheduled.empty());
  EXPECT_TRUE(notifications.channels.empty());
  Application::RaisePause(false);
  EXPECT_EQ(notifications.cancelCount, 1);
}

TEST_F(LastPlayingClockTest, APastResetSkipsOnlyItsOwnReminder) {
  LocalNotification::SendNotification(1, 0, "t", "gone", "");
  LocalNotification::SendNotification(1, -5, "t", "gone", "");
  EXPECT_TRUE(notifications.scheduled.empty());
  LocalNotification::SendNotification(2, 1, "t", "kept", "sub");
  ASSERT_EQ(notifications.scheduled.size(), 1u);
  EXPECT_EQ(notifications.scheduled[0].message, "kept");
  EXPECT_EQ(Delays(), std::vector<int64_t>{1});
}

TEST_F(LastPlayingClockTest, HiddenScreenIgnoresThePause) {
  LastPlayingClock& clock = Make();
  clock.gameObject().SetActive(false);
  Application::RaisePause(true);
  Application::RaisePause(false);
  EXPECT_TRUE(notifications.scheduled.empty());
  EXPECT_EQ(notifications.cancelCount, 0);
}

}  // namespace
}  // namespace vanguard
