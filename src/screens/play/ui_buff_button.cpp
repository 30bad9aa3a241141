#include "screens/play/ui_buff_button.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "battle/stage_master.h"
#include "definitions/enums.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/text_format.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/world.h"
#include "online/ad_master.h"
#include "presentation/sound_master.h"
#include "presentation/theme.h"
#include "progress/server_time.h"
#include "progress/user_data.h"
#include "screens/common/message_master.h"
#include "screens/common/screen_layout.h"
#include "screens/play/timed_buff.h"

namespace vanguard {
namespace {

constexpr Vector2 buttonSize{120.0f, 120.0f};

DateTime Now() {
  return ServerTime::Current().Time();
}

// Only the stage controller sets the time scale; outside a battle there is none to set.
void RecomputeTimeScale() {
  if (StageMaster::instance != nullptr) StageMaster::instance->UpdateGameSpeed();
}

}  // namespace

UIBuffButton& UIBuffButton::Create(GameObject& parent, const TimedBuff& buff, std::string name,
                                   Vector2 position, const char* icon, std::string caption,
                                   const char* hintKey) {
  GameObject& root = ScreenLayout::CreateElement(std::move(name), parent, position, buttonSize);
  // Held inactive until it is put together: showing it brings it up to date.
  root.SetActive(false);
  Image& background = ScreenLayout::AddPanel(root, kTheme.surface.buffFace, true);
  UIBuffButton& self = root.AddComponent<UIBuffButton>();
  self.buff = &buff;
  self.button = &root.AddComponent<Button>();
  self.button->SetTargetGraphic(&background);

  GameObject& enabled = ScreenLayout::CreateElement("Enabled", root, {0.0f, 0.0f}, buttonSize);
  self.imageEnabled = &ScreenLayout::AddPanel(enabled, kTheme.accent.buffOn, false);
  // What the buff does at a glance, beside the figure of how much.
  ScreenLayout::CreateLabel(root, "Icon", {-36.0f, 34.0f}, {44.0f, 40.0f}, 26).SetText(icon);
  GameObject& label = ScreenLayout::CreateElement("Caption", root, {18.0f, 34.0f}, {72.0f, 40.0f});
  ScreenLayout::AddLabel(label, 22, kTheme.text.normal).SetText(std::move(caption));
  // "x1.3" alone does not say what runs faster: the word for it under the figure.
  ScreenLayout::CreateLabel(root, "Hint", {0.0f, 4.0f}, {116.0f, 26.0f}, 17, kTheme.text.normal)
      .SetText(Localize(hintKey));

  self.objectTime = &ScreenLayout::CreateElement("Time", root, {0.0f, -36.0f}, {110.0f, 40.0f});
  ScreenLayout::AddPanel(*self.objectTime, kTheme.surface.shade, false);
  GameObject& time = ScreenLayout::CreateStretched("Text", *self.objectTime);
  self.textTime = &ScreenLayout::AddLabel(time, 24, kTheme.text.normal);
  self.objectVideo = &ScreenLayout::CreateElement("Video", root, {0.0f, -36.0f}, {110.0f, 40.0f});
  ScreenLayout::AddLabel(*self.objectVideo, 24, kTheme.text.normal).SetText("🎬");
  self.clicked_ = self.button->onClick.Subscribe([&self] { self.OnClick(); });
  root.SetActive(true);
  return self;
}

void UIBuffButton::UpdateBuff() {
  if (buff->HasPass()) {
    StopRoutine(countdown_);
    textTime->SetText(Localize("ui.infinity"));
    objectTime->SetActive(true);
    ShowSwitch(buff->IsEnabled());
  } else if (Now() < buff->EndTime()) {
    objectTime->SetActive(true);
    ShowSwitch(buff->IsEnabled());
    StopRoutine(countdown_);
    ShowTimeLeft();
    // A hidden button counts nothing; it catches up when it is shown again.
    if (isActiveAndEnabled()) countdown_ = StartRoutine(UpdateBuffRoutine());
  } else {
    StopRoutine(countdown_);
    ShowSwitch(false);
    objectTime->SetActive(false);
  }
  objectVideo->SetActive(!objectTime->activeSelf());
  if (buff->drivesTimeScale) RecomputeTimeScale();
}

Routine UIBuffButton::UpdateBuffRoutine() {
  while (ShowTimeLeft()) co_await WaitForSeconds(1.0f);
  UpdateBuff();
}

bool UIBuffButton::ShowTimeLeft() {
  // The end is judged on the exact time left, the same test the update makes, so that a
  // last fraction of a second cannot send the two back and forth.
  const double left = (buff->EndTime() - Now()).TotalSeconds();
  if (left <= 0.0) return false;
  // The countdown is only a picture: where nothing is drawn its text is not worth making.
  if (!gameObject().world().presented()) return true;
  const auto seconds = static_cast<int64_t>(std::floor(left));
  textTime->SetText(TextFormat::Format("{0:0}:{1:00}", {seconds / 60, seconds % 60}));
  return true;
}

void UIBuffButton::OnClick() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  if (buff->CanSwitch(Now())) {
    ShowSwitch(buff->Toggle());
    if (buff->drivesTimeScale) RecomputeTimeScale();
    return;
  }
  MessageMaster::Instance().ShowIndicator();
  ADMaster::Instance().ShowRewardedVideo(
      [alive = std::weak_ptr<UIBuffButton*>(alive_), &buff = *buff](bool success,
                                                                    const std::string&) {
        if (success) {
          buff.Start(Now());
          const std::shared_ptr<UIBuffButton*> self = alive.lock();
          if (self != nullptr && *self != nullptr) {
            (*self)->UpdateBuff();
          } else if (buff.drivesTimeScale) {
            RecomputeTimeScale();
          }
        }
        MessageMaster::Instance().HideIndicator();
      },
      [] { MessageMaster::Instance().HideIndicator(); });
  UserData::Instance().SendAnalyticsLog(buff->analyticsEvent);
}

void UIBuffButton::OnEnable() {
  UpdateBuff();
}

void UIBuffButton::OnDestroy() {
  *alive_ = nullptr;
}

void UIBuffButton::ShowSwitch(bool enabled) {
  imageEnabled->SetEnabled(enabled);
}

}  // namespace vanguard
