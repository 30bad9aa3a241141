/*
 * Lets the player trade the current run for gold and reset points and restart at a chosen stage.
 * Show resets the choice, works out the payout and decides by the daily count between the two
 * reset buttons and a countdown. A change of the dropdown either is refused or becomes
 * optionSeleced and recomputes rewardGold and rewardRP. The reset buttons read these three fields,
 * so they must be kept in step before handing them to Rebirth::ResetStage, at once or doubled
 * after a video.
 */
#include "screens/play/ui_stage_reset.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "battle/rebirth.h"
#include "battle/stage_master.h"
#include "definitions/enums.h"
#include "definitions/stage_data.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/text_format.h"
#include "engine/time_span.h"
#include "engine/ui/button.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "online/ad_master.h"
#include "presentation/sound_master.h"
#include "presentation/theme.h"
#include "progress/passive_master.h"
#include "progress/server_time.h"
#include "progress/toasts.h"
#include "progress/user_data.h"
#include "screens/common/escape_action.h"
#include "screens/common/message_master.h"
#include "screens/common/screen_layout.h"
#include "screens/common/screen_names.h"
#include "screens/common/screen_openers.h"

namespace vanguard {
namespace {

constexpr Vector2 resetBoxSize{640.0f, 760.0f};
constexpr Vector2 resetButtonSize{260.0f, 96.0f};
std::string ResetAmount(int32_t value) {
  return TextFormat::Format("{0:n0}", {static_cast<int64_t>(value)});
}

// One line of the payout: the currency, what the amount is, and the amount.
Text& RewardRow(GameObject& box, std::string name, float y, std::string sprite,
                const char* caption) {
  GameObject& row = ScreenLayout::CreateElement(std::move(name), box, {0.0f, y}, {560.0f, 62.0f});
  ScreenLayout::AddPanel(row, kTheme.surface.panel, false);
  GameObject& icon = ScreenLayout::CreateElement("Icon", row, {-245.0f, 0.0f}, {44.0f, 44.0f});
  Image& image = icon.AddComponent<Image>(std::move(sprite));
  image.SetRaycastTarget(false);
  image.SetPreserveAspect(true);
  ScreenLayout::CreateLabel(row, "Caption", {-75.0f, 0.0f}, {280.0f, 62.0f}, 26,
                            kTheme.text.caption, TextAnchor::MiddleLeft)
      .SetText(Localize(caption));
  // Only the amount is handed back, because the icon and the caption stay as they are once built.
  return ScreenLayout::CreateLabel(row, "Amount", {180.0f, 0.0f}, {180.0f, 62.0f}, 36,
                                   kTheme.text.normal, TextAnchor::MiddleRight);
}

// The empty list is static because a reference to it is returned. Without a stage master, callers
// simply loop over nothing.
const std::vector<const StageData*>& StageBands() {
  static const std::vector<const StageData*> none;
  return StageMaster::instance == nullptr ? none : StageMaster::instance->dataList;
}

}  // namespace

UIStageReset& UIStageReset::Create(GameObject& parent) {
  GameObject& root = ScreenLayout::CreateStretched("UIStageReset", parent);
  ScreenLayout::AddPanel(root, kTheme.surface.shade, true);
  UIStageReset& popup = root.AddComponent<UIStageReset>();

  GameObject& box = ScreenLayout::CreateElement("Box", root, {0.0f, 0.0f}, resetBoxSize);
  ScreenLayout::AddPanel(box, kTheme.surface.box, true);
  ScreenLayout::CreateLabel(box, "Title", {0.0f, 320.0f}, {560.0f, 70.0f}, 42, kTheme.text.title)
      .SetText(Localize("ui.resetpoint"));

  GameObject& choice =
      ScreenLayout::CreateElement("Dropdown", box, {0.0f, 200.0f}, {400.0f, 80.0f});
  Image& choiceBackground = ScreenLayout::AddPanel(choice, kTheme.surface.choice, true);
  popup.dropdown = &choice.AddComponent<Dropdown>();
  popup.dropdown->SetTargetGraphic(&choiceBackground);
  GameObject& caption = ScreenLayout::CreateStretched("Label", choice);
  popup.dropdown->SetCaptionText(&ScreenLayout::AddLabel(caption, 32, kTheme.text.normal));

  popup.textReward1 = &RewardRow(box, "RewardGold", 80.0f, "cost_gold", "ui.reset.gold");
  popup.textReward2 = &RewardRow(box, "RewardRP", 10.0f, "cost_resetpoint", "ui.reset.point");
  popup.textDailyResetCount =
      &ScreenLayout::CreateLabel(box, "DailyResetCount", {0.0f, -80.0f}, {560.0f, 60.0f}, 28);

  GameObject& enable = ScreenLayout::CreateElement("EnableButtons", box, {0.0f, -210.0f},
                                                   {600.0f, resetButtonSize.y});
  popup.objectEnableButtons = &enable;
  Button& reset =
      ScreenLayout::CreateButton(enable, "ResetButton", {-145.0f, 0.0f}, resetButtonSize,
                                 kTheme.button.primary, Localize("ui.okay"));
  Button& adReset =
      ScreenLayout::CreateButton(enable, "ADResetButton", {145.0f, 0.0f}, resetButtonSize,
                                 kTheme.button.video, Localize("ui.ad"));

  // Takes the same place in the box as the button row above; Show makes exactly one of the two
  // visible.
  GameObject& disable =
      ScreenLayout::CreateElement("DisableButton", box, {0.0f, -210.0f}, {600.0f, 120.0f});
  ScreenLayout::AddPanel(disable, kTheme.surface.disabled, false);
  popup.objectDisableButton = &disable;
  GameObject& disableText = ScreenLayout::CreateStretched("Text", disable);
  popup.textDisableButton = &ScreenLayout::AddLabel(disableText, 28, kTheme.text.normal);
  disable.SetActive(false);

  Button& close = ScreenLayout::CreateButton(box, "CloseButton", {270.0f, 330.0f}, {80.0f, 80.0f},
                                             kTheme.button.neutral, "X");

  popup.dropdownChanged_ =
      popup.dropdown->onValueChanged.Subscribe([&popup](int32_t) { popup.DropdownChanged(); });
  popup.resetClicked_ = reset.onClick.Subscribe([&popup] { popup.OnClickResetButton(); });
  popup.adResetClicked_ = adReset.onClick.Subscribe([&popup] { popup.OnClickADResetButton(); });
  popup.closeClicked_ = close.onClick.Subscribe([&popup] { popup.OnClickCloseButton(); });

  // Lets the popup be opened by its screen name; the opener runs the same Show as a direct call
  // would.
  popup.opener_ =
      ScreenOpeners::Register(std::string(ScreenNames::resetScreen), [&popup] { popup.Show(); });
  root.SetActive(false);
  return popup;
}

void UIStageReset::Initialize() {
  std::vector<std::string> labels;
  // A label's position is its index into dropdownOptions, and the same index is used for
  // neededClearedStage and the refusal messages. These lists must therefore keep one common order.
  for (const int32_t stage : dropdownOptions) {
    labels.push_back(TextFormat::Format("{0} {1}", {Localize("ui.stage"), int64_t{stage}}));
  }
  dropdown->AddOptions(labels);
  // Keeps later calls of Show from adding the same labels again.
  isInitialized = true;
}

void UIStageReset::Show() {
  if (!isInitialized) Initialize();
  // Restart stages not yet earned look locked; choosing one still answers with its toast.
  std::vector<Dropdown::OptionData> options = dropdown->options();
  // The locks are worked out anew at each opening, since the last cleared stage may have grown
  // since. The double bound keeps the index inside both lists should their lengths differ.
  for (size_t i = 0; i < options.size() && i < neededClearedStage.size(); ++i) {
    options[i].locked = UserData::Instance().LastClearedStage() < neededClearedStage[i];
  }
  dropdown->SetOptions(std::move(options));
  // The silent setter does not run DropdownChanged, so the choice and the rewards are brought in
  // line by hand just below.
  dropdown->SetValueWithoutNotify(0);
  optionSeleced = 0;
  UpdateRewards();
  gameObject().SetActive(true);

  const int32_t limit = DailyResetLimit();
  const int32_t today = UserData::Instance().TodayResetCount();
  textDailyResetCount->SetText(
      TextFormat::Format(Localize("ui.dailyresetdesc"), {int64_t{today}, int64_t{limit}}));
  // With a limit of 3, a count of 2 still offers the buttons and a count of 3 shows the countdown.
  const bool enabled = today < limit;
  objectEnableButtons->SetActive(enabled);
  objectDisableButton->SetActive(!enabled);
  // Show can run while the popup is already open, and an earlier countdown would then go on
  // writing the same text beside the new one.
  StopRoutine(countdown_);
  if (!enabled) countdown_ = StartRoutine(CountdownRoutine());
}

void UIStageReset::DropdownChanged() {
  const int32_t chosen = dropdown->value();
  // Indexed by the dropdown choice. Entry 0 only keeps the positions aligned, as the test below
  // lets the list be read for choices above 0 only.
  static constexpr std::array<std::string_view, 4> refusals = {
      "", "message.reset50stage", "message.reset100stage", "message.reset200stage"};
  if (chosen > 0 && chosen < static_cast<int32_t>(neededClearedStage.size()) &&
      UserData::Instance().LastClearedStage() < neededClearedStage[chosen]) {
    Toasts::Normal(Localize(refusals[chosen]));
    // Puts the dropdown back to the last accepted choice without raising another change event. The
    // rewards on display still belong to that choice and need no update.
    dropdown->SetValueWithoutNotify(optionSeleced);
    return;
  }
  optionSeleced = chosen;
  UpdateRewards();
}

// The gold is the reset gold of the current stage plus the normal monsters' kill gold for each
// stage the restart skips. A restart at stage 4 adds stages 1, 2 and 3: with 10 monsters each,
// worth 5, 6 and 7 gold, that is 50 + 60 + 70 = 180. A restart at stage 1 adds nothing.
void UIStageReset::UpdateRewards() {
  const int32_t restart = dropdownOptions[optionSeleced];
  // The stage master must exist by now, as it is dereferenced at once.
  StageMaster& stage = *StageMaster::instance;
  const int32_t current = stage.stageNumber;
  // This is the stage master's own lookup; the popup's method of the same name serves the skipped
  // stages and keeps a cache.
  const StageData& data = stage.GetCurrentData(current);
  // 32-bit sums as the payout has always been kept; the formulas themselves saturate.
  int64_t gold = data.GetResetGold(current);
  for (int32_t s = 1; s < restart; ++s) {
    const StageData* band = GetCurrentData(s);
    if (band != nullptr)
      gold += static_cast<int64_t>(band->normalMonsterCount) * band->GetKillGold(s);
  }
  // The sum is kept in 64 bits and capped before it is narrowed, so a huge total becomes
  // 2147483647 instead of wrapping to a negative amount.
  rewardGold = static_cast<int32_t>(std::min<int64_t>(gold, INT32_MAX));
  // The points depend on the stage reached alone; the chosen restart stage does not change them.
  rewardRP = data.GetResetPoint(current);
  textReward1->SetText(ResetAmount(rewardGold));
  textReward2->SetText(ResetAmount(rewardRP));
}

// Remembers the last band found. UpdateRewards asks for stages in rising order, so the list is
// searched again only when a stage leaves that band.
const StageData* UIStageReset::GetCurrentData(int32_t stage) {
  if (cData != nullptr && cData->Contains(stage)) return cData;
  for (const StageData* band : StageBands()) {
    // Set before the test on purpose of the fallback: when no band contains the stage, the loop
    // ends with the last band and that one is answered. With an empty list the cached value is
    // returned, which is null at first.
    cData = band;
    if (band->Contains(stage)) break;
  }
  return cData;
}

// Pays the amounts as UpdateRewards last put them on display; nothing is worked out again at the
// click.
void UIStageReset::OnClickResetButton() {
  Rebirth::ResetStage(*StageMaster::instance, dropdownOptions[optionSeleced], rewardGold, rewardRP);
  gameObject().SetActive(false);
}

void UIStageReset::OnClickADResetButton() {
  MessageMaster::Instance().ShowIndicator();
  // The video pays for the rebirth it was asked for, taken now: by the time it has been
  // watched the party may stand further on, and the popup may show another choice or have
  // been closed and opened again. A rebirth made meanwhile (the plain button, tapped once
  // the video was gone) leaves nothing for the video to pay: that rebirth is done.
  const int32_t restart = dropdownOptions[optionSeleced];
  // Doubled in 64 bits and then capped: 1500000000 gold would give 3000000000 and is paid as
  // 2147483647.
  const int32_t gold = static_cast<int32_t>(std::min<int64_t>(int64_t{rewardGold} * 2, INT32_MAX));
  const int32_t points = static_cast<int32_t>(std::min<int64_t>(int64_t{rewardRP} * 2, INT32_MAX));
  ADMaster::Instance().ShowRewardedVideo(
      [this, restart, gold, points, rebirths = UserData::Instance().ResetCount()](
          bool success, const std::string& /*message*/) {
        // The count was captured when the video was asked for. If it was 7 then and a plain reset
        // has made it 8, the test fails and nothing is paid.
        if (success && UserData::Instance().ResetCount() == rebirths) {
          Rebirth::ResetStage(*StageMaster::instance, restart, gold, points);
          // Whatever the popup shows now was worked out before this rebirth.
          gameObject().SetActive(false);
        }
        // Reached after a success, a failure and an outdated video alike, so the indicator never
        // outlasts the answer.
        MessageMaster::Instance().HideIndicator();
      },
      [] { MessageMaster::Instance().HideIndicator(); });
  UserData::Instance().SendAnalyticsLog("RV_Reset");
}

void UIStageReset::OnClickCloseButton() {
  gameObject().SetActive(false);
}

bool UIStageReset::BackButtonClicked() {
  gameObject().SetActive(false);
  return true;
}

void UIStageReset::OnEnable() {
  SoundMaster::Instance().PlaySFX(SoundType::popup, 1.0f);
  // Registered only while the popup is enabled, so the back action reaches it just when it can be
  // seen.
  EscapeAction::Instance().AddEscapeAction({this, &UIStageReset::BackButtonClicked});
}

void UIStageReset::OnDisable() {
  // The routine stops with the component; the handle only has to be forgotten.
  countdown_ = {};
  // Guards the removal for a teardown in which the escape handler has already gone.
  if (EscapeAction::HasInstance()) {
    EscapeAction::Instance().RemoveEscapeAction({this, &UIStageReset::BackButtonClicked});
  }
}

// The passive bonus is cut to a whole number, so 1.9 adds one reset. Without a passive master the
// base count stands alone.
int32_t UIStageReset::DailyResetLimit() const {
  const float bonus = PassiveMaster::instance == nullptr
                          ? 0.0f
                          : PassiveMaster::instance->GetBuffValue(PassiveType::DailyResetCount);
  return UserData::canDailyResetCount + static_cast<int32_t>(bonus);
}

Routine UIStageReset::CountdownRoutine() {
  // Read once at the start, so a bonus gained while the countdown runs is shown only after the
  // next Show.
  const int32_t limit = DailyResetLimit();
  while (true) {
    const ServerTime& clock = ServerTime::Current();
    // Dropping the fraction leaves whole seconds, which are split below: 3725 gives 1 hour, 2
    // minutes and 5 seconds.
    const int64_t left =
        static_cast<int64_t>((clock.NextResetTime() - clock.Time()).TotalSeconds());
    textDisableButton->SetText(
        TextFormat::Format(Localize("ui.todayresetdisabled"),
                           {int64_t{limit}, left / 3600, (left % 3600) / 60, left % 60}));
    // The loop has no end of its own; it stops through StopRoutine in Show or when the component
    // is disabled.
    co_await WaitForSeconds(1.0f);
  }
}

}  // namespace vanguard
