#pragma once

#include <cstdint>
#include <vector>

#include "definitions/enums.h"
#include "engine/component.h"
#include "engine/subscription.h"
#include "engine/subscription_set.h"

namespace vanguard {

class Button;
class CanvasGroup;
class GameObject;
class GradeMark;
class Image;
class Slider;
class Text;
struct CharacterData;
struct CharacterInfo;

// One hero in full: face, grade, class, stats, the bonuses each awakening step unlocks
// and the copies gathered towards the next step. This is where a hero is awakened, paid
// in rebirth points or gems, so both balances stay on screen while it is open.
class UICharacterDetails final : public Component {
 public:
  // Builds the screen, hidden, as a full-screen child of `parent` (the main screen's
  // canvas) and answers its component.
  static UICharacterDetails& Create(GameObject& parent);

  // Fills the screen with `info` (an entry of the record, kept by reference) and its
  // definition; the hero list calls it and then shows the screen.
  void SetCharacterInfo(CharacterInfo& info, const CharacterData& data);

  void RebirthPointChanged(int32_t change);
  void AmethystChanged(int32_t change);
  bool BackButtonClicked();
  void OnClickClose();
  void OnClickAwakenRebirthPoint();
  void OnClickAwakenAmethyst();

  CharacterInfo* info = nullptr;
  const CharacterData* data = nullptr;
  GameObject* model = nullptr;
  GameObject* parent = nullptr;

  Image* imageGrade = nullptr;
  // The grade by shape, under the grade's coloured name.
  GradeMark* gradeMark = nullptr;
  Text* textGrade = nullptr;
  Text* textName = nullptr;
  Image* imageClass = nullptr;
  Slider* sliderAwaken = nullptr;
  Text* textAwaken = nullptr;
  Text* textAwakenProgress = nullptr;
  std::vector<CanvasGroup*> canvasPassives;
  std::vector<Text*> textAwakens;
  std::vector<Text*> textPassives;
  Text* textAttackPower = nullptr;
  Text* textAttackSpeed = nullptr;
  Text* textAttackRange = nullptr;
  Text* textMoveSpeed = nullptr;
  Button* buttonRebirthPoint = nullptr;
  Button* buttonAmethyst = nullptr;
  Text* textPriceRebirthPoint = nullptr;
  Text* textPriceAmethyst = nullptr;
  Text* textRebirthPoint = nullptr;
  Text* textAmethyst = nullptr;
  std::vector<GameObject*> objectHaveList;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // Owned, not at the last step, and holding the copies the next step consumes.
  bool CanAwaken() const;
  // The purchase: pays the next step's `price` in `type` (or toasts the shortfall), then
  // awakens and shows the hero again.
  void Awaken(CostType type, int32_t (*price)(int32_t grade, int32_t currentAwaken));

  SubscriptionSet whileShown_;
  Subscription closeClicked_;
  Subscription rebirthPointClicked_;
  Subscription amethystClicked_;
};

}  // namespace vanguard
