#pragma once

#include <cstdint>

#include "engine/component.h"
#include "engine/routine.h"
#include "engine/subscription.h"

namespace vanguard {

// The main screen's duties for the time the player is away. While shown it keeps the
// record's LastPlayingTime within a few seconds of server time, so that the offline
// earnings can measure the absence; when the game leaves the foreground it leaves
// reminders with the device, and takes them all back when the game returns. It lives on
// the main screen's object, so the main screen being shown is this component being
// enabled; the offline-earnings popup stops and restarts the clock around its wait.
class LastPlayingClock final : public Component {
 public:
  static constexpr float lastPlayingTimeSeconds = 5.0f;
  // A reminder of the offline limit never comes sooner than this.
  static constexpr int32_t offlineMinimumDelaySeconds = 3000;
  static constexpr int32_t day1Seconds = 86400;
  static constexpr int32_t day2Seconds = 172800;
  static constexpr int32_t day3Seconds = 259200;
  static constexpr int32_t day7Seconds = 604800;

  void PlayLastPlayingTimeRoutine();
  void StopLastPlayingTimeRoutine();
  Routine SetLastPlayingTimeRoutine();
  void OnApplicationPause(bool pause);
  void RegistLocalNotifications();
  // Back from the background, the beat waits for the main screen's offline check, which
  // follows the backend's re-login: a beat before it would overwrite the time away. The
  // main screen lets it go on here, once it has checked; a beat that was not running when
  // the game left (the offline popup had stopped it) stays stopped.
  void ResumeAfterReturnCheck();

  // The delays of the two reminders that depend on the game's state.
  static int32_t ResetDateDelaySeconds();
  static int32_t OfflineDelaySeconds();

  RoutineHandle lastPlayingTimeRoutine;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  Subscription pauseChanged_;
  bool heldForReturn_ = false;
};

}  // namespace vanguard
