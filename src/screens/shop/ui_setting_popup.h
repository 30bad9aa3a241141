#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/date_time.h"
#include "engine/preferences_store.h"
#include "engine/subscription.h"
#include "progress/accessibility_settings.h"

namespace vanguard {

class GameObject;
class InputField;
class Slider;
class Text;

// The settings popup: music and effect volumes, the notification switch, the text size
// and reduced motion, the version, the player's account id, coupon entry and moving the
// save between devices. Coupons are guarded on our side as well as the backend's: the same
// code is never sent twice in a row, and after a few failed answers no code is sent again
// until the next run of the game.
//
// "Transfer data" uploads the save's progress and shows the one-time code that carries
// it, with its expiry. "Load data" looks at the save such a code carries, shows it beside
// this one and, once confirmed, takes the code, backs this save up, replaces it (this
// device's own settings stay) and reloads the game scene on the new save.
class UISettingPopup final : public Component {
 public:
  // Failed answers allowed before the entry stops sending; the one after this is refused.
  static constexpr int32_t maximumTryCount = 3;

  // Builds the popup, hidden, as a full-screen child of `parent` (the main screen's
  // canvas), registers it as the main screen's "setting" screen while it lives and
  // answers its component.
  static UISettingPopup& Create(GameObject& parent);

  void Show();
  bool BackButtonClicked();
  void OnChangeBGM();
  void OnChangeSFX();
  void OnClickPush();
  void OnClickTextSize(AccessibilitySettings::TextSize size);
  void OnClickReducedMotion();
  void OnClickMoveData();
  void OnClickLoadData();
  void OnClickCoupon();
  void OnClickUseCoupon();
  void OnClickCouponCloseButton();
  void OnClickClose();
  void OnClickRedeemTransfer();
  void OnClickConfirmLoad();
  // Closes the transfer view on top (code, code entry or confirmation).
  void OnClickTransferClose();
  // What the answers show: the code made here, or the save a code carried beside this one.
  void ShowTransferCode(const std::string& code, DateTime expires);
  void ShowConfirmation(const std::string& code, std::vector<PreferenceRow> incoming);

  GameObject* objectEnablePush = nullptr;
  GameObject* objectDisablePush = nullptr;
  // The mark on the chosen step's button, one per step, smallest first.
  std::vector<GameObject*> objectTextSizeSelected;
  GameObject* objectEnableReducedMotion = nullptr;
  GameObject* objectDisableReducedMotion = nullptr;
  Slider* sliderSFX = nullptr;
  Slider* sliderBGM = nullptr;
  Text* textVersion = nullptr;
  Text* textOpenID = nullptr;
  GameObject* objectCouponView = nullptr;
  InputField* inputCoupon = nullptr;
  std::string beforeCoupon;
  int32_t tryCount = 0;

  GameObject* objectTransferView = nullptr;
  Text* textTransferCode = nullptr;
  Text* textTransferInfo = nullptr;
  GameObject* objectLoadView = nullptr;
  InputField* inputTransferCode = nullptr;
  GameObject* objectConfirmView = nullptr;
  // Stage, best stage, heroes and gold of this save, then of the incoming one.
  std::vector<Text*> textCurrentSave;
  std::vector<Text*> textIncomingSave;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void UpdatePush();
  void UpdateAccessibility();
  // Looks at the save a code carries, to compare, or takes it, to load.
  void FetchSave(const std::string& code, bool take);
  // Backs up and replaces this save, keeping the device's settings, and reloads the game.
  void LoadIncoming(std::vector<PreferenceRow> rows);

  // A transfer answer is on its way: a second tap asks nothing.
  bool transferWaiting_ = false;
  // The code being compared, until it is taken or the comparison closed.
  std::string incomingCode_;

  std::vector<Subscription> subscriptions_;
  // Coupon answers come from a service that outlives the scene; they check this first.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // The opener points at this screen, so it goes with it.
  Subscription opener_;
};

}  // namespace vanguard
