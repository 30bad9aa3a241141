/*
 * Builds one canvas with five hidden banners and plays short texts through them. Normal and colour
 * notices start at once, cutting off whatever their own banner was showing, while ticker lines
 * wait in a queue that Update empties one at a time. Each show method clears its banner's running
 * tweens, resets the starting state and then plays a sequence whose last callback hides the banner
 * again. The component registers itself as presenter when constructed, remembering what it
 * displaced, and hands those places back when it goes.
 */
#include "screens/common/ui_toast_message.h"

#include <utility>

#include "engine/device_clock.h"
#include "engine/game_object.h"
#include "engine/platform.h"
#include "engine/rect_transform.h"
#include "engine/sequence.h"
#include "engine/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"
#include "presentation/theme.h"
#include "screens/common/screen_layout.h"

namespace vanguard {
namespace {

// Above every screen and popup, below the busy indicator.
constexpr int32_t toastSortingOrder = 900;

struct Banner {
  GameObject* object;
  Text* text;
};

// A banner that lets touches through to the screen beneath: a toast is never in the way.
Banner CreateBanner(GameObject& canvas, std::string name, Vector2 position, Vector2 size,
                    Color background, int32_t fontSize) {
  GameObject& object = ScreenLayout::CreateElement(std::move(name), canvas, position, size);
  ScreenLayout::AddPanel(object, background, false);
  GameObject& label = ScreenLayout::CreateStretched("Text", object);
  Text& text = ScreenLayout::AddLabel(label, fontSize, kTheme.text.normal);
  object.SetActive(false);
  return {&object, &text};
}

}  // namespace

UIToastMessage& UIToastMessage::Create() {
  Canvas& canvas = ScreenLayout::CreateCanvas("UIToastMessage", toastSortingOrder);
  GameObject& root = canvas.gameObject();
  // Adding the component runs its constructor, so it is already `instance` and registered with
  // both services here. The banner pointers are filled in below, and the show methods need them.
  UIToastMessage& toast = root.AddComponent<UIToastMessage>();

  const Banner normal =
      CreateBanner(root, "Normal", {0.0f, normalStartY}, {620.0f, 84.0f}, kTheme.toast.normal, 30);
  toast.objectNormal = normal.object;
  toast.textNormal = normal.text;
  // ShowNormal fades this group rather than the panel, so background and text go out together.
  toast.canvasGroupNormal = &normal.object->AddComponent<CanvasGroup>();
  toast.canvasGroupNormal->SetBlocksRaycasts(false);

  const Vector2 colorSize{750.0f, 96.0f};
  // The rows lie 120 apart (160, 40, -80) and each banner is 96 high, which leaves a gap of 24
  // when several colours show at once.
  const Banner red =
      CreateBanner(root, "Red", {colorOffscreenX, 160.0f}, colorSize, kTheme.toast.red, 40);
  const Banner yellow =
      CreateBanner(root, "Yellow", {colorOffscreenX, 40.0f}, colorSize, kTheme.toast.yellow, 40);
  const Banner purple =
      CreateBanner(root, "Purple", {colorOffscreenX, -80.0f}, colorSize, kTheme.toast.purple, 40);
  toast.objectRed = red.object;
  toast.textRed = red.text;
  toast.objectYellow = yellow.object;
  toast.textYellow = yellow.text;
  toast.objectPurple = purple.object;
  toast.textPurple = purple.text;

  // The ticker runs along the top, under the safe area's usual notch.
  const Banner drop =
      CreateBanner(root, "Drop", {0.0f, 560.0f}, {750.0f, 56.0f}, kTheme.surface.shade, 28);
  toast.objectDrop = drop.object;
  toast.textDrop = drop.text;
  // The label slides in from the right, so it is its own element of the banner's width.
  RectTransform& dropText = *drop.text->gameObject().rectTransform();
  // With both anchors at the centre, the size is a plain 750 x 56 and the anchored position an
  // offset from the banner's middle. ShowDrop relies on that: x = 5000 is far to the right, x = 0
  // is centred.
  dropText.SetAnchorMin({0.5f, 0.5f});
  dropText.SetAnchorMax({0.5f, 0.5f});
  dropText.SetSizeDelta({750.0f, 56.0f});
  return toast;
}

// The quiet time counts from construction on the device's UTC clock, the same clock
// AddShowDropList compares against.
UIToastMessage::UIToastMessage()
    : dropEnableTime(Platform::Clock().UtcNow().AddSeconds(dropQuietSeconds)) {
  // A scene replacing another one's toasts inherits what that one had replaced, so the
  // chain never leads back to a toast service that is gone.
  previousPresenter_ = instance != nullptr ? instance->previousPresenter_ : Toasts::Registered();
  previousBattlePresenter_ =
      instance != nullptr ? instance->previousBattlePresenter_ : BattleToasts::Registered();
  // Has to follow the two reads above: set earlier, `instance` would be this object, and it would
  // inherit its own still empty predecessors.
  instance = this;
  Toasts::Register(this);
  BattleToasts::Register(this);
}

// OnDestroy has usually done this already. A second run changes nothing, because Forget touches
// only places that still hold this object.
UIToastMessage::~UIToastMessage() {
  Forget();
}

void UIToastMessage::OnDestroy() {
  Forget();
}

// Each place is given up only if this toast still holds it. If a newer toast B has replaced A, A's
// end leaves B registered, and B's end brings back what was there before A.
void UIToastMessage::Forget() {
  if (instance == this) instance = nullptr;
  if (Toasts::Registered() == this) Toasts::Register(previousPresenter_);
  if (BattleToasts::Registered() == this) BattleToasts::Register(previousBattlePresenter_);
}

void UIToastMessage::ShowNormal(std::string_view message) {
  textNormal->SetText(std::string(message));
  // A sequence left running from the last notice would go on moving the banner and then hide it in
  // the middle of the new one.
  Tween::KillTweensOf(*objectNormal);
  Tween::KillTweensOf(canvasGroupNormal->gameObject());

  // A notice that ran to its end left the group at alpha 0, so without this the next one would be
  // invisible.
  canvasGroupNormal->SetAlpha(1.0f);
  objectNormal->SetActive(true);
  RectTransform& rect = *objectNormal->rectTransform();
  rect.SetAnchoredPosition({0.0f, normalStartY});
  objectNormal->transform().SetLocalScale(Vector3::zero());

  GameObject* banner = objectNormal;
  // Pops up in 0.2 s, rises from y 300 to 400 in 1 s and fades in 0.2 s, so a notice lasts 1.4 s
  // in all.
  Sequence::Create(banner)
      .Append(Tween::Scale(*banner, 1.0f, normalPopSeconds).SetEase(Ease::OutFlash))
      .Append(Tween::AnchorMove(rect, {0.0f, normalEndY}, normalRiseSeconds))
      .Append(canvasGroupNormal->Fade(0.0f, normalFadeSeconds))
      .AppendCallback([banner] { banner->SetActive(false); });
}

void UIToastMessage::ShowColor(ColorType type, std::string message,
                               std::function<void()> taskDone) {
  GameObject* banner = objectPurple;
  Text* label = textPurple;
  if (type == ColorType::Yellow) {
    banner = objectYellow;
    label = textYellow;
  } else if (type == ColorType::Red) {
    banner = objectRed;
    label = textRed;
  }

  label->SetText(std::move(message));
  // Completing lets an announcement that is cut off still hand over to whoever waits on it.
  Tween::KillTweensOf(*banner, true);

  RectTransform& rect = *banner->rectTransform();
  // Only x is reset; y is kept, so each colour stays in its own row.
  rect.SetAnchoredPosition({colorOffscreenX, rect.anchoredPosition().y});
  // Must come after the kill: completing the old sequence runs its callback, which switches this
  // same banner off.
  banner->SetActive(true);
  // Three steps of 0.5 s: in from x 3000 to 1, a barely visible drift to -1 that serves as the
  // reading pause, then out to -3000.
  Sequence::Create(banner)
      .Append(Tween::AnchorMoveX(rect, colorDriftX, colorStepSeconds).SetEase(Ease::OutCirc))
      .Append(Tween::AnchorMoveX(rect, -colorDriftX, colorStepSeconds))
      .Append(Tween::AnchorMoveX(rect, -colorOffscreenX, colorStepSeconds).SetEase(Ease::OutCirc))
      .AppendCallback([banner, taskDone = std::move(taskDone)] {
        // Hidden before the callback runs, so that a `taskDone` which shows the same colour again
        // does not have its banner switched off afterwards.
        banner->SetActive(false);
        if (taskDone) taskDone();
      });
}

// Battle announcements use two banners only: every value other than Red goes to the yellow one,
// and nothing waits on the end.
void UIToastMessage::ShowColor(BattleToasts::ColorType type, std::string_view message) {
  ShowColor(type == BattleToasts::ColorType::Red ? ColorType::Red : ColorType::Yellow,
            std::string(message));
}

void UIToastMessage::AddShowDropList(std::string message) {
  if (Platform::Clock().UtcNow() <= dropEnableTime) return;
  // The line on screen has already left the queue, so ten more can wait behind it.
  if (dropMessages.size() >= dropQueueLimit) return;
  dropMessages.push_back(std::move(message));
}

// Starts at most one line per frame, and none while one is running. ShowDrop raises
// `isDropMessaging` and the end of its sequence lowers it, which lets the next line in.
void UIToastMessage::Update() {
  if (dropMessages.empty() || isDropMessaging) return;
  std::string next = std::move(dropMessages.front());
  dropMessages.pop_front();
  ShowDrop(std::move(next));
}

void UIToastMessage::ShowDrop(std::string message) {
  // Only the pump calls this, one line at a time; a stray call restarts the ticker
  // rather than running two slides over each other.
  Tween::KillTweensOf(*objectDrop);
  isDropMessaging = true;
  objectDrop->SetActive(true);
  textDrop->SetText(std::move(message));
  RectTransform& rect = *textDrop->gameObject().rectTransform();
  rect.SetAnchoredPosition({dropStartX, rect.anchoredPosition().y});
  // The first step slides the label from 5000 to 0 in one second. The second goes from 0 to 0 and
  // so only holds it for another second, making two seconds per line.
  Sequence::Create(objectDrop)
      .Append(Tween::AnchorMoveX(rect, 0.0f, dropStepSeconds).SetEase(Ease::Linear))
      .Append(Tween::AnchorMoveX(rect, 0.0f, dropStepSeconds).SetEase(Ease::Linear))
      .AppendCallback([this] {
        objectDrop->SetActive(false);
        isDropMessaging = false;
      });
}

}  // namespace vanguard
