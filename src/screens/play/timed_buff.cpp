/*
 * Applies one set of rules for end time, switch and pass to three buffs that differ in the
 * UserData members they are bound to and in two flags. The objects hold no player state: queries
 * and changes go through the stored member pointers to the current UserData, so even the const
 * methods Toggle and Start alter the player record. Callers pass in `now`, which lets one reading
 * of the clock serve several questions.
 */
#include "screens/play/timed_buff.h"

#include "engine/time_span.h"
#include "progress/passive_master.h"
#include "progress/user_data.h"

namespace vanguard {

// The event is kept by reference and the analytics name as a view, so both must outlive the buff.
// The static events and string literals passed below do.
TimedBuff::TimedBuff(EndTimeGetter endTime, EndTimeSetter setEndTime, FlagGetter enabled,
                     FlagSetter setEnabled, FlagGetter pass, ClassEvent<UserData>& passChanged,
                     std::string_view analyticsEvent, bool drivesTimeScale, bool switchNeedsMargin)
    : passChanged(passChanged),
      analyticsEvent(analyticsEvent),
      drivesTimeScale(drivesTimeScale),
      endTime_(endTime),
      setEndTime_(setEndTime),
      enabled_(enabled),
      setEnabled_(setEnabled),
      pass_(pass),
      switchNeedsMargin_(switchNeedsMargin) {}

const TimedBuff& TimedBuff::GameSpeed() {
  // Built on the first call and shared from then on. The two closing flags are `drivesTimeScale`
  // and `switchNeedsMargin`.
  static const TimedBuff buff(&UserData::EnableGameSpeedBuffTime,
                              &UserData::SetEnableGameSpeedBuffTime, &UserData::EnableGameSpeed,
                              &UserData::SetEnableGameSpeed, &UserData::GameSpeedPass,
                              UserData::GameSpeedPassChanged, "RV_GameSpeed", true, true);
  return buff;
}

const TimedBuff& TimedBuff::AutoBoss() {
  static const TimedBuff buff(&UserData::EnableAutoBossBuffTime,
                              &UserData::SetEnableAutoBossBuffTime, &UserData::EnableAutoBoss,
                              &UserData::SetEnableAutoBoss, &UserData::AutoBossPass,
                              UserData::AutoBossPassChanged, "RV_AutoBoss", false, false);
  return buff;
}

const TimedBuff& TimedBuff::Power() {
  static const TimedBuff buff(&UserData::EnablePowerBuffTime, &UserData::SetEnablePowerBuffTime,
                              &UserData::EnablePower, &UserData::SetEnablePower,
                              &UserData::PowerPass, UserData::PowerPassChanged, "RV_DamageBuff",
                              false, true);
  return buff;
}

DateTime TimedBuff::EndTime() const {
  return (UserData::Instance().*endTime_)();
}

bool TimedBuff::IsEnabled() const {
  return (UserData::Instance().*enabled_)();
}

bool TimedBuff::HasPass() const {
  return (UserData::Instance().*pass_)();
}

bool TimedBuff::IsActive(DateTime now) const {
  // The end is exclusive: at `now == EndTime()` the buff is over unless there is a pass. A pass
  // replaces the time but not the switch.
  return IsEnabled() && (HasPass() || now < EndTime());
}

bool TimedBuff::CanSwitch(DateTime now) const {
  if (HasPass()) return true;
  const DateTime end = EndTime();
  // An end exactly `canBuffSeconds` ahead still passes; one second less does not.
  if (switchNeedsMargin_) return end - now >= TimeSpan::FromSeconds(UserData::canBuffSeconds);
  return end >= now;
}

bool TimedBuff::Toggle() const {
  // CanSwitch is not consulted here, so the caller has to ask it first.
  const bool value = !IsEnabled();
  (UserData::Instance().*setEnabled_)(value);
  return value;
}

void TimedBuff::Start(DateTime now) const {
  // The passive adds seconds to the length; without a PassiveMaster the default length stands
  // alone.
  const float bonus = PassiveMaster::instance != nullptr
                          ? PassiveMaster::instance->GetBuffValue(PassiveType::BuffDuration)
                          : 0.0f;
  // The end time goes in before the switch, so whatever reacts to the switch already finds the new
  // time.
  UserData& user = UserData::Instance();
  (user.*setEndTime_)(now + TimeSpan::FromSeconds(UserData::defaultBuffSeconds + bonus));
  (user.*setEnabled_)(true);
}

}  // namespace vanguard
