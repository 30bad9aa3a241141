#pragma once

#include <optional>
#include <string>

#include "definitions/enums.h"
#include "definitions/quest_data.h"
#include "engine/component.h"
#include "engine/subscription.h"

namespace vanguard {

class Button;
class GameObject;
class Image;
class Text;

// The quest panel of the main screen: the one quest of the authored chain that the
// player is on (the record's ClearedQuestCount is its index), its progress on the
// record's lifetime counters, and the button that claims its reward. Once the chain is
// worked through the panel stays hidden.
class UIQuest final : public Component {
 public:
  // Placement of the panel inside the 750 x 1334 design canvas: the left edge under the
  // top bar, out of the battle's way.
  static constexpr float panelX = -205.0f;
  // Below the monster's health bar, which it must never cover.
  static constexpr float panelY = 362.0f;
  static constexpr float panelWidth = 320.0f;
  static constexpr float panelHeight = 110.0f;

  // Builds the panel under `parent` (the main screen's canvas) and shows the current quest.
  static UIQuest& Create(GameObject& parent);

  void Refresh();
  void DrawCurrentQuest(const QuestData& data);
  void QuestCountChanged(QuestType type);
  void OnClickGetButton();

  GameObject* objectQuest = nullptr;
  Text* textDescription = nullptr;
  Text* textRewardAmount = nullptr;
  Image* imageRewardType = nullptr;
  Button* buttonGet = nullptr;
  // The red dot on the claim button while the goal is met.
  GameObject* badgeGet = nullptr;
  std::string spriteGold = "cost_gold";
  std::string spriteRP = "cost_resetpoint";
  std::string spriteAmethyst = "cost_gem";
  std::string spriteNCoupon = "cost_ncoupon";
  std::string spritePCoupon = "cost_pcoupon";
  std::optional<QuestData> currentData;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // The icon of a reward, or null for a reward that shows none.
  const std::string* RewardSprite(CostType type) const;

  Subscription questCountChanged_;
  Subscription getClicked_;
};

}  // namespace vanguard
