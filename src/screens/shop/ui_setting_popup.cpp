#include "screens/shop/ui_setting_popup.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "definitions/common_logic.h"
#include "definitions/enums.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/platform.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "online/server_master.h"
#include "presentation/sound_master.h"
#include "presentation/theme.h"
#include "progress/toasts.h"
#include "screens/common/escape_action.h"
#include "screens/common/screen_layout.h"
#include "screens/common/screen_names.h"
#include "screens/common/screen_openers.h"

namespace vanguard {
namespace {

Slider& CreateSlider(GameObject& parent, std::string name, Vector2 position) {
  GameObject& bar = ScreenLayout::CreateElement(std::move(name), parent, position, {520.0f, 36.0f});
  ScreenLayout::AddPanel(bar, kTheme.surface.field, true);
  GameObject& fill = ScreenLayout::CreateStretched("Fill", bar);
  Image& fillImage = ScreenLayout::AddPanel(fill, kTheme.button.primary, false);
  fillImage.SetType(ImageType::Filled);
  fillImage.SetFillMethod(FillMethod::Horizontal);
  Slider& slider = bar.AddComponent<Slider>();
  slider.SetFillImage(&fillImage);
  slider.SetMinValue(0.0f);
  slider.SetMaxValue(1.0f);
  return slider;
}

InputField& CreateInput(GameObject& parent, std::string name, Vector2 position, Vector2 size,
                        std::string hint) {
  GameObject& field = ScreenLayout::CreateElement(std::move(name), parent, position, size);
  Image& background = ScreenLayout::AddPanel(field, kTheme.surface.field, true);
  InputField& input = field.AddComponent<InputField>();
  input.SetTargetGraphic(&background);
  GameObject& typed = ScreenLayout::CreateStretched("Text", field);
  input.SetTextComponent(&ScreenLayout::AddLabel(typed, 32, kTheme.text.normal));
  GameObject& hintObject = ScreenLayout::CreateStretched("Placeholder", field);
  Text& placeholder = ScreenLayout::AddLabel(hintObject, 28, kTheme.text.hint);
  placeholder.SetText(std::move(hint));
  input.SetPlaceholder(&placeholder);
  return input;
}

void PlayButton() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
}

// Subscribes a button to a handler of the popup.
using On = std::function<void(Button& button, void (UISettingPopup::*handler)())>;

// The account's buttons under the settings.
struct Action {
  const char* name;
  Vector2 position;
  Vector2 size;
  Color color;
  const char* caption;
  void (UISettingPopup::*handler)();
};
// clang-format off
constexpr Action kActions[] = {
    {"CouponButton", {0.0f, -350.0f}, {520.0f, 90.0f}, kTheme.button.primary, "ui.coupon",
     &UISettingPopup::OnClickCoupon},
    {"MoveDataButton", {-135.0f, -470.0f}, {250.0f, 90.0f}, kTheme.button.neutral,
     "ui.setting.movedata", &UISettingPopup::OnClickMoveData},
    {"LoadDataButton", {135.0f, -470.0f}, {250.0f, 90.0f}, kTheme.button.neutral,
     "ui.setting.loaddata", &UISettingPopup::OnClickLoadData},
};
// clang-format on

// An on/off switch at the right of a row: one button, its face on or off.
void CreateSwitch(GameObject& box, const char* name, float y, GameObject*& enableFace,
                  GameObject*& disableFace, Button*& button) {
  button = &ScreenLayout::CreateButton(box, name, {170.0f, y}, {180.0f, 70.0f},
                                       kTheme.surface.field, "");
  GameObject& enable = ScreenLayout::CreateStretched("EnablePush", button->gameObject());
  ScreenLayout::AddPanel(enable, kTheme.button.switchOn, false);
  ScreenLayout::CreateLabel(enable, "Text", {0.0f, 0.0f}, {180.0f, 70.0f}, 30)
      .SetText(Localize("ui.setting.on"));
  GameObject& disable = ScreenLayout::CreateStretched("DisablePush", button->gameObject());
  ScreenLayout::AddPanel(disable, kTheme.button.neutral, false);
  ScreenLayout::CreateLabel(disable, "Text", {0.0f, 0.0f}, {180.0f, 70.0f}, 30)
      .SetText(Localize("ui.setting.off"));
  enableFace = &enable;
  disableFace = &disable;
}

// A row's caption at the left of its control.
void CreateRowLabel(GameObject& box, const char* name, float y, const char* key) {
  ScreenLayout::CreateLabel(box, name, {-110.0f, y}, {300.0f, 70.0f}, 30, kTheme.text.muted,
                            TextAnchor::MiddleLeft)
      .SetText(Localize(key));
}

// One button per text size, together as wide as a switch, each with its sample letter
// drawn at a size that grows with the step, so the choice reads without words; the chosen
// one is marked.
void CreateTextSizeChoice(UISettingPopup& popup, GameObject& box, float y,
                          std::vector<Subscription>& subscriptions) {
  using TextSize = AccessibilitySettings::TextSize;
  for (int32_t step = 0; step < AccessibilitySettings::textSizeCount; ++step) {
    Button& button = ScreenLayout::CreateButton(box, "TextSizeButton" + std::to_string(step),
                                                {108.0f + 62.0f * step, y}, {56.0f, 70.0f},
                                                kTheme.button.neutral, "");
    GameObject& selected = ScreenLayout::CreateStretched("Selected", button.gameObject());
    ScreenLayout::AddPanel(selected, kTheme.button.switchOn, false);
    ScreenLayout::CreateLabel(button.gameObject(), "Text", {0.0f, 0.0f}, {56.0f, 70.0f},
                              24 + 8 * step)
        .SetText(Localize("ui.setting.textsize.sample"));
    popup.objectTextSizeSelected.push_back(&selected);
    subscriptions.push_back(button.onClick.Subscribe(
        [&popup, step] { popup.OnClickTextSize(static_cast<TextSize>(step)); }));
  }
}

// Over the settings, which it keeps from taps while it is open.
void CreateCouponView(UISettingPopup& popup, GameObject& root, const On& on) {
  GameObject& coupon = ScreenLayout::CreateStretched("CouponView", root);
  ScreenLayout::AddPanel(coupon, kTheme.surface.shadeLight, true);
  GameObject& couponBox =
      ScreenLayout::CreateElement("Box", coupon, {0.0f, 0.0f}, {600.0f, 420.0f});
  ScreenLayout::AddPanel(couponBox, kTheme.surface.box, true);
  ScreenLayout::CreateLabel(couponBox, "Title", {0.0f, 150.0f}, {440.0f, 70.0f}, 40,
                            kTheme.text.title)
      .SetText(Localize("ui.coupon"));
  on(ScreenLayout::CreateButton(couponBox, "CloseButton", {250.0f, 150.0f}, {80.0f, 80.0f},
                                kTheme.button.neutral, "X"),
     &UISettingPopup::OnClickCouponCloseButton);
  popup.inputCoupon = &CreateInput(couponBox, "InputCoupon", {0.0f, 20.0f}, {520.0f, 90.0f},
                                   Localize("ui.coupon.placeholder"));
  on(ScreenLayout::CreateButton(couponBox, "UseButton", {0.0f, -125.0f}, {260.0f, 90.0f},
                                kTheme.button.primary, Localize("ui.coupon.use")),
     &UISettingPopup::OnClickUseCoupon);
  coupon.SetActive(false);
  popup.objectCouponView = &coupon;
}

}  // namespace

UISettingPopup& UISettingPopup::Create(GameObject& parent) {
  GameObject& root = ScreenLayout::CreateStretched("UISettingPopup", parent);
  root.SetActive(false);
  ScreenLayout::AddPanel(root, kTheme.surface.shade, true);
  UISettingPopup& popup = root.AddComponent<UISettingPopup>();
  auto& subscriptions = popup.subscriptions_;
  const On on = [&popup, &subscriptions](Button& button, void (UISettingPopup::*handler)()) {
    subscriptions.push_back(button.onClick.Subscribe([&popup, handler] { (popup.*handler)(); }));
  };

  GameObject& box = ScreenLayout::CreateElement("Box", root, {0.0f, 0.0f}, {640.0f, 1160.0f});
  ScreenLayout::AddPanel(box, kTheme.surface.box, true);
  ScreenLayout::CreateLabel(box, "Title", {0.0f, 520.0f}, {480.0f, 70.0f}, 42, kTheme.text.title)
      .SetText(Localize("ui.setting.title"));
  on(ScreenLayout::CreateButton(box, "CloseButton", {270.0f, 520.0f}, {80.0f, 80.0f},
                                kTheme.button.neutral, "X"),
     &UISettingPopup::OnClickClose);

  ScreenLayout::CreateLabel(box, "LabelBGM", {0.0f, 420.0f}, {520.0f, 50.0f}, 30, kTheme.text.muted,
                            TextAnchor::MiddleLeft)
      .SetText(Localize("ui.setting.bgm"));
  popup.sliderBGM = &CreateSlider(box, "SliderBGM", {0.0f, 365.0f});
  ScreenLayout::CreateLabel(box, "LabelSFX", {0.0f, 290.0f}, {520.0f, 50.0f}, 30, kTheme.text.muted,
                            TextAnchor::MiddleLeft)
      .SetText(Localize("ui.setting.sfx"));
  popup.sliderSFX = &CreateSlider(box, "SliderSFX", {0.0f, 235.0f});
  subscriptions.push_back(
      popup.sliderBGM->onValueChanged.Subscribe([&popup](float) { popup.OnChangeBGM(); }));
  subscriptions.push_back(
      popup.sliderSFX->onValueChanged.Subscribe([&popup](float) { popup.OnChangeSFX(); }));

  Button* button = nullptr;
  CreateRowLabel(box, "LabelPush", 140.0f, "ui.setting.push");
  CreateSwitch(box, "PushButton", 140.0f, popup.objectEnablePush, popup.objectDisablePush, button);
  on(*button, &UISettingPopup::OnClickPush);
  CreateRowLabel(box, "LabelTextSize", 50.0f, "ui.setting.textsize");
  CreateTextSizeChoice(popup, box, 50.0f, subscriptions);
  CreateRowLabel(box, "LabelReducedMotion", -40.0f, "ui.setting.reducemotion");
  CreateSwitch(box, "ReducedMotionButton", -40.0f, popup.objectEnableReducedMotion,
               popup.objectDisableReducedMotion, button);
  on(*button, &UISettingPopup::OnClickReducedMotion);

  ScreenLayout::CreateLabel(box, "LabelVersion", {-110.0f, -130.0f}, {300.0f, 50.0f}, 28,
                            kTheme.text.muted, TextAnchor::MiddleLeft)
      .SetText(Localize("ui.setting.version"));
  popup.textVersion =
      &ScreenLayout::CreateLabel(box, "TextVersion", {110.0f, -130.0f}, {300.0f, 50.0f}, 28,
                                 kTheme.text.normal, TextAnchor::MiddleRight);
  ScreenLayout::CreateLabel(box, "LabelOpenID", {0.0f, -190.0f}, {520.0f, 50.0f}, 28,
                            kTheme.text.muted, TextAnchor::MiddleLeft)
      .SetText(Localize("ui.setting.account"));
  popup.textOpenID =
      &ScreenLayout::CreateLabel(box, "TextOpenID", {0.0f, -240.0f}, {520.0f, 50.0f}, 26);

  for (const Action& action : kActions) {
    on(ScreenLayout::CreateButton(box, action.name, action.position, action.size, action.color,
                                  Localize(action.caption)),
       action.handler);
  }

  CreateCouponView(popup, root, on);

  popup.opener_ =
      ScreenOpeners::Register(std::string(ScreenNames::settingScreen), [&popup] { popup.Show(); });
  return popup;
}

void UISettingPopup::Show() {
  gameObject().SetActive(true);
}

void UISettingPopup::OnEnable() {
  SoundMaster& sound = SoundMaster::Instance();
  sound.PlaySFX(SoundType::popup, 1.0f);
  EscapeAction::Instance().AddEscapeAction({this, &UISettingPopup::BackButtonClicked});
  UpdatePush();
  UpdateAccessibility();
  // Without notice: showing the stored volumes must not write them back.
  sliderSFX->SetValueWithoutNotify(sound.SFXVolume());
  sliderBGM->SetValueWithoutNotify(sound.BGMVolume());
  textVersion->SetText(Platform::GetDevice().ApplicationVersion());
  textOpenID->SetText(ServerMaster::Instance().openid);
}

void UISettingPopup::OnDisable() {
  if (EscapeAction::HasInstance()) {
    EscapeAction::Instance().RemoveEscapeAction({this, &UISettingPopup::BackButtonClicked});
  }
}

bool UISettingPopup::BackButtonClicked() {
  if (objectCouponView->activeSelf()) {
    objectCouponView->SetActive(false);
  } else {
    gameObject().SetActive(false);
  }
  return true;
}

void UISettingPopup::OnChangeBGM() {
  SoundMaster::Instance().SetBGMVolume(sliderBGM->value());
}

void UISettingPopup::OnChangeSFX() {
  SoundMaster::Instance().SetSFXVolume(sliderSFX->value());
}

void UISettingPopup::OnClickPush() {
  SoundMaster& sound = SoundMaster::Instance();
  sound.SetPush(!sound.Push());
  UpdatePush();
}

void UISettingPopup::UpdatePush() {
  const bool push = SoundMaster::Instance().Push();
  objectEnablePush->SetActive(push);
  objectDisablePush->SetActive(!push);
}

void UISettingPopup::OnClickTextSize(AccessibilitySettings::TextSize size) {
  PlayButton();
  AccessibilitySettings::SetTextSize(size);
  UpdateAccessibility();
}

void UISettingPopup::OnClickReducedMotion() {
  PlayButton();
  AccessibilitySettings::SetReducedMotion(!AccessibilitySettings::ReducedMotion());
  UpdateAccessibility();
}

void UISettingPopup::UpdateAccessibility() {
  const auto chosen = static_cast<size_t>(AccessibilitySettings::GetTextSize());
  for (size_t step = 0; step < objectTextSizeSelected.size(); ++step) {
    objectTextSizeSelected[step]->SetActive(step == chosen);
  }
  const bool reduced = AccessibilitySettings::ReducedMotion();
  objectEnableReducedMotion->SetActive(reduced);
  objectDisableReducedMotion->SetActive(!reduced);
}

void UISettingPopup::OnClickMoveData() {
  PlayButton();
}

void UISettingPopup::OnClickLoadData() {
  PlayButton();
}

void UISettingPopup::OnClickCoupon() {
  PlayButton();
  objectCouponView->SetActive(true);
  inputCoupon->SetText("");
}

void UISettingPopup::OnClickUseCoupon() {
  PlayButton();
  const std::string code = inputCoupon->text();
  if (!CommonLogic::CheckString(code)) {
    Toasts::Normal(Localize("ui.stringerror"));
    return;
  }
  if (tryCount > maximumTryCount || code == beforeCoupon) {
    Toasts::Normal(Localize("ui.couponerror"));
    return;
  }
  ServerMaster::Instance().UseCoupon(
      code, [this, code, alive = std::weak_ptr<bool>(alive_)](bool success, CostType, int32_t) {
        if (alive.expired()) return;
        beforeCoupon = code;
        if (success) {
          Toasts::Normal(Localize("ui.coupondone"));
          return;
        }
        ++tryCount;
        Toasts::Normal(Localize("ui.couponerror"));
        inputCoupon->SetText("");
      });
}

void UISettingPopup::OnClickCouponCloseButton() {
  PlayButton();
  objectCouponView->SetActive(false);
}

void UISettingPopup::OnClickClose() {
  PlayButton();
  gameObject().SetActive(false);
}

}  // namespace vanguard
