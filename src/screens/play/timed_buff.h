#pragma once

#include <string_view>

#include "engine/class_event.h"
#include "engine/date_time.h"

namespace vanguard {

class UserData;

// One of the three video-bought buffs, as the player record keeps it: its end time, its
// switch and its pass. The buttons of every screen share these rules, so that a tap means
// the same thing wherever the player makes it.
class TimedBuff final {
 public:
  static const TimedBuff& GameSpeed();
  static const TimedBuff& AutoBoss();
  static const TimedBuff& Power();

  DateTime EndTime() const;
  bool IsEnabled() const;
  bool HasPass() const;
  // Switch on and either a pass or time left before `now`.
  bool IsActive(DateTime now) const;
  // Whether a tap flips the switch rather than asking for a video. Game speed and power
  // want a margin of canBuffSeconds, so that a switch-on never lands on a buff about to
  // run out; auto boss only has to be running.
  bool CanSwitch(DateTime now) const;
  // Flips the switch and answers its new state; the end time keeps running either way.
  bool Toggle() const;
  // A completed video: a fresh full length counted from `now`, whatever was left, with
  // the switch on.
  void Start(DateTime now) const;

  // Raised whenever the pass is set.
  ClassEvent<UserData>& passChanged;
  // Logged when a video is requested for this buff.
  std::string_view analyticsEvent;
  // Game speed is the one buff that drives the time scale, which the stage controller
  // recomputes whenever it may have changed.
  bool drivesTimeScale;

 private:
  using EndTimeGetter = DateTime (UserData::*)();
  using EndTimeSetter = void (UserData::*)(DateTime);
  using FlagGetter = bool (UserData::*)();
  using FlagSetter = void (UserData::*)(bool);

  TimedBuff(EndTimeGetter endTime, EndTimeSetter setEndTime, FlagGetter enabled,
            FlagSetter setEnabled, FlagGetter pass, ClassEvent<UserData>& passChanged,
            std::string_view analyticsEvent, bool drivesTimeScale, bool switchNeedsMargin);

  EndTimeGetter endTime_;
  EndTimeSetter setEndTime_;
  FlagGetter enabled_;
  FlagSetter setEnabled_;
  FlagGetter pass_;
  bool switchNeedsMargin_;
};

}  // namespace vanguard
