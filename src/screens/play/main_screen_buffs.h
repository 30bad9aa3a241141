#pragma once

namespace vanguard {

// The three timed-buff buttons in the main screen's buff slot. The main screen forwards
// its buff calls and the pass events to them.
class MainScreenBuffs {
 public:
  virtual ~MainScreenBuffs() = default;

  virtual void InitializeBuffs() = 0;
  virtual void UpdateGameSpeedBuff() = 0;
  virtual void UpdateAutoBossBuff() = 0;
  virtual void UpdatePowerBuff() = 0;
  virtual void OnClickGameSpeedBuff() = 0;
  virtual void OnClickAutoBossBuff() = 0;
  virtual void OnClickPowerBuff() = 0;
};

}  // namespace vanguard
