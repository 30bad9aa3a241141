/*
 * Writes the server time into the player record at a steady beat while enabled, and swaps that
 * beat for device reminders when the application is paused. Enabling starts the beat and
 * subscribes to pause changes; disabling undoes both. A pause remembers whether the beat was
 * running before stopping it, and ResumeAfterReturnCheck starts it again only in that case.
 */
#include "screens/play/last_playing_clock.h"

#include <algorithm>
#include <limits>
#include <string>

#include "definitions/enums.h"
#include "engine/application.h"
#include "engine/localization.h"
#include "engine/time_span.h"
#include "online/server_master.h"
#include "presentation/sound_master.h"
#include "progress/passive_master.h"
#include "progress/server_time.h"
#include "progress/user_data.h"
#include "screens/common/local_notification.h"

namespace vanguard {

void LastPlayingClock::OnEnable() {
  PlayLastPlayingTimeRoutine();
  pauseChanged_ =
      Application::PauseChanged.Subscribe([this](bool pause) { OnApplicationPause(pause); });
}

void LastPlayingClock::OnDisable() {
  StopLastPlayingTimeRoutine();
  pauseChanged_.Reset();
}

void LastPlayingClock::PlayLastPlayingTimeRoutine() {
  // Stopping first keeps two beats from running side by side when this is called twice.
  StopLastPlayingTimeRoutine();
  heldForReturn_ = false;
  lastPlayingTimeRoutine = StartRoutine(SetLastPlayingTimeRoutine());
}

void LastPlayingClock::StopLastPlayingTimeRoutine() {
  StopRoutine(lastPlayingTimeRoutine);
  // The emptied handle is how OnApplicationPause tells that no beat is running.
  lastPlayingTimeRoutine = {};
}

Routine LastPlayingClock::SetLastPlayingTimeRoutine() {
  while (true) {
    // Waits before the first write, so a restarted beat leaves the old time in the record for
    // another five seconds.
    co_await WaitForSeconds(lastPlayingTimeSeconds);
    UserData::Instance().SetLastPlayingTime(ServerTime::Current().Time());
  }
}

void LastPlayingClock::OnApplicationPause(bool pause) {
  if (!pause) {
    LocalNotification::CancelAllNotifications();
    // Without a backend there is no re-login, so no check follows to wait for.
    if (!ServerMaster::HasInstance() || ServerMaster::Instance().Client() == nullptr) {
      ResumeAfterReturnCheck();
    }
    return;
  }
  // The old value is kept because a second pause can come before the check has let the beat go on.
  // The handle is empty by then, and the handle alone would lose the memory of the first pause.
  heldForReturn_ = heldForReturn_ || static_cast<bool>(lastPlayingTimeRoutine);
  StopLastPlayingTimeRoutine();
  if (SoundMaster::Instance().Push()) RegistLocalNotifications();
}

void LastPlayingClock::ResumeAfterReturnCheck() {
  if (heldForReturn_) PlayLastPlayingTimeRoutine();
}

int32_t LastPlayingClock::ResetDateDelaySeconds() {
  const ServerTime& clock = ServerTime::Current();
  // Whole seconds only: 90.7 s gives 90. The clamp keeps the narrowing to 32 bits within range.
  const int64_t seconds = (clock.NextResetTime() - clock.Time()).Ticks() / TimeSpan::TicksPerSecond;
  return static_cast<int32_t>(std::clamp<int64_t>(seconds, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

int32_t LastPlayingClock::OfflineDelaySeconds() {
  UserData& user = UserData::Instance();
  const float bonus = PassiveMaster::instance != nullptr
                          ? PassiveMaster::instance->GetBuffValue(PassiveType::OfflineLimit)
                          : 0.0f;
  const float rate = UserData::offlineLimitStageRate + bonus;
  // Widened: a large bonus on a high stage must not wrap the product round.
  const int64_t limitStage = std::max<int64_t>(
      1, static_cast<int64_t>(static_cast<double>(rate) * user.LastClearedStage()));
  const int64_t delay = (limitStage - user.LastPlayingStage()) * UserData::offlineStageSeconds;
  // A player already past the limit gets a negative delay here, which the lower bound lifts to
  // 3000 s.
  return static_cast<int32_t>(
      std::clamp<int64_t>(delay, offlineMinimumDelaySeconds, std::numeric_limits<int32_t>::max()));
}

void LastPlayingClock::RegistLocalNotifications() {
  const std::string title = Localize("push.title");
  const auto send = [&](int32_t id, int32_t delay, const char* key) {
    LocalNotification::SendNotification(id, delay, title, Localize(key), "");
  };
  send(1, ResetDateDelaySeconds(), "push.resetdate");
  send(2, OfflineDelaySeconds(), "push.offline");
  // The day reminders count from the moment of leaving, not from a change of calendar day.
  send(3, day1Seconds, "push.day1");
  send(4, day2Seconds, "push.day2");
  send(5, day3Seconds, "push.day3");
  send(6, day7Seconds, "push.day7");
}

}  // namespace vanguard
