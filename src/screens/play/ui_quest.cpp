#include "screens/play/ui_quest.h"

#include <cstdint>
#include <vector>

#include "definitions/game_definitions.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/rect_transform.h"
#include "engine/text_format.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "presentation/theme.h"
#include "progress/user_data.h"
#include "screens/common/screen_layout.h"
#include "screens/play/ui_currency_flight.h"

namespace vanguard {

UIQuest& UIQuest::Create(GameObject& parent) {
  // The component sits above the panel so that it keeps listening while the panel is hidden.
  GameObject& root =
      ScreenLayout::CreateElement("UIQuest", parent, {panelX, panelY}, {panelWidth, panelHeight});
  UIQuest& quest = root.AddComponent<UIQuest>();

  GameObject& panel = ScreenLayout::CreateStretched("Quest", root);
  ScreenLayout::AddPanel(panel, kTheme.surface.hudPanel, true);
  quest.objectQuest = &panel;

  GameObject& description = ScreenLayout::CreateElement("Description", panel, {-50.0f, 0.0f},
                                                        {200.0f, panelHeight - 16.0f});
  quest.textDescription =
      &ScreenLayout::AddLabel(description, 24, kTheme.text.normal, TextAnchor::MiddleLeft);

  // The claim button carries the reward, so the player sees what a tap pays.
  GameObject& get = ScreenLayout::CreateElement("Get", panel, {100.0f, 0.0f}, {104.0f, 90.0f});
  Image& background = ScreenLayout::AddPanel(get, kTheme.button.claim, true);
  quest.buttonGet = &get.AddComponent<Button>();
  quest.buttonGet->SetTargetGraphic(&background);
  GameObject& icon = ScreenLayout::CreateElement("RewardType", get, {0.0f, 14.0f}, {48.0f, 48.0f});
  // Native sizes are the icons' full 128 pixels; the button shows them at 48.
  icon.transform().SetLocalScale({0.375f, 0.375f, 1.0f});
  quest.imageRewardType = &icon.AddComponent<Image>();
  quest.imageRewardType->SetRaycastTarget(false);
  GameObject& amount =
      ScreenLayout::CreateElement("RewardAmount", get, {0.0f, -28.0f}, {100.0f, 30.0f});
  quest.textRewardAmount = &ScreenLayout::AddLabel(amount, 22, kTheme.text.normal);
  quest.badgeGet = &ScreenLayout::AddBadge(get);

  quest.getClicked_ = quest.buttonGet->onClick.Subscribe([&quest] { quest.OnClickGetButton(); });
  quest.Refresh();
  return quest;
}

void UIQuest::OnEnable() {
  questCountChanged_ =
      UserData::QuestCountChanged.Subscribe([this](QuestType type) { QuestCountChanged(type); });
}

void UIQuest::OnDisable() {
  questCountChanged_.Reset();
}

void UIQuest::Refresh() {
  const std::vector<QuestData>& chain = GameDefinitions::Shared().Quests().list;
  const int32_t index = UserData::Instance().ClearedQuestCount();
  if (index >= 0 && static_cast<size_t>(index) < chain.size()) {
    currentData = chain[static_cast<size_t>(index)];
    DrawCurrentQuest(*currentData);
    objectQuest->SetActive(true);
  } else {
    currentData.reset();
    objectQuest->SetActive(false);
  }
}

void UIQuest::DrawCurrentQuest(const QuestData& data) {
  UserData& user = UserData::Instance();
  const int32_t progress = data.goalType == QuestType::StageIn
                               ? (user.LastClearedStage() > data.goalCondition ? 1 : 0)
                               : user.GetQuestCount(data.goalType);
  // The counters are lifetime totals and may be far past the goal when the quest comes up, so
  // the texts show the count as a count ("15 done"), never as a fraction of the goal.
  textDescription->SetText(TextFormat::Format(
      Localize(ToString(data.goalType)),
      {int64_t{data.goalCondition}, int64_t{progress}, int64_t{data.goalCount}}));
  textRewardAmount->SetText(
      TextFormat::FormatNumber(data.rewardAmount, "n0", TextFormat::CurrentCulture()));
  buttonGet->SetInteractable(progress >= data.goalCount);
  badgeGet->SetActive(progress >= data.goalCount);

  const std::string* sprite = RewardSprite(data.rewardType);
  imageRewardType->gameObject().SetActive(sprite != nullptr);
  if (sprite != nullptr) {
    imageRewardType->SetSprite(*sprite);
    imageRewardType->SetNativeSize();
  }
}

void UIQuest::QuestCountChanged(QuestType type) {
  if (objectQuest->activeSelf() && currentData && currentData->goalType == type) Refresh();
}

void UIQuest::OnClickGetButton() {
  if (!currentData) return;
  UserData& user = UserData::Instance();
  user.AddCost(currentData->rewardType, currentData->rewardAmount);
  // From the icon as it stands, before the next quest redraws it.
  UICurrencyFlight::Fly(currentData->rewardType, *imageRewardType->rectTransform());
  user.SetClearedQuestCount(user.ClearedQuestCount() + 1);
  Refresh();
}

const std::string* UIQuest::RewardSprite(CostType type) const {
  switch (type) {
    case CostType::Gold:
      return &spriteGold;
    case CostType::ResetPoint:
      return &spriteRP;
    case CostType::Gem:
      return &spriteAmethyst;
    case CostType::NCoupon:
      return &spriteNCoupon;
    case CostType::PCoupon:
      return &spritePCoupon;
    default:
      return nullptr;
  }
}

}  // namespace vanguard
