#pragma once

#include <memory>
#include <vector>

#include "engine/component.h"

namespace vanguard {

class GameObject;
class ScrollView;
class UICharacterGachaCell;
class UICharacterGachaResult;
struct CharacterDropData;

// The summon tab of the shop: one cell per summon offer, each of which buys and starts its
// own draw on the shared result screen.
class UICharacterGacha final : public Component {
 public:
  // Builds the tab's content under `parent` (the shop's Character tab page) and its result
  // screen as an overlay canvas of its own above the shop.
  static UICharacterGacha& Create(GameObject& parent);

  // The offer cells work on their own; these are kept for the tab's buttons.
  void Initialize() {}
  void GachaAction() {}
  void InfoAction() {}

  UICharacterGachaResult* resultView = nullptr;
  std::vector<const CharacterDropData*> datas;
  std::vector<UICharacterGachaCell*> cells;
  GameObject* cellTemplate = nullptr;
  ScrollView* scrollView = nullptr;
};

}  // namespace vanguard
