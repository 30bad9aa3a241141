/*
 * Builds one alert box that is used again and again: Show fills in the texts, captions and
 * callbacks and makes it visible, and a click hides it and runs the matching callback. Both
 * buttons end in Answer, which clears the two stored callbacks before running the chosen one, so
 * an answer runs at most once for each Show. A static pointer keeps track of the popup created
 * last, for screens that did not create one themselves.
 */
#include "screens/common/ui_alert_popup.h"

#include <utility>

#include "definitions/enums.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/rect_transform.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "presentation/sound_master.h"
#include "presentation/theme.h"
#include "screens/common/screen_layout.h"

namespace vanguard {
namespace {

constexpr Vector2 boxSize{600.0f, 440.0f};
constexpr Vector2 buttonSize{240.0f, 88.0f};
constexpr float buttonY = -150.0f;
// Half the distance between the two button centres: at 240 wide, each button spans 15 to 255 from
// the middle, leaving a gap of 30 and staying inside the box's half width of 300.
constexpr float twoButtonX = 135.0f;

struct AlertButton {
  GameObject* object;
  Text* caption;
  Button* button;
};

AlertButton CreateButton(GameObject& box, std::string name, float x, Color color) {
  GameObject& object = ScreenLayout::CreateElement(std::move(name), box, {x, buttonY}, buttonSize);
  Image& background = ScreenLayout::AddPanel(object, color, true);
  Button& button = object.AddComponent<Button>();
  button.SetTargetGraphic(&background);
  GameObject& label = ScreenLayout::CreateStretched("Text", object);
  Text& caption = ScreenLayout::AddLabel(label, 32, kTheme.text.normal);
  return {&object, &caption, &button};
}

}  // namespace

UIAlertPopup& UIAlertPopup::Create(GameObject& parent) {
  GameObject& root = ScreenLayout::CreateStretched("UIAlertPopup", parent);
  // The shade takes every tap around the box: the alert is modal.
  ScreenLayout::AddPanel(root, kTheme.surface.shade, true);
  UIAlertPopup& popup = root.AddComponent<UIAlertPopup>();

  GameObject& box = ScreenLayout::CreateElement("Box", root, {0.0f, 0.0f}, boxSize);
  ScreenLayout::AddPanel(box, kTheme.surface.box, true);
  GameObject& title = ScreenLayout::CreateElement("Title", box, {0.0f, 165.0f}, {540.0f, 100.0f});
  popup.textTitle = &ScreenLayout::AddLabel(title, 40, kTheme.text.title);
  GameObject& message =
      ScreenLayout::CreateElement("Message", box, {0.0f, 15.0f}, {540.0f, 170.0f});
  popup.textMessage = &ScreenLayout::AddLabel(message, 30, kTheme.text.normal);

  const AlertButton okay = CreateButton(box, "Okay", twoButtonX, kTheme.button.primary);
  const AlertButton cancel = CreateButton(box, "Cancel", -twoButtonX, kTheme.button.neutral);
  popup.objectOkay = okay.object;
  popup.textOkay = okay.caption;
  popup.objectCancel = cancel.object;
  popup.textCancel = cancel.caption;
  // The lambdas refer to the component itself, not to a local of Create, and the subscriptions are
  // its members, so the handlers are dropped together with the popup they call.
  popup.okayClicked_ = okay.button->onClick.Subscribe([&popup] { popup.OnClickOkayButton(); });
  popup.cancelClicked_ =
      cancel.button->onClick.Subscribe([&popup] { popup.OnClickCancelButton(); });

  root.SetActive(false);
  current_ = &popup;
  return popup;
}

UIAlertPopup::~UIAlertPopup() {
  // Cleared only by the popup it points to: when a newer one was created before this one goes, the
  // newer one stays current.
  if (current_ == this) current_ = nullptr;
}

void UIAlertPopup::Show(std::string title, std::string message, bool useTwoButton,
                        std::function<void()> okayCallback, std::function<void()> cancelCallback,
                        std::string okayKey, std::string cancelKey) {
  // Both callbacks are replaced on every call, even by empty ones, so a Show over an unanswered
  // alert drops the earlier callbacks without running them.
  okayButton = std::move(okayCallback);
  cancelButton = std::move(cancelCallback);
  textTitle->SetText(std::move(title));
  textMessage->SetText(std::move(message));
  textOkay->SetText(Localize(okayKey.empty() ? "ui.okay" : okayKey));
  textCancel->SetText(Localize(cancelKey.empty() ? "ui.cancel" : cancelKey));

  objectCancel->SetActive(useTwoButton);
  // A lone okay button sits in the middle of the box.
  RectTransform& okayRect = *objectOkay->rectTransform();
  // Set on every call because the box is reused: after a one-button alert the okay button is at 0
  // and has to go back to 135 for the next pair.
  okayRect.SetAnchoredPosition({useTwoButton ? twoButtonX : 0.0f, buttonY});
  gameObject().SetActive(true);
}

void UIAlertPopup::OnClickOkayButton() {
  Answer(true);
}

void UIAlertPopup::OnClickCancelButton() {
  Answer(false);
}

void UIAlertPopup::Answer(bool okay) {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  // Both callbacks are moved out before either runs. An answer that calls Show stores new ones in
  // the members, which must not be emptied afterwards, and the function being run lives on in the
  // local meanwhile. The callback not chosen is released when this method returns.
  std::function<void()> okayCallback = std::exchange(okayButton, {});
  std::function<void()> cancelCallback = std::exchange(cancelButton, {});
  // Hidden before the answer runs, so that an answer which shows the next alert on this
  // same popup is not hidden straight away.
  gameObject().SetActive(false);
  std::function<void()>& answer = okay ? okayCallback : cancelCallback;
  // A button without a callback just closes the alert.
  if (answer) answer();
}

}  // namespace vanguard
