/*
 * Presents one boss reward at a time and leads the player out of it. Show copies the reward and
 * fills the labels, and the click handlers read that copy later. The close button and the back
 * action hide the popup, fly the icon and may bring an interstitial, while a watched video pays
 * the reward again and flies the icon itself. The object's active state tells whether a reward is
 * up, and shownCount_ tells a late video answer whether it is still the same one.
 */
#include "screens/play/ui_stage_boss_reward.h"

#include <string>

#include "definitions/common_logic.h"
#include "definitions/convert_type.h"
#include "definitions/enums.h"
#include "definitions/treasure_data.h"
#include "engine/date_time.h"
#include "engine/device_clock.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/platform.h"
#include "engine/rect_transform.h"
#include "engine/text_format.h"
#include "engine/time_span.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "online/ad_master.h"
#include "presentation/sound_master.h"
#include "presentation/sprite_master.h"
#include "presentation/theme.h"
#include "progress/save_keys.h"
#include "progress/treasure_info.h"
#include "progress/user_data.h"
#include "screens/common/escape_action.h"
#include "screens/common/message_master.h"
#include "screens/common/screen_layout.h"
#include "screens/play/ui_currency_flight.h"
#include "screens/play/ui_main.h"

namespace vanguard {
namespace {

constexpr Vector2 rewardBoxSize{600.0f, 700.0f};
constexpr Vector2 rewardButtonSize{240.0f, 92.0f};

bool IsCoupon(RewardType type) {
  return type == RewardType::NCoupon || type == RewardType::PCoupon;
}

}  // namespace

UIStageBossReward& UIStageBossReward::Create(GameObject& parent) {
  GameObject& root = ScreenLayout::CreateStretched("UIStageBossReward", parent);
  ScreenLayout::AddPanel(root, kTheme.surface.shade, true);
  UIStageBossReward& popup = root.AddComponent<UIStageBossReward>();

  GameObject& box = ScreenLayout::CreateElement("Box", root, {0.0f, 0.0f}, rewardBoxSize);
  ScreenLayout::AddPanel(box, kTheme.surface.box, true);
  GameObject& title = ScreenLayout::CreateElement("Title", box, {0.0f, 290.0f}, {540.0f, 70.0f});
  popup.textTitle = &ScreenLayout::AddLabel(title, 40, kTheme.text.title);
  GameObject& icon = ScreenLayout::CreateElement("Icon", box, {0.0f, 130.0f}, {iconSize, iconSize});
  popup.imageIcon = &icon.AddComponent<Image>();
  popup.imageIcon->SetRaycastTarget(false);
  GameObject& rewardText =
      ScreenLayout::CreateElement("Reward", box, {0.0f, -90.0f}, {540.0f, 130.0f});
  popup.textReward = &ScreenLayout::AddLabel(rewardText, 40, kTheme.text.normal);
  // The treasure's bonus line is a rich-text span of our own making; no player text is shown.
  popup.textReward->SetRichText(true);
  popup.textTreasureLevel = &ScreenLayout::CreateLabel(box, "TreasureLevel", {0.0f, -12.0f},
                                                       {540.0f, 36.0f}, 30, kTheme.text.title);

  Button& close =
      ScreenLayout::CreateButton(box, "CloseButton", {-135.0f, -260.0f}, rewardButtonSize,
                                 kTheme.button.neutral, Localize("ui.okay"), 32);
  Button& video = ScreenLayout::CreateButton(box, "ADButton", {135.0f, -260.0f}, rewardButtonSize,
                                             kTheme.button.video, Localize("ui.ad"), 32);
  popup.objectADButton = &video.gameObject();
  // Capturing the reference binds the handlers to the component itself, not to the local name, so
  // they stay valid after Create returns.
  popup.closeClicked_ = close.onClick.Subscribe([&popup] { popup.OnClickCloseButton(); });
  popup.adClicked_ = video.onClick.Subscribe([&popup] { popup.OnClickADButton(); });

  root.SetActive(false);
  return popup;
}

// The active state is the whole answer, so each path that hides the popup also reports it as free
// for the next reward.
bool UIStageBossReward::IsShowingReward() const {
  return gameObject().activeSelf();
}

void UIStageBossReward::Show(const StageBossReward& bossReward) {
  reward = bossReward;
  // Raised before anything is drawn, so that a video answer still holding the previous number no
  // longer matches and cannot hide this reward.
  ++shownCount_;
  gameObject().SetActive(true);
  textTitle->SetText(TextFormat::Format(Localize("ui.stagerewardtitle"), {int64_t{reward.stage}}));

  if (reward.type == RewardType::Treasure) {
    const auto& treasures = UserData::Instance().TreasureDataDict();
    const auto found = treasures.find(reward.id);
    // An id without a definition leaves this null; the text is then empty and no sprite is set.
    const TreasureData* data = found == treasures.end() ? nullptr : found->second;
    // The icon name serves twice, as the localization key of the treasure's name here and as the
    // sprite name below. The second line holds the passive bonus in a smaller, coloured span.
    textReward->SetText(
        data == nullptr ? std::string()
                        : TextFormat::Format("{0}\n<size=35><color=#66D3FF>{1}</color></size>",
                                             {Localize(data->icon), CommonLogic::GetPassiveString(
                                                                        data->type, data->value)}));
    if (data != nullptr) SpriteMaster::SetImageSprite(*imageIcon, data->icon, iconSize);
    // Stays 0 when the treasure is not among the owned ones, and the level line is then hidden.
    int32_t level = 0;
    for (const TreasureInfo* owned : UserData::Instance().Treasures()) {
      if (owned->id == reward.id) level = owned->level;
    }
    textTreasureLevel->SetText(
        TextFormat::Format(Localize("ui.treasuredrop.level"), {int64_t{level}}));
    textTreasureLevel->gameObject().SetActive(level > 0);
    objectADButton->SetActive(false);
    return;
  }
  // The same popup serves reward after reward, so a level line left visible by a treasure has to
  // be switched off here.
  textTreasureLevel->gameObject().SetActive(false);

  if (SpriteMaster::instance != nullptr) {
    SpriteMaster::instance->SetImageSprite(*imageIcon, ConvertType::GetCostType(reward.type),
                                           iconSize);
  }
  textReward->SetText(TextFormat::Format("{0:n0}", {int64_t{reward.count}}));
  objectADButton->SetActive(OffersVideo());
}

// Once the pause is over and no skip tickets are held, both coupon types offer a video; otherwise
// only PCoupon does, and other rewards get none in either case. The comparison is strict: after a
// video at 12:00:00 the pause still holds at 12:00:50 and is over just after it.
bool UIStageBossReward::OffersVideo() const {
  const DateTime videoAgain = ADMaster::Instance().LastRewardedVideoShowingTime() +
                              TimeSpan::FromSeconds(videoPauseSeconds);
  const bool videoRested =
      videoAgain < Platform::Clock().UtcNow() && UserData::Instance().ADSkip() <= 0;
  // Premium coupons are worth a video even right after another one or with skip tickets.
  return videoRested ? IsCoupon(reward.type) : reward.type == RewardType::PCoupon;
}

void UIStageBossReward::OnClickADButton() {
  // The indicator stays up until one of the two callbacks below takes it down, so both have to
  // hide it.
  MessageMaster::Instance().ShowIndicator();
  // The video pays the reward it was asked for: by the time it has been watched, the popup
  // may have gone on to the next one, which is neither paid nor closed for it.
  ADMaster::Instance().ShowRewardedVideo(
      [this, watchedFor = reward, shown = shownCount_](bool success,
                                                       const std::string& /*message*/) {
        // A failed video pays nothing and leaves the popup open. A success adds the full count
        // once more: 5 coupons granted for the boss become 10. This path counts no close and asks
        // for no interstitial.
        if (success) {
          UserData::Instance().AddCost(ConvertType::GetCostType(watchedFor.type), watchedFor.count);
          UICurrencyFlight::Fly(ConvertType::GetCostType(watchedFor.type),
                                *imageIcon->rectTransform());
          // If the video was asked for at count 3 and the next reward has since raised it to 4,
          // the coupons of reward 3 are paid but the popup stays open.
          if (shown == shownCount_) gameObject().SetActive(false);
          SoundMaster::Instance().PlaySFX(SoundType::reward, 1.0f);
        }
        MessageMaster::Instance().HideIndicator();
      },
      [] { MessageMaster::Instance().HideIndicator(); });
  UserData::Instance().SendAnalyticsLog("RV_BossReward");
}

void UIStageBossReward::OnClickCloseButton() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  gameObject().SetActive(false);
  FlyReward();
  // The count is raised before the test, so with a threshold of 2 the first two closes pass and
  // the third is the first to ask.
  if (++rewardPopupClosedCount > reviewAfterCloses) MessageMaster::Instance().ShowReviewPopupOnce();
  ShowInterstitial();
}

// Leaves like the close button but without its sound and without raising rewardPopupClosedCount,
// so back presses never bring the review prompt nearer.
bool UIStageBossReward::BackButtonClicked() {
  gameObject().SetActive(false);
  FlyReward();
  ShowInterstitial();
  return true;
}

void UIStageBossReward::FlyReward() {
  // Granted when the boss fell; leaving the popup is when the player sees it put away.
  if (reward.type == RewardType::Treasure) {
    // Without a sprite name there is no picture to send flying.
    if (!imageIcon->sprite().empty())
      UICurrencyFlight::FlyTreasure(imageIcon->sprite(), *imageIcon->rectTransform());
    return;
  }
  UICurrencyFlight::Fly(ConvertType::GetCostType(reward.type), *imageIcon->rectTransform());
}

void UIStageBossReward::ShowInterstitial() {
  // A last cleared stage of 14 still returns here; 15 is the first to go on.
  if (UserData::Instance().LastClearedStage() <= interstitialMinimumClearedStage) return;
  // One interstitial after a chain of rewards, not one per popup.
  if (UIMain::Instance() != nullptr && UIMain::Instance()->RemainingBossRewards() != 0) return;
  ADMaster::Instance().ShowInterstitial();
}

void UIStageBossReward::OnEnable() {
  SoundMaster::Instance().PlaySFX(SoundType::popup, 1.0f);
  // OnDisable has to pass the same object and method pair, as that is what identifies the entry to
  // remove.
  EscapeAction::Instance().AddEscapeAction({this, &UIStageBossReward::BackButtonClicked});
}

void UIStageBossReward::OnDisable() {
  // Disabling can also happen during teardown, so the instance is asked for only while there is
  // one.
  if (EscapeAction::HasInstance()) {
    EscapeAction::Instance().RemoveEscapeAction({this, &UIStageBossReward::BackButtonClicked});
  }
}

}  // namespace vanguard
