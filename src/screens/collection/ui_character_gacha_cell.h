#pragma once

#include "engine/component.h"
#include "engine/subscription.h"
#include "engine/vector2.h"

namespace vanguard {

class GameObject;
class Image;
class Text;
class UICharacterGachaResult;
struct CharacterDropData;

// One summon offer of the shop's hero tab: buying it pays at once and starts the draw on
// the result screen. While shown, its price is drawn in a warning colour whenever the
// player's balance falls short of it, so nobody has to press to find out.
class UICharacterGachaCell final : public Component {
 public:
  static constexpr Vector2 cellSize{700.0f, 190.0f};
  static constexpr float costIconSize = 100.0f;

  // Builds the cell for `offer`, whose draws `result` shows, centred `position` away
  // from the centre of `parent`.
  static UICharacterGachaCell& Create(GameObject& parent, Vector2 position,
                                      const CharacterDropData& offer,
                                      UICharacterGachaResult& result);

  void OnClickGacha();
  void OnClickInfo();
  // The price's colour for the balance as it is now.
  void RefreshPrice();
  Text* textName = nullptr;
  Text* textDescription = nullptr;
  Image* imageCost = nullptr;
  Text* textPrice = nullptr;
  const CharacterDropData* data = nullptr;
  UICharacterGachaResult* resultView = nullptr;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void ShowOffer();

  Subscription gachaClicked_;
  Subscription infoClicked_;
  Subscription balanceChanged_;
};

}  // namespace vanguard
