#pragma once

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
  static constexpr float cellGap = 14.0f;

  // Builds the tab's content under `parent` (the shop's Character tab page, which it
  // fills) with a cell for every authored offer, and its result screen as an overlay
  // canvas of its own above the shop; the result screen goes with the tab.
  static UICharacterGacha& Create(GameObject& parent);

  // The offer cells work on their own; these are kept for the tab's buttons.
  void Initialize() {}
  void GachaAction() {}
  void InfoAction() {}

  UICharacterGachaResult* resultView = nullptr;
  std::vector<const CharacterDropData*> datas;
  std::vector<UICharacterGachaCell*> cells;
  ScrollView* scrollView = nullptr;

 protected:
  void OnDestroy() override;
};

}  // namespace vanguard
