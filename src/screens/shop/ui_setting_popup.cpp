/*
 * Builds the settings popup with its coupon and save-transfer views and handles their input. The
 * settings live in SoundMaster and AccessibilitySettings; OnEnable copies them onto the controls.
 * A save moves between two devices: one uploads its progress and shows a code, the other looks the
 * code up, compares both saves and, once confirmed, takes it and replaces its own progress.
 * transferWaiting_ admits one transfer request at a time, incomingCode_ remembers the compared
 * code for the confirmation, and server answers check alive_ before they touch the popup.
 */
#include "screens/shop/ui_setting_popup.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "definitions/common_logic.h"
#include "definitions/enums.h"
#include "engine/date_time.h"
#include "engine/debug_log.h"
#include "engine/device.h"
#include "engine/device_clock.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/memory_preferences_store.h"
#include "engine/platform.h"
#include "engine/preference_rows.h"
#include "engine/save_import.h"
#include "engine/scene.h"
#include "engine/scene_manager.h"
#include "engine/text_format.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "online/server_master.h"
#include "presentation/sound_master.h"
#include "presentation/theme.h"
#include "progress/save_keys.h"
#include "progress/save_summary.h"
#include "progress/toasts.h"
#include "progress/user_data.h"
#include "screens/common/escape_action.h"
#include "screens/common/message_master.h"
#include "screens/common/screen_layout.h"
#include "screens/common/screen_names.h"
#include "screens/common/screen_openers.h"

namespace vanguard {
namespace {

// The range is 0 to 1, the scale in which OnChangeBGM and OnChangeSFX pass values to SoundMaster
// and OnEnable reads them back, so no conversion is needed on either side.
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

// `hint` is shown as given, so callers pass text that is already localized, whereas CreateView
// takes a key for its title and looks it up itself.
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

// The backend's codes: twelve letters and digits.
constexpr size_t kTransferCodeLength = 12;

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
  // A localization key, looked up when Create builds the button, so the table itself holds no text
  // in a given language.
  const char* caption;
  // A plain member pointer keeps the table constexpr; `on` binds it to the popup when the button
  // is made.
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
  // Both faces are left active here. One of them has to be hidden before the switch is seen, which
  // UpdatePush and UpdateAccessibility do each time the popup is enabled.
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
  // Centred at -110 and 300 wide, the label begins at x = -260, the same left edge as the 520 wide
  // captions and sliders.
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
    // Step 0 is centred at 108 and spans 80 to 136; step 2 is centred at 232 and ends at 260.
    // These are the left and right edges of a switch, which is 180 wide around 170.
    Button& button = ScreenLayout::CreateButton(box, "TextSizeButton" + std::to_string(step),
                                                {108.0f + 62.0f * step, y}, {56.0f, 70.0f},
                                                kTheme.button.neutral, "");
    GameObject& selected = ScreenLayout::CreateStretched("Selected", button.gameObject());
    ScreenLayout::AddPanel(selected, kTheme.button.switchOn, false);
    // The sample letter is drawn at size 24 for step 0, 32 for step 1 and 40 for step 2.
    ScreenLayout::CreateLabel(button.gameObject(), "Text", {0.0f, 0.0f}, {56.0f, 70.0f},
                              24 + 8 * step)
        .SetText(Localize("ui.setting.textsize.sample"));
    // Added in step order, so the index of a mark equals the value of its text size;
    // UpdateAccessibility relies on this.
    popup.objectTextSizeSelected.push_back(&selected);
    // `step` is captured by value, because the loop variable is gone by the time the button is
    // tapped.
    subscriptions.push_back(button.onClick.Subscribe(
        [&popup, step] { popup.OnClickTextSize(static_cast<TextSize>(step)); }));
  }
}

// A view over the settings, which it keeps from taps while it is open: a box with its
// title and a close button; answers the box, hidden with its view.
GameObject& CreateView(GameObject& root, std::string name, Vector2 boxSize, std::string_view title,
                       void (UISettingPopup::*close)(), const On& on) {
  GameObject& view = ScreenLayout::CreateStretched(std::move(name), root);
  ScreenLayout::AddPanel(view, kTheme.surface.shadeLight, true);
  GameObject& box = ScreenLayout::CreateElement("Box", view, {0.0f, 0.0f}, boxSize);
  ScreenLayout::AddPanel(box, kTheme.surface.box, true);
  // The title row sits 60 below the upper edge of the box: a box 420 high has its edge at 210 and
  // the row at 150, one 720 high has the row at 300.
  const float top = boxSize.y / 2.0f - 60.0f;
  ScreenLayout::CreateLabel(box, "Title", {0.0f, top}, {440.0f, 70.0f}, 40, kTheme.text.title)
      .SetText(Localize(title));
  on(ScreenLayout::CreateButton(box, "CloseButton", {250.0f, top}, {80.0f, 80.0f},
                                kTheme.button.neutral, "X"),
     close);
  view.SetActive(false);
  // Callers put their controls into the box but show and hide the whole view, which they reach as
  // its parent.
  return box;
}

void CreateCouponView(UISettingPopup& popup, GameObject& root, const On& on) {
  GameObject& couponBox = CreateView(root, "CouponView", {600.0f, 420.0f}, "ui.coupon",
                                     &UISettingPopup::OnClickCouponCloseButton, on);
  popup.inputCoupon = &CreateInput(couponBox, "InputCoupon", {0.0f, 20.0f}, {520.0f, 90.0f},
                                   Localize("ui.coupon.placeholder"));
  on(ScreenLayout::CreateButton(couponBox, "UseButton", {0.0f, -125.0f}, {260.0f, 90.0f},
                                kTheme.button.primary, Localize("ui.coupon.use")),
     &UISettingPopup::OnClickUseCoupon);
  popup.objectCouponView = couponBox.parent();
}

// The code made on this device, to be typed on the other one.
void CreateTransferView(UISettingPopup& popup, GameObject& root, const On& on) {
  GameObject& box = CreateView(root, "TransferView", {600.0f, 560.0f}, "ui.setting.movedata",
                               &UISettingPopup::OnClickTransferClose, on);
  popup.textTransferCode = &ScreenLayout::CreateLabel(box, "TextCode", {0.0f, 90.0f},
                                                      {540.0f, 90.0f}, 52, kTheme.text.title);
  popup.textTransferInfo = &ScreenLayout::CreateLabel(box, "TextInfo", {0.0f, -50.0f},
                                                      {520.0f, 160.0f}, 28, kTheme.text.normal);
  on(ScreenLayout::CreateButton(box, "OkayButton", {0.0f, -200.0f}, {260.0f, 90.0f},
                                kTheme.button.primary, Localize("ui.okay")),
     &UISettingPopup::OnClickTransferClose);
  popup.objectTransferView = box.parent();
}

void CreateLoadView(UISettingPopup& popup, GameObject& root, const On& on) {
  GameObject& box = CreateView(root, "LoadView", {600.0f, 420.0f}, "ui.setting.loaddata",
                               &UISettingPopup::OnClickTransferClose, on);
  popup.inputTransferCode = &CreateInput(box, "InputCode", {0.0f, 20.0f}, {520.0f, 90.0f},
                                         Localize("ui.transfer.placeholder"));
  on(ScreenLayout::CreateButton(box, "RedeemButton", {0.0f, -125.0f}, {260.0f, 90.0f},
                                kTheme.button.primary, Localize("ui.transfer.redeem")),
     &UISettingPopup::OnClickRedeemTransfer);
  popup.objectLoadView = box.parent();
}

// This save and the incoming one side by side, row by row.
void CreateConfirmView(UISettingPopup& popup, GameObject& root, const On& on) {
  GameObject& box = CreateView(root, "ConfirmView", {640.0f, 720.0f}, "ui.setting.loaddata",
                               &UISettingPopup::OnClickTransferClose, on);
  constexpr float kLabelX = -170.0f;
  constexpr float kCurrentX = 40.0f;
  constexpr float kIncomingX = 210.0f;
  constexpr Vector2 kCell{170.0f, 56.0f};
  ScreenLayout::CreateLabel(box, "HeadCurrent", {kCurrentX, 200.0f}, kCell, 26, kTheme.text.muted)
      .SetText(Localize("ui.transfer.current"));
  ScreenLayout::CreateLabel(box, "HeadIncoming", {kIncomingX, 200.0f}, kCell, 26, kTheme.text.muted)
      .SetText(Localize("ui.transfer.incoming"));
  // The order has to match SummaryTexts, since ShowConfirmation pairs labels and values by index.
  // A row added here needs its value there, at the same place.
  constexpr const char* kRows[] = {"ui.transfer.stage", "ui.transfer.best", "ui.transfer.heroes",
                                   "ui.transfer.gold"};
  float y = 130.0f;
  for (const char* row : kRows) {
    // The key without its prefix names the objects: "ui.transfer.stage" gives "Label_stage",
    // "Current_stage" and "Incoming_stage".
    const std::string name(std::string_view(row).substr(std::string_view("ui.transfer.").size()));
    ScreenLayout::CreateLabel(box, "Label_" + name, {kLabelX, y}, {220.0f, 56.0f}, 30,
                              kTheme.text.muted, TextAnchor::MiddleLeft)
        .SetText(Localize(row));
    popup.textCurrentSave.push_back(
        &ScreenLayout::CreateLabel(box, "Current_" + name, {kCurrentX, y}, kCell, 30));
    popup.textIncomingSave.push_back(
        &ScreenLayout::CreateLabel(box, "Incoming_" + name, {kIncomingX, y}, kCell, 30));
    // The four rows land at y = 130, 64, -2 and -68. The last one ends at -96, above the warning,
    // whose box begins at -135; a fifth row would run into it.
    y -= 66.0f;
  }
  ScreenLayout::CreateLabel(box, "TextWarning", {0.0f, -190.0f}, {560.0f, 110.0f}, 26,
                            kTheme.text.normal)
      .SetText(Localize("ui.transfer.confirminfo"));
  on(ScreenLayout::CreateButton(box, "CancelButton", {-140.0f, -295.0f}, {250.0f, 90.0f},
                                kTheme.button.neutral, Localize("ui.cancel")),
     &UISettingPopup::OnClickTransferClose);
  on(ScreenLayout::CreateButton(box, "ConfirmButton", {140.0f, -295.0f}, {250.0f, 90.0f},
                                kTheme.button.primary, Localize("ui.transfer.load")),
     &UISettingPopup::OnClickConfirmLoad);
  popup.objectConfirmView = box.parent();
}

// "ABCDEFGHJKLM" as "ABCD-EFGH-JKLM", easier to read off and type.
std::string Grouped(const std::string& code) {
  std::string grouped;
  for (size_t i = 0; i < code.size(); ++i) {
    // The dash goes in front of a character and not before the first, so none leads or trails.
    // Twelve characters get dashes before indexes 4 and 8, which makes 14.
    if (i > 0 && i % 4 == 0) grouped.push_back('-');
    grouped.push_back(code[i]);
  }
  return grouped;
}

// A code as typed, without the spaces and dashes it may be grouped with.
std::string TypedCode(const std::string& typed) {
  // Undoes Grouped, so a code copied with its dashes comes back to twelve characters. Upper and
  // lower case stay as typed.
  std::string code;
  for (const char c : typed) {
    if (c != ' ' && c != '-') code.push_back(c);
  }
  return code;
}

// Checks the form alone, to spare a request for an obvious typing error; whether the code exists
// is for the server to answer.
bool LooksLikeACode(const std::string& code) {
  return code.size() == kTransferCodeLength && std::all_of(code.begin(), code.end(), [](char c) {
           // The cast is needed because isalnum is undefined for negative values other than EOF,
           // which a plain char can hold for non-ASCII input.
           return std::isalnum(static_cast<unsigned char>(c)) != 0;
         });
}

std::string ExpiryText(DateTime expires) {
  // MinValue is shown as a question mark instead of as a date in the year 1.
  if (expires == DateTime::MinValue) return "?";
  // A four-digit year gives 16 characters, as in "2030-01-05 09:07", plus the terminator; snprintf
  // would cut anything longer than the buffer. The parts are printed as the DateTime holds them,
  // with no change of time zone.
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", expires.Year(), expires.Month(),
                expires.Day(), expires.Hour(), expires.Minute());
  return text;
}

// Why an answer took no code, as the player reads it.
std::string TransferFailure(const std::string& state) {
  // The state is compared as text. Whatever is not one of these three falls through to the general
  // network message, so a new state needs its own line to read differently.
  if (state == "404") return Localize("ui.transfer.unknown");
  if (state == "410") return Localize("ui.transfer.gone");
  if (state == "429") return Localize("ui.transfer.toomany");
  return Localize("message.networkerror");
}

// Gives stage, best, heroes and gold in the order of the rows of the confirm view. "n0" groups the
// digits and drops decimals, so 1234567 reads 1,234,567 in a culture that groups with commas.
std::vector<std::string> SummaryTexts(const SaveSummary& summary) {
  const auto number = [](int32_t value) {
    return TextFormat::FormatNumber(value, "n0", TextFormat::CurrentCulture());
  };
  return {number(summary.stage), number(summary.best), number(summary.heroes),
          number(summary.gold)};
}

}  // namespace

UISettingPopup& UISettingPopup::Create(GameObject& parent) {
  GameObject& root = ScreenLayout::CreateStretched("UISettingPopup", parent);
  // Made inactive before the component is added: OnEnable uses the sliders, labels and faces,
  // which are still null at this point, so it has to wait for Show.
  root.SetActive(false);
  ScreenLayout::AddPanel(root, kTheme.surface.shade, true);
  UISettingPopup& popup = root.AddComponent<UISettingPopup>();
  auto& subscriptions = popup.subscriptions_;
  // The inner lambda copies `handler` and refers to the popup, not to `on`, which is gone when
  // Create returns. The subscriptions are collected in the popup, next to the handlers they call.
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
  // The handlers read the value from the slider itself, so the argument is ignored.
  subscriptions.push_back(
      popup.sliderBGM->onValueChanged.Subscribe([&popup](float) { popup.OnChangeBGM(); }));
  subscriptions.push_back(
      popup.sliderSFX->onValueChanged.Subscribe([&popup](float) { popup.OnChangeSFX(); }));

  // Reused for both switches: CreateSwitch overwrites it, so each button must be subscribed before
  // the next switch is made.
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

  // The views are children of the root made after the settings box, so they are drawn over it when
  // open.
  CreateCouponView(popup, root, on);
  CreateTransferView(popup, root, on);
  CreateLoadView(popup, root, on);
  CreateConfirmView(popup, root, on);

  // Registered at the end, when the widgets that Show brings into use through OnEnable exist.
  popup.opener_ =
      ScreenOpeners::Register(std::string(ScreenNames::settingScreen), [&popup] { popup.Show(); });
  return popup;
}

// Does no filling of its own; activating the object leads to OnEnable, which reads the current
// settings.
void UISettingPopup::Show() {
  gameObject().SetActive(true);
}

void UISettingPopup::OnEnable() {
  SoundMaster& sound = SoundMaster::Instance();
  sound.PlaySFX(SoundType::popup, 1.0f);
  // OnDisable removes the action by the same pair of object and method, so the two must stay
  // alike.
  EscapeAction::Instance().AddEscapeAction({this, &UISettingPopup::BackButtonClicked});
  UpdatePush();
  // Push and accessibility are refreshed on each opening, which also gives the switches their
  // first valid face.
  UpdateAccessibility();
  // Without notice: showing the stored volumes must not write them back.
  sliderSFX->SetValueWithoutNotify(sound.SFXVolume());
  sliderBGM->SetValueWithoutNotify(sound.BGMVolume());
  textVersion->SetText(Platform::GetDevice().ApplicationVersion());
  // Read at each opening and not in Create, so the label shows the id the service holds at that
  // moment.
  textOpenID->SetText(ServerMaster::Instance().openid);
}

void UISettingPopup::OnDisable() {
  // Asked first because the popup may be disabled during teardown, when the singleton can already
  // be gone.
  if (EscapeAction::HasInstance()) {
    EscapeAction::Instance().RemoveEscapeAction({this, &UISettingPopup::BackButtonClicked});
  }
}

// Closes one layer per press: an open coupon view first, then the transfer views, and the popup
// itself when no view is open. Each path returns true.
bool UISettingPopup::BackButtonClicked() {
  if (objectCouponView->activeSelf()) {
    objectCouponView->SetActive(false);
  } else if (objectTransferView->activeSelf() || objectLoadView->activeSelf() ||
             objectConfirmView->activeSelf()) {
    // Goes through the close handler and not a bare SetActive, so that the compared code is
    // forgotten as well.
    OnClickTransferClose();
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
  // Reads the setting back from SoundMaster, so the switch shows what is stored there and not what
  // the tap assumed.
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

// Brings the marks and the switch in line with the stored settings; the two click handlers call it
// after their change and OnEnable calls it on opening. With size 1 chosen, the mark at index 1 is
// shown and the others are hidden.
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
  // A second tap while a transfer request is under way is dropped here, so one code is asked for
  // at a time.
  if (transferWaiting_) return;
  std::vector<PreferenceRow> progress = Platform::Preferences().Rows();
  // Works on a local list of rows. Settings that belong to this device are left out, so the upload
  // carries progress alone.
  std::erase_if(progress,
                [](const PreferenceRow& row) { return SaveKeys::IsDeviceSetting(row.key); });
  // Set before the call: if the answer came from within it, setting the flag afterwards would
  // leave it on and block later transfers.
  transferWaiting_ = true;
  MessageMaster::Instance().ShowIndicator();
  ServerMaster::Instance().TransferCreate(
      PreferenceRows::ToJson(progress),
      [this, alive = std::weak_ptr<bool>(alive_)](bool success, const std::string& code,
                                                  DateTime expires, const std::string& state) {
        // Comes before the alive check, because the indicator belongs to MessageMaster and would
        // stay up if the popup had gone in the meantime.
        if (MessageMaster::HasInstance()) MessageMaster::Instance().HideIndicator();
        if (alive.expired()) return;
        transferWaiting_ = false;
        if (!success) {
          // State 429 has its own text here, about codes made too often, and so does not go
          // through TransferFailure, whose text is for entering them.
          Toasts::Normal(state == "429" ? Localize("ui.transfer.toomanycodes")
                                        : Localize("message.networkerror"));
          return;
        }
        ShowTransferCode(code, expires);
      });
}

void UISettingPopup::ShowTransferCode(const std::string& code, DateTime expires) {
  // The dashes are for reading; TypedCode drops them again on the other device.
  textTransferCode->SetText(Grouped(code));
  textTransferInfo->SetText(
      TextFormat::Format(Localize("ui.transfer.codeinfo"), {ExpiryText(expires)}));
  objectTransferView->SetActive(true);
}

void UISettingPopup::OnClickLoadData() {
  PlayButton();
  inputTransferCode->SetText("");
  objectLoadView->SetActive(true);
}

// Turns the typed text into a bare code and asks for a look at its save. A malformed code ends in
// a toast with the view still open, so it can be corrected.
void UISettingPopup::OnClickRedeemTransfer() {
  PlayButton();
  if (transferWaiting_) return;
  const std::string code = TypedCode(inputTransferCode->text());
  if (!LooksLikeACode(code)) {
    Toasts::Normal(Localize("ui.transfer.codeerror"));
    return;
  }
  FetchSave(code, false);
}

void UISettingPopup::ShowConfirmation(const std::string& code, std::vector<PreferenceRow> rows) {
  // Kept so that the confirmation takes the very code that was compared, whatever the input field
  // holds by then.
  incomingCode_ = code;
  // A store in memory lets SaveSummary read the incoming rows in the same way as this device's
  // own, without writing them to the real preferences.
  MemoryPreferencesStore incoming;
  incoming.ReplaceAll(rows);
  const std::vector<std::string> current = SummaryTexts(SaveSummary::Of(Platform::Preferences()));
  const std::vector<std::string> arriving = SummaryTexts(SaveSummary::Of(incoming));
  // The label lists and both text lists have four entries in the same order, so one index serves
  // them all.
  for (size_t i = 0; i < textCurrentSave.size(); ++i) {
    textCurrentSave[i]->SetText(current[i]);
    textIncomingSave[i]->SetText(arriving[i]);
  }
  objectLoadView->SetActive(false);
  objectConfirmView->SetActive(true);
}

// Only now is the code taken, so a comparison cancelled leaves it for later.
void UISettingPopup::OnClickConfirmLoad() {
  PlayButton();
  // The code is empty after a close or a failed request, and then there is nothing to load. The
  // flag stops a second tap from taking the code twice.
  if (transferWaiting_ || incomingCode_.empty()) return;
  // The rows are fetched again with the taking call, since the ones used for the comparison were
  // not kept.
  FetchSave(incomingCode_, true);
}

// Serves both steps of a load: with `take` false the code is looked up and the answer goes to
// ShowConfirmation, with true it is redeemed and the answer goes to LoadIncoming. Failures of
// either step share one path.
void UISettingPopup::FetchSave(const std::string& code, bool take) {
  transferWaiting_ = true;
  MessageMaster::Instance().ShowIndicator();
  // `code` is captured by value. OnClickConfirmLoad passes incomingCode_ by reference, and that
  // member may be cleared before the answer arrives.
  ServerMaster::TransferRedeemed answered = [this, code, take, alive = std::weak_ptr<bool>(alive_)](
                                                bool success, const std::string& save,
                                                const std::string& state) {
    if (MessageMaster::HasInstance()) MessageMaster::Instance().HideIndicator();
    if (alive.expired()) return;
    transferWaiting_ = false;
    std::vector<PreferenceRow> rows;
    if (!success) {
      Toasts::Normal(TransferFailure(state));
    } else {
      // A text that does not parse as a save is turned into a failure, so it joins the clean-up
      // below instead of letting the exception escape into the service's callback.
      try {
        rows = PreferenceRows::FromJson(save);
      } catch (const PreferenceRows::Refused& refused) {
        Debug::LogWarning(std::string("the transferred save is refused: ") + refused.what());
        Toasts::Normal(Localize("ui.transfer.notasave"));
        success = false;
      }
    }
    if (!success) {
      // Taken meanwhile by another device, or lapsed: there is nothing left to confirm.
      objectConfirmView->SetActive(false);
      // Without the code the confirm button does nothing. The load view is not touched, so after a
      // failed look the player can type another code.
      incomingCode_.clear();
      return;
    }
    if (take) {
      LoadIncoming(std::move(rows));
    } else {
      ShowConfirmation(code, std::move(rows));
    }
  };
  // Both requests accept the same callback type, so the answer is handled in one place whichever
  // was sent.
  if (take) {
    ServerMaster::Instance().TransferRedeem(code, std::move(answered));
  } else {
    ServerMaster::Instance().TransferLook(code, std::move(answered));
  }
}

// Replaces this device's progress with the incoming rows and restarts the game scene on it. The
// order matters: merge the rows, replace the store, switch off the old scene, reload the cached
// data, then load the scene.
void UISettingPopup::LoadIncoming(std::vector<PreferenceRow> rows) {
  SaveImport* import = SaveImport::Current();
  // The progress arrives; this device's own settings stay.
  std::erase_if(rows, [](const PreferenceRow& row) { return SaveKeys::IsDeviceSetting(row.key); });
  // Together with the filter above, this takes device settings from this device alone. Incoming
  // stage and volume rows merged with a local volume row, where volume is a device setting, give
  // the incoming stage and the local volume, each key once.
  for (PreferenceRow& row : Platform::Preferences().Rows()) {
    if (SaveKeys::IsDeviceSetting(row.key)) rows.push_back(std::move(row));
  }
  try {
    // Thrown so that a missing importer takes the same way out as a failed Replace: it is logged,
    // the player gets a toast, the comparison closes and the running scene stays.
    if (import == nullptr) throw std::runtime_error("this save cannot be replaced");
    import->Replace(rows, Platform::Clock().UtcNow());
  } catch (const std::exception& error) {
    Debug::LogError(std::string("loading the transferred save failed: ") + error.what());
    Toasts::Normal(Localize("ui.transfer.failed"));
    objectConfirmView->SetActive(false);
    return;
  }
  // Nothing of the scene being left may write its old state into the new save before the
  // scene is gone at the end of the frame.
  World& world = *World::Current();
  for (GameObject* object : world.sceneManager().activeScene().GetRootGameObjects()) {
    object->SetActive(false);
  }
  // Has to follow Replace and precede LoadScene, or the new scene would start from the progress
  // cached before the import.
  UserData::Instance().Reload();
  ServerMaster& server = ServerMaster::Instance();
  // The store was just replaced and may hold another nickname; without one there, the current name
  // is kept.
  server.nickname = Platform::Preferences().GetString(SaveKeys::nickname, server.nickname);
  world.sceneManager().LoadScene(ScreenNames::gameScene);
}

// Shared by the code, load and confirm views, so whichever is open is hidden. Clearing the code
// means a comparison that was closed cannot be confirmed later; the save must be looked up again.
void UISettingPopup::OnClickTransferClose() {
  PlayButton();
  objectTransferView->SetActive(false);
  objectLoadView->SetActive(false);
  objectConfirmView->SetActive(false);
  incomingCode_.clear();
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
  // Turned away without a request: the code whose answer came last, and further codes once the
  // refusals exceed the limit.
  if (tryCount > maximumTryCount || code == beforeCoupon) {
    Toasts::Normal(Localize("ui.couponerror"));
    return;
  }
  ServerMaster::Instance().UseCoupon(
      code, [this, code, alive = std::weak_ptr<bool>(alive_)](bool success, CostType, int32_t) {
        if (alive.expired()) return;
        // Remembered after success and refusal alike, so the same code is not sent again straight
        // after its answer.
        beforeCoupon = code;
        if (success) {
          Toasts::Normal(Localize("ui.coupondone"));
          return;
        }
        // Counts refusals only; a coupon that works neither raises nor resets it.
        ++tryCount;
        Toasts::Normal(Localize("ui.couponerror"));
        inputCoupon->SetText("");
      });
}

// Leaves the typed text where it is; OnClickCoupon empties the field at the next opening.
void UISettingPopup::OnClickCouponCloseButton() {
  PlayButton();
  objectCouponView->SetActive(false);
}

void UISettingPopup::OnClickClose() {
  PlayButton();
  gameObject().SetActive(false);
}

}  // namespace vanguard
