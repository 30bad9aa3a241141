#pragma once

#include <array>

#include "engine/component.h"
#include "engine/subscription.h"
#include "engine/vector2.h"

namespace vanguard {

class GameObject;
class UIBuffButton;

// The row of the three timed-buff buttons (game speed, auto boss, power) that the main
// screen and the lower panel each host. Both run the same rules on their own buttons.
class UIBuffButtons final : public Component {
 public:
  // Builds the row, centred `position` away from the centre of `parent`. With
  // `followPasses`, each button is brought up to date whenever its pass changes while the
  // row is shown (the main screen's row).
  static UIBuffButtons& Create(GameObject& parent, Vector2 position, bool followPasses);

  // Game speed, then auto boss, then power.
  void InitializeBuffs();
  void UpdateGameSpeedBuff();
  void UpdateAutoBossBuff();
  void UpdatePowerBuff();
  void OnClickGameSpeedBuff();
  void OnClickAutoBossBuff();
  void OnClickPowerBuff();

  UIBuffButton* gameSpeed = nullptr;
  UIBuffButton* autoBoss = nullptr;
  UIBuffButton* power = nullptr;
  bool followPasses = false;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::array<Subscription, 3> passChanged_;
};

}  // namespace vanguard
