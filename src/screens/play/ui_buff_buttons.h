#pragma once

#include "engine/component.h"
#include "engine/subscription_set.h"
#include "engine/vector2.h"
#include "screens/play/main_screen_buffs.h"

namespace vanguard {

class GameObject;
class UIBuffButton;

// The row of the three timed-buff buttons (game speed, auto boss, power) that the main
// screen and the lower panel each host. Both run the same rules on their own buttons.
class UIBuffButtons final : public Component, public MainScreenBuffs {
 public:
  // Builds the row, centred `position` away from the centre of `parent`. With
  // `followPasses`, each button is brought up to date whenever its pass changes while the
  // row is shown.
  static UIBuffButtons& Create(GameObject& parent, Vector2 position, bool followPasses);

  // Game speed, then auto boss, then power.
  void InitializeBuffs() override;
  void UpdateGameSpeedBuff() override;
  void UpdateAutoBossBuff() override;
  void UpdatePowerBuff() override;
  void OnClickGameSpeedBuff() override;
  void OnClickAutoBossBuff() override;
  void OnClickPowerBuff() override;

  UIBuffButton* gameSpeed = nullptr;
  UIBuffButton* autoBoss = nullptr;
  UIBuffButton* power = nullptr;
  bool followPasses = false;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  SubscriptionSet passChanged_;
};

}  // namespace vanguard
