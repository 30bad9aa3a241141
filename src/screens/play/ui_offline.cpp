/*
 * Pays the player for time spent away and shows the result in a popup. CheckOfflineReward turns
 * the seconds since the last playing time into stages, capped by a share of the last cleared
 * stage, and hands stages and gold to Show. Show stores them, fills the widgets and makes the
 * popup visible. Gold, the new stage and its boss rewards are granted in OnClickCloseButton, which
 * the back action also runs. Create must have set the widgets before a check can show anything.
 */
#include "screens/play/ui_offline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "battle/stage_master.h"
#include "definitions/enums.h"
#include "definitions/stage_data.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/text_format.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "presentation/sound_master.h"
#include "presentation/sprite_master.h"
#include "presentation/theme.h"
#include "progress/passive_master.h"
#include "progress/server_time.h"
#include "progress/user_data.h"
#include "screens/common/escape_action.h"
#include "screens/common/screen_layout.h"

namespace vanguard {
namespace {

constexpr Vector2 offlineBoxSize{640.0f, 720.0f};
constexpr Vector2 barSize{520.0f, 36.0f};
// Gold sums of a long absence with a high stage leave 32 bits; the player gets the most
// a balance can hold rather than a wrapped, negative amount.
int32_t Saturated(int64_t value) {
  // The clamp works on 64 bits before the narrowing: 3,000,000,000 becomes 2,147,483,647, and a
  // negative sum becomes 0.
  return static_cast<int32_t>(std::clamp<int64_t>(value, 0, std::numeric_limits<int32_t>::max()));
}

Text& Label(std::string name, GameObject& box, Vector2 position, Vector2 size, int32_t fontSize,
            Color color = kTheme.text.normal) {
  GameObject& element = ScreenLayout::CreateElement(std::move(name), box, position, size);
  return ScreenLayout::AddLabel(element, fontSize, color);
}

// The Filled type with a horizontal method lets Show cut the bar to a share of its width through
// SetFillAmount.
Image& FilledBar(std::string name, GameObject& parent, Color color) {
  GameObject& element = ScreenLayout::CreateStretched(std::move(name), parent);
  Image& image = ScreenLayout::AddPanel(element, color, false);
  image.SetType(ImageType::Filled);
  image.SetFillMethod(FillMethod::Horizontal);
  return image;
}

Slider& ProgressBar(std::string name, GameObject& bar, Color color) {
  GameObject& element = ScreenLayout::CreateStretched(std::move(name), bar);
  Image& fill = FilledBar("Fill", element, color);
  Slider& slider = element.AddComponent<Slider>();
  // The slider displays a share between 0 and 1 and takes no input; Show sets its value without
  // notifying listeners.
  slider.SetInteractable(false);
  slider.SetFillImage(&fill);
  slider.SetMinValue(0.0f);
  slider.SetMaxValue(1.0f);
  slider.SetValueWithoutNotify(0.0f);
  return slider;
}

}  // namespace

UIOffline& UIOffline::Create(GameObject& parent) {
  GameObject& root = ScreenLayout::CreateStretched("UIOffline", parent);
  ScreenLayout::AddPanel(root, kTheme.surface.shade, true);
  UIOffline& popup = root.AddComponent<UIOffline>();

  GameObject& box = ScreenLayout::CreateElement("Box", root, {0.0f, 0.0f}, offlineBoxSize);
  ScreenLayout::AddPanel(box, kTheme.surface.box, true);
  popup.textAway = &Label("TextAway", box, {0.0f, 300.0f}, {580.0f, 50.0f}, 30, kTheme.text.title);
  popup.textDesc = &Label("TextDesc", box, {0.0f, 210.0f}, {580.0f, 90.0f}, 28);

  // The bar: the limit share of the highest stage behind, then the old and the new stage.
  GameObject& bar = ScreenLayout::CreateElement("Bar", box, {0.0f, 90.0f}, barSize);
  ScreenLayout::AddPanel(bar, kTheme.bar.track, false);
  popup.imageSlider = &FilledBar("ImageSlider", bar, kTheme.bar.offlineLimit);
  popup.slider = &ProgressBar("Slider", bar, kTheme.bar.offlineNow);
  // Created after the new-stage bar so that it lies on top: going from stage 40 to 60 out of 100,
  // it covers the first 0.4 and leaves the stretch up to 0.6 visible as the gain.
  popup.sliderBefore = &ProgressBar("SliderBefore", bar, kTheme.bar.offlineBefore);
  popup.textLimitStage = &Label("TextLimitStage", box, {0.0f, 40.0f}, {560.0f, 44.0f}, 26);

  popup.textStartStage = &Label("TextStartStage", box, {-150.0f, -40.0f}, {260.0f, 56.0f}, 32);
  Label("Arrow", box, {0.0f, -40.0f}, {40.0f, 56.0f}, 32).SetText(">");
  popup.textCurrentStage =
      &Label("TextCurrentStage", box, {150.0f, -40.0f}, {260.0f, 56.0f}, 32, kTheme.text.reached);

  GameObject& reward = ScreenLayout::CreateElement("Reward", box, {0.0f, -140.0f}, {360.0f, 70.0f});
  ScreenLayout::AddPanel(reward, kTheme.bar.track, false);
  GameObject& gold =
      ScreenLayout::CreateElement("ImageGold", reward, {-140.0f, 0.0f}, {56.0f, 56.0f});
  Image& goldIcon = gold.AddComponent<Image>();
  goldIcon.SetRaycastTarget(false);
  if (SpriteMaster::instance != nullptr)
    SpriteMaster::instance->SetImageSprite(goldIcon, CostType::Gold, 56.0f);
  popup.textReward =
      &Label("TextReward", reward, {30.0f, 0.0f}, {280.0f, 60.0f}, 34, kTheme.text.title);

  GameObject& close =
      ScreenLayout::CreateElement("ButtonClose", box, {0.0f, -270.0f}, {280.0f, 90.0f});
  Image& closeBackground = ScreenLayout::AddPanel(close, kTheme.button.primary, true);
  Button& button = close.AddComponent<Button>();
  button.SetTargetGraphic(&closeBackground);
  GameObject& caption = ScreenLayout::CreateStretched("Text", close);
  ScreenLayout::AddLabel(caption, 34, kTheme.text.normal).SetText(Localize("ui.okay"));
  // The handler holds the popup by reference, so it must not outlive it; the subscription is
  // therefore kept in the popup itself.
  popup.closeClicked_ = button.onClick.Subscribe([&popup] { popup.OnClickCloseButton(); });

  root.SetActive(false);
  return popup;
}

// Decides whether an absence earns anything and works out how much. It changes neither the balance
// nor the saved playing time; both wait for the close.
void UIOffline::CheckOfflineReward() {
  UserData& user = UserData::Instance();
  const int32_t cleared = user.LastClearedStage();
  if (cleared < minimumClearedStage) return;
  const double away = (ServerTime::Current().Time() - user.LastPlayingTime()).TotalSeconds();
  // An absence of exactly the threshold does not count, nor does a negative one from a clock that
  // went back.
  if (!(away > autoLowEnableSeconds)) return;
  StageMaster* stage = StageMaster::instance;
  if (stage == nullptr) return;

  const float bonus = PassiveMaster::instance != nullptr
                          ? PassiveMaster::instance->GetBuffValue(PassiveType::OfflineLimit)
                          : 0.0f;
  const float rate = UserData::offlineLimitStageRate + bonus;
  // The fraction is dropped: a rate of 0.8 with 101 cleared stages gives 80. The minimum of 1
  // keeps the upper bound of the clamp below from falling under its lower bound.
  const int32_t limitStage =
      std::max(1, static_cast<int32_t>(std::trunc(rate * static_cast<float>(cleared))));
  // The away time is bounded by the clock's range, far inside 64 bits of seconds.
  const int64_t gained = static_cast<int64_t>(away / UserData::offlineStageSeconds);
  // Starting at 50 with 40 stages gained and a limit of 80 gives stage 80 and a progress of 30.
  // Starting at 95 also gives 80, so the progress is -15 and the stay branch applies.
  const int32_t startStage = user.LastPlayingStage();
  const int32_t newStage =
      static_cast<int32_t>(std::clamp<int64_t>(startStage + gained, 1, limitStage));

  // The early returns all lie above, so the clock is stopped only when the popup follows; closing
  // it starts the clock again.
  if (stopLastPlayingClock) stopLastPlayingClock();
  if (closeLowerPanel) closeLowerPanel();

  const int32_t progress = newStage - startStage;
  if (progress >= 1) {
    // Battle halts only in this branch, because here the close will start another stage.
    stage->StopStage();
    int64_t gold = 0;
    // The stage reached is not paid: going from 10 to 12 sums stages 10 and 11, each with its own
    // monster count and kill gold.
    for (int32_t s = startStage; s < newStage; ++s) {
      const StageData& band = stage->GetCurrentData(s);
      gold += static_cast<int64_t>(band.normalMonsterCount) * band.GetKillGold(s);
    }
    Show(startStage, cleared, rate, limitStage, progress, newStage, Saturated(gold), away);
  } else {
    // At or past the limit already: the party stays where it is and is paid for staying.
    const StageData& band = stage->GetCurrentData(newStage);
    // Adding one pays at least one stage's gold even when no full stage was gained, and the
    // maximum bounds a long stay.
    const int64_t stayed = std::min<int64_t>(gained + 1, maximumStayRewardStages);
    const int64_t gold =
        static_cast<int64_t>(band.GetKillGold(newStage)) * stayed * band.normalMonsterCount;
    // Passing the same stage as before and current tells the close to move nothing.
    Show(newStage, cleared, rate, limitStage, progress, newStage, Saturated(gold), away);
  }
}

// Keeps what the close will apply and fills the widgets. A negative progressStage recovers the
// party's real stage: 80 - (-15) is 95.
void UIOffline::Show(int32_t before, int32_t lastClearedStage, float value, int32_t /*limitStage*/,
                     int32_t progressStage, int32_t current, int32_t gold, double awaySeconds) {
  beforeStage = before;
  currentStage = current;
  rewardGold = gold;
  // Past the limit the stages to apply are the limit twice, so that closing moves nothing;
  // shown as they are, the party would seem to have lost stages while it stays where it is.
  const int32_t partyStage = current - progressStage;
  const int32_t partyStageAfter = before != current ? current : partyStage;
  const std::string stageFormat = Localize("ui.offlinereward.stage");
  textStartStage->SetText(TextFormat::Format(stageFormat, {int64_t{partyStage}}));
  textCurrentStage->SetText(TextFormat::Format(stageFormat, {int64_t{partyStageAfter}}));
  // Whole minutes are split for the text: 7500 seconds are 125 minutes, shown as 2 and 5.
  const int64_t awayMinutes = static_cast<int64_t>(std::max(0.0, awaySeconds) / 60.0);
  textAway->SetText(
      TextFormat::Format(Localize("ui.offlinereward.away"), {awayMinutes / 60, awayMinutes % 60}));
  textDesc->SetText(TextFormat::Format(Localize("ui.offlinereward.desc2"),
                                       {static_cast<int64_t>(std::trunc(value * 100.0f))}));
  textLimitStage->SetText(
      TextFormat::Format(Localize("ui.offlinereward.my"), {int64_t{lastClearedStage}}));
  textReward->SetText(std::to_string(rewardGold));
  // At least 1, so the shares below never divide by zero.
  const float highest = static_cast<float>(std::max(1, lastClearedStage));
  slider->SetValueWithoutNotify(static_cast<float>(partyStageAfter) / highest);
  sliderBefore->SetValueWithoutNotify(static_cast<float>(partyStage) / highest);
  imageSlider->SetFillAmount(value);
  gameObject().SetActive(true);
}

void UIOffline::OnClickCloseButton() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  UserData& user = UserData::Instance();
  // The absence ends here, so the next check counts from the close; the stamp is set before the
  // clock runs again.
  user.SetLastPlayingTime(ServerTime::Current().Time());
  if (startLastPlayingClock) startLastPlayingClock();
  user.AddCost(CostType::Gold, rewardGold);
  if (beforeStage != currentStage && StageMaster::instance != nullptr) {
    StageMaster& stage = *StageMaster::instance;
    stage.StartStage(currentStage);
    // One boss reward for each stage passed, over the same range as the gold: from 10 to 12 these
    // are 10 and 11, while the party starts at 12.
    for (int32_t s = beforeStage; s < currentStage; ++s) stage.AddBossReward(s);
  }
  gameObject().SetActive(false);
}

// Going back counts as pressing the button, so the reward is paid this way too.
bool UIOffline::BackButtonClicked() {
  OnClickCloseButton();
  return true;
}

void UIOffline::OnEnable() {
  SoundMaster::Instance().PlaySFX(SoundType::popup, 1.0f);
  // Registered while the popup is enabled; OnDisable removes the same pair of object and method.
  EscapeAction::Instance().AddEscapeAction({this, &UIOffline::BackButtonClicked});
}

void UIOffline::OnDisable() {
  if (EscapeAction::HasInstance())
    EscapeAction::Instance().RemoveEscapeAction({this, &UIOffline::BackButtonClicked});
}

}  // namespace vanguard
