/*
 * Builds the low-power panel and runs it from being shown to being hidden. Showing its root runs
 * OnEnable, which subscribes to the earnings events, restarts the session counts from zero, starts
 * the stage line and hands drawing to the panel's own camera. Hiding it by any route runs
 * OnDisable, which undoes the subscriptions, the routine, the cameras and the frame rate, so the
 * closing handlers need only deactivate the object. Between the two, each event adds to a count
 * and redraws its label.
 */
#include "screens/play/ui_low.h"

#include <string>

#include "battle/stage_master.h"
#include "definitions/common_logic.h"
#include "definitions/enums.h"
#include "definitions/stage_boss_reward.h"
#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/text_format.h"
#include "engine/time.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "presentation/theme.h"
#include "progress/user_data.h"
#include "screens/common/escape_action.h"
#include "screens/common/screen_layout.h"
#include "screens/common/screen_names.h"
#include "screens/common/screen_openers.h"
#include "screens/play/ui_buff_button.h"
#include "screens/play/ui_buff_buttons.h"
#include "screens/play/ui_main.h"

namespace vanguard {
namespace {

// Above the main screen and its popups.
constexpr int32_t lowCanvasOrder = 50;

// Lays out a row of two 300-wide halves, centred at -150 and 150 so that together they fill the
// 600 width. The caption is set once here; only the right-hand label is returned, for the caller
// to rewrite as the amount changes.
Text& CreateAmountLine(GameObject& parent, std::string name, float y, std::string caption) {
  GameObject& line =
      ScreenLayout::CreateElement(std::move(name), parent, {0.0f, y}, {600.0f, 70.0f});
  GameObject& captionObject =
      ScreenLayout::CreateElement("Caption", line, {-150.0f, 0.0f}, {300.0f, 70.0f});
  ScreenLayout::AddLabel(captionObject, 34, kTheme.text.lineCaption, TextAnchor::MiddleLeft)
      .SetText(std::move(caption));
  GameObject& amount = ScreenLayout::CreateElement("Amount", line, {150.0f, 0.0f}, {300.0f, 70.0f});
  return ScreenLayout::AddLabel(amount, 34, kTheme.text.normal, TextAnchor::MiddleRight);
}

std::string Amount(int32_t value) {
  return TextFormat::Format("{0:n0}", {static_cast<int64_t>(value)});
}

}  // namespace

UILow& UILow::Create(GameObject& parent, Camera* gameCamera, Camera* uiCamera, UIMain* uiMain) {
  GameObject& root = ScreenLayout::CreateStretched("UILow", parent);
  // Hidden before its component comes, so that showing it is what first runs OnEnable.
  root.SetActive(false);
  ScreenLayout::AddPanel(root, kTheme.surface.blackout, true);
  UILow& panel = root.AddComponent<UILow>();
  panel.uiMain = uiMain;
  // Opening by name merely activates the root; everything else about the opening happens in
  // OnEnable.
  panel.opener_ = ScreenOpeners::Register(std::string(ScreenNames::lowScreen),
                                          [&root] { root.SetActive(true); });
  panel.gameCamera = gameCamera;
  panel.uiCamera = uiCamera;

  GameObject& cameraObject = GameObject::Create("LowCamera");
  panel.lowCamera = &cameraObject.AddComponent<Camera>();
  // Kept off while the panel is hidden, so that it does not draw alongside the game camera.
  // OnEnable switches it on.
  panel.lowCamera->SetEnabled(false);

  GameObject& stage = ScreenLayout::CreateElement("Stage", root, {0.0f, 420.0f}, {700.0f, 100.0f});
  panel.textCurrentStage =
      &ScreenLayout::AddLabel(stage, 48, kTheme.text.normal, TextAnchor::MiddleLeft);
  panel.textGold =
      &CreateAmountLine(root, "Gold", 220.0f, CommonLogic::GetCostString(CostType::Gold));
  panel.textNCoupon =
      &CreateAmountLine(root, "NCoupon", 130.0f, CommonLogic::GetCostString(CostType::NCoupon));
  panel.textPCoupon =
      &CreateAmountLine(root, "PCoupon", 40.0f, CommonLogic::GetCostString(CostType::PCoupon));
  panel.textTreasure = &CreateAmountLine(root, "Treasure", -50.0f, Localize("ui.treasure"));

  panel.buffs = &UIBuffButtons::Create(root, {0.0f, -280.0f}, false);
  // The row and its three buttons must exist by now, as they are dereferenced unchecked. The
  // fields copied below point at the row's own widgets, so a change made through either is the
  // same change.
  const UIBuffButton& gameSpeed = *panel.buffs->gameSpeed;
  const UIBuffButton& autoBoss = *panel.buffs->autoBoss;
  const UIBuffButton& power = *panel.buffs->power;
  panel.textGameSpeedTime = gameSpeed.textTime;
  panel.objectGameSpeedTime = gameSpeed.objectTime;
  panel.imageGameSpeedEnabled = gameSpeed.imageEnabled;
  panel.textAutoBossTime = autoBoss.textTime;
  panel.objectAutoBossTime = autoBoss.objectTime;
  panel.imageAutoBossEnabled = autoBoss.imageEnabled;
  panel.textPowerTime = power.textTime;
  panel.objectPowerTime = power.objectTime;
  panel.imagePowerEnabled = power.imageEnabled;

  GameObject& close = ScreenLayout::CreateElement("Close", root, {0.0f, -520.0f}, {240.0f, 88.0f});
  Image& closeBackground = ScreenLayout::AddPanel(close, kTheme.button.neutral, true);
  Button& closeButton = close.AddComponent<Button>();
  closeButton.SetTargetGraphic(&closeBackground);
  GameObject& caption = ScreenLayout::CreateStretched("Text", close);
  ScreenLayout::AddLabel(caption, 32, kTheme.text.normal).SetText("X");
  panel.closeClicked_ = closeButton.onClick.Subscribe([&panel] { panel.OnClickClose(); });

  return panel;
}

void UILow::OnClickClose() {
  gameObject().SetActive(false);
}

bool UILow::BackButtonClicked() {
  gameObject().SetActive(false);
  return true;
}

// The value is a change, not a new total: 300 followed by 200 shows 500. Passing 0 just redraws
// the count, which OnEnable relies on. The two coupon handlers work the same way.
void UILow::GoldChanged(int32_t value) {
  goldCount += value;
  textGold->SetText(Amount(goldCount));
}

void UILow::NCouponChanged(int32_t value) {
  nCouponCount += value;
  textNCoupon->SetText(Amount(nCouponCount));
}

void UILow::PCouponChanged(int32_t value) {
  pCouponCount += value;
  textPCoupon->SetText(Amount(pCouponCount));
}

// Takes no amount, unlike the currency handlers: the reward subscription raises the count before
// calling this.
void UILow::TreasureChanged() {
  textTreasure->SetText(Amount(treasureCount));
}

void UILow::InitializeBuffs() {
  buffs->InitializeBuffs();
}

void UILow::UpdateGameSpeedBuff() {
  buffs->UpdateGameSpeedBuff();
}

void UILow::UpdateAutoBossBuff() {
  buffs->UpdateAutoBossBuff();
}

void UILow::UpdatePowerBuff() {
  buffs->UpdatePowerBuff();
}

void UILow::OnClickGameSpeedBuff() {
  buffs->OnClickGameSpeedBuff();
}

void UILow::OnClickAutoBossBuff() {
  buffs->OnClickAutoBossBuff();
}

void UILow::OnClickPowerBuff() {
  buffs->OnClickPowerBuff();
}

void UILow::OnEnable() {
  whileShown_.Add(UserData::GoldChanged.Subscribe([this](int32_t value) { GoldChanged(value); }));
  whileShown_.Add(
      UserData::NCouponChanged.Subscribe([this](int32_t value) { NCouponChanged(value); }));
  whileShown_.Add(
      UserData::PCouponChanged.Subscribe([this](int32_t value) { PCouponChanged(value); }));
  // Counts treasure rewards one by one, whatever else the reward holds; other reward types leave
  // the count alone.
  whileShown_.Add(StageMaster::NewBossRewarded.Subscribe([this](const StageBossReward& reward) {
    if (reward.type != RewardType::Treasure) return;
    ++treasureCount;
    TreasureChanged();
  }));
  // OnDisable removes this by an equal pair of object and method, so the two places must name the
  // same ones.
  EscapeAction::Instance().AddEscapeAction({this, &UILow::BackButtonClicked});

  // The counts are cleared before the handlers run, because those add to what is there: with 1200
  // left from the last opening, GoldChanged(0) would show 1200 again.
  goldCount = 0;
  nCouponCount = 0;
  pCouponCount = 0;
  treasureCount = 0;
  GoldChanged(0);
  NCouponChanged(0);
  PCouponChanged(0);
  TreasureChanged();

  InitializeBuffs();

  // Any earlier loop is stopped first, as two of them would write the same label out of step.
  StopRoutine(stageRoutine_);
  stageRoutine_ = StartRoutine(UpdateStageRoutine());

  SetCameraEnabled(lowCamera, true);
  SetCameraEnabled(uiCamera, false);
  SetCameraEnabled(gameCamera, false);
  Time::SetTargetFrameRate(lowFrameRate);
}

// Gives back what OnEnable took. The frame rate returns to the fixed normal value, not to whatever
// was set before the panel opened.
void UILow::OnDisable() {
  whileShown_.Clear();
  if (EscapeAction::HasInstance()) {
    EscapeAction::Instance().RemoveEscapeAction({this, &UILow::BackButtonClicked});
  }
  StopRoutine(stageRoutine_);

  SetCameraEnabled(gameCamera, true);
  SetCameraEnabled(uiCamera, true);
  SetCameraEnabled(lowCamera, false);
  Time::SetTargetFrameRate(normalFrameRate);

  if (uiMain != nullptr) uiMain->InitializeBuffs();
}

// Has no end of its own, so it runs until StopRoutine is called on its handle.
Routine UILow::UpdateStageRoutine() {
  static constexpr const char* ellipses[] = {".", "..", "..."};
  // The step runs 0, 1, 2 and back to 0, giving one, two, then three dots and staying inside the
  // array of three.
  for (int step = 0;; step = (step + 1) % 3) {
    // Read afresh on each pass, so a stage reached while the panel is open shows up at the next
    // tick. Without a stage controller the line shows stage 0.
    const int32_t stage =
        StageMaster::instance != nullptr ? StageMaster::instance->GetCurrentStage() : 0;
    textCurrentStage->SetText(TextFormat::Format(Localize("ui.low.stage"), {int64_t{stage}}) +
                              ellipses[step]);
    co_await WaitForSeconds(stageLineSeconds);
  }
}

// A null camera is skipped: the main screen passes none for the interface, and the same switching
// code still has to work.
void UILow::SetCameraEnabled(Camera* camera, bool value) {
  if (camera != nullptr) camera->SetEnabled(value);
}

}  // namespace vanguard
