#pragma once

#include <array>
#include <cstdint>

#include "engine/component.h"
#include "engine/routine.h"
#include "engine/subscription.h"

namespace vanguard {

class Dropdown;
class GameObject;
class Text;
struct StageData;

// The rebirth popup: the player picks the stage to restart from, sees the payout and
// confirms it, plainly or after a rewarded video for twice as much. Once today's rebirths
// reach the daily limit the buttons give way to a countdown to the next server day.
class UIStageReset final : public Component {
 public:
  // Restart stages, and the LastClearedStage each needs (one more than the highest boss
  // beaten, so 152 means stage 151's boss fell).
  static constexpr std::array<int32_t, 4> restartStages = {1, 50, 100, 150};
  static constexpr std::array<int32_t, 4> neededClearedStage = {0, 152, 302, 402};
  static constexpr int32_t baseDailyResetCount = 5;

  // Builds the popup, hidden, as a full-screen child of `parent` (the main screen's
  // canvas), registers it as the main screen's "reset" screen while it lives and answers
  // its component.
  static UIStageReset& Create(GameObject& parent);

  void Show();
  void DropdownChanged();
  void OnClickResetButton();
  void OnClickADResetButton();
  void OnClickCloseButton();
  bool BackButtonClicked();

  // Fills the drop-down once, on the first Show.
  void Initialize();
  void UpdateRewards();
  // The band covering `stage`, cached in cData; the last band when none covers it, null
  // with no bands at all.
  const StageData* GetCurrentData(int32_t stage);

  Text* textReward1 = nullptr;
  Text* textReward2 = nullptr;
  GameObject* objectEnableButtons = nullptr;
  GameObject* objectDisableButton = nullptr;
  Text* textDisableButton = nullptr;
  Text* textDailyResetCount = nullptr;
  Dropdown* dropdown = nullptr;
  int32_t rewardGold = 0;
  int32_t rewardRP = 0;
  bool isInitialized = false;
  std::array<int32_t, 4> dropdownOptions = restartStages;
  int32_t optionSeleced = 0;
  const StageData* cData = nullptr;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  int32_t DailyResetLimit() const;
  Routine CountdownRoutine();

  RoutineHandle countdown_;
  Subscription dropdownChanged_;
  Subscription resetClicked_;
  Subscription adResetClicked_;
  Subscription closeClicked_;
  // The opener points at this screen, so it goes with it.
  Subscription opener_;
};

}  // namespace vanguard
