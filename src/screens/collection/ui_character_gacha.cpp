/*
 * Fills the summon tab with a scrolling column of offer cells and creates the one result screen
 * they all share. Create reads the offers first, because the largest of them sets the size of the
 * result grid, and each cell is handed the finished result screen. Tab and result screen point at
 * each other, and whichever is destroyed first clears the other's pointer.
 */
#include "screens/collection/ui_character_gacha.h"

#include <algorithm>
#include <cstdint>

#include "definitions/character_drop_data.h"
#include "definitions/game_definitions.h"
#include "engine/game_object.h"
#include "engine/rect_transform.h"
#include "engine/ui/scroll_view.h"
#include "presentation/theme.h"
#include "screens/collection/ui_character_gacha_cell.h"
#include "screens/collection/ui_character_gacha_result.h"
#include "screens/common/screen_layout.h"

namespace vanguard {

UICharacterGacha& UICharacterGacha::Create(GameObject& parent) {
  GameObject& root = ScreenLayout::CreateStretched("UICharacterGacha", parent);
  UICharacterGacha& tab = root.AddComponent<UICharacterGacha>();
  tab.datas = GameDefinitions::Shared().CharacterDropDataList();

  // The grid must hold the largest multi-summon.
  int32_t gridCells = 1;
  for (const CharacterDropData* offer : tab.datas) gridCells = std::max(gridCells, offer->count);
  tab.resultView = &UICharacterGachaResult::Create(gridCells);
  tab.resultView->owner = &tab;

  // Transparent, but it takes the drags that land between the cells.
  ScreenLayout::AddPanel(root, kTheme.surface.hitArea, true);
  tab.scrollView = &root.AddComponent<ScrollView>();
  // With cells 190 high and gaps of 14 the pitch is 204, so 3 offers need 3 * 204 + 14 = 626. The
  // first cell is then centred at 204, its top edge 14 below the content's.
  const float pitch = UICharacterGachaCell::cellSize.y + cellGap;
  const float contentHeight = static_cast<float>(tab.datas.size()) * pitch + cellGap;
  GameObject& content = ScreenLayout::CreateElement(
      "Content", root, Vector2::zero(), {UICharacterGachaCell::cellSize.x, contentHeight});
  RectTransform& contentRect = *content.rectTransform();
  contentRect.SetAnchorMin({0.5f, 1.0f});
  contentRect.SetAnchorMax({0.5f, 1.0f});
  contentRect.SetPivot({0.5f, 1.0f});
  tab.scrollView->SetContent(&contentRect);

  for (std::size_t i = 0; i < tab.datas.size(); ++i) {
    const Vector2 position{0.0f, contentHeight / 2.0f - cellGap - pitch / 2.0f + cellGap / 2.0f -
                                     static_cast<float>(i) * pitch};
    tab.cells.push_back(
        &UICharacterGachaCell::Create(content, position, *tab.datas[i], *tab.resultView));
  }
  return tab;
}

void UICharacterGacha::OnDestroy() {
  if (resultView == nullptr) return;
  // Cleared first, so that the result screen's own OnDestroy does not write back into this tab.
  resultView->owner = nullptr;
  GameObject::Destroy(&resultView->gameObject());
  resultView = nullptr;
}

}  // namespace vanguard
