#pragma once

#include <cstdint>

#include "engine/component.h"
#include "engine/routine.h"
#include "engine/subscription.h"
#include "engine/subscription_set.h"

namespace vanguard {

class Camera;
class GameObject;
class Image;
class Text;
class UIBuffButtons;
class UIMain;

// The low-power view: the battle keeps running while only this panel's camera draws, at
// a lower frame rate. It shows the stage, what was earned since it opened and the three
// buff buttons.
class UILow final : public Component {
 public:
  static constexpr int lowFrameRate = 20;
  static constexpr int normalFrameRate = 60;
  static constexpr float stageLineSeconds = 0.5f;

  // Builds the panel, hidden, as a full-screen child of `parent`, with its own camera
  // (disabled) as a root of the active scene, and registers it as the main screen's
  // "low" screen for as long as it lives.
  static UILow& Create(GameObject& parent, Camera* gameCamera, Camera* uiCamera, UIMain* uiMain);

  void OnClickClose();
  bool BackButtonClicked();

  void GoldChanged(int32_t value);
  void NCouponChanged(int32_t value);
  void PCouponChanged(int32_t value);
  void TreasureChanged();

  void InitializeBuffs();
  void UpdateGameSpeedBuff();
  void UpdateAutoBossBuff();
  void UpdatePowerBuff();
  void OnClickGameSpeedBuff();
  void OnClickAutoBossBuff();
  void OnClickPowerBuff();

  // Its buff buttons are brought up to date when the panel closes.
  UIMain* uiMain = nullptr;
  // This panel's own buff row, whose widgets the fields below name.
  UIBuffButtons* buffs = nullptr;
  Camera* gameCamera = nullptr;
  Camera* uiCamera = nullptr;
  Camera* lowCamera = nullptr;
  Text* textCurrentStage = nullptr;
  Text* textGold = nullptr;
  Text* textNCoupon = nullptr;
  Text* textPCoupon = nullptr;
  Text* textTreasure = nullptr;
  Text* textGameSpeedTime = nullptr;
  GameObject* objectGameSpeedTime = nullptr;
  Image* imageGameSpeedEnabled = nullptr;
  Text* textAutoBossTime = nullptr;
  GameObject* objectAutoBossTime = nullptr;
  Image* imageAutoBossEnabled = nullptr;
  Text* textPowerTime = nullptr;
  GameObject* objectPowerTime = nullptr;
  Image* imagePowerEnabled = nullptr;
  int32_t goldCount = 0;
  int32_t nCouponCount = 0;
  int32_t pCouponCount = 0;
  int32_t treasureCount = 0;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  Routine UpdateStageRoutine();
  static void SetCameraEnabled(Camera* camera, bool value);

  RoutineHandle stageRoutine_;
  SubscriptionSet whileShown_;
  Subscription closeClicked_;
  // The opener points at this screen, so it goes with it.
  Subscription opener_;
};

}  // namespace vanguard
