#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "definitions/enums.h"
#include "engine/component.h"
#include "engine/subscription.h"
#include "engine/subscription_set.h"

namespace vanguard {

class GameObject;
class GradeMark;
class Image;
class ScrollView;
class Text;
class UITreasureCell;
struct TreasureData;
struct TreasureInfo;

// The treasures panel over the main screen: three tabs by how a treasure is first
// obtained, a grid of them, and the detail of the selected one with its bonus now and at
// the next level, the offer to buy its first level or a level-up where it is sold, or
// else where it drops. The three balances it is paid with stay in view and up to date.
class UITreasure final : public Component {
 public:
  enum class TabType : int32_t {
    Gold = 0,
    RebirthPoint = 1,
    Amethyst = 2,
  };
  static constexpr int32_t tabCount = 3;
  static constexpr int32_t columnCount = 4;
  // The longer side of a currency icon on an offer.
  static constexpr float priceIconSize = 100.0f;

  // The tab that lists treasures first obtained that way; the Gold tab holds the drops.
  static TreasureOpenCost ConvertCostType(TabType type);
  // The currency a treasure's first level is bought with.
  static CostType ConvertCostType(TreasureOpenCost type);

  // Builds the screen, hidden, as a full-screen child of `parent` (the main screen's
  // canvas), registers it as the main screen's "treasure" screen while it lives and
  // answers its component.
  static UITreasure& Create(GameObject& parent);

  void GoldChanged(int32_t value);
  void RebirthPointChanged(int32_t value);
  void AmethystChanged(int32_t value);
  bool BackButtonClicked();
  void OnClickClose();
  void OnClickTap(int32_t type);
  void ChangeTab(TabType type);
  void RefreshList();
  void CellSelected(int32_t index, TreasureInfo& info, const TreasureData& data);
  void UpdateSelectedCell();
  void OnClickPurchaseButton();
  void OnClickLevelUpButton();

  ScrollView* scrollView = nullptr;
  std::vector<UITreasureCell*> cells;
  std::array<Image*, tabCount> tabHighlightList{};

  GameObject* objectDetail = nullptr;
  Image* imageIcon = nullptr;
  Image* imageBackground = nullptr;
  GradeMark* gradeMark = nullptr;
  Text* textLevel = nullptr;
  Text* textMaxLevel = nullptr;
  Text* textName = nullptr;
  Text* textDescription = nullptr;
  GameObject* objectNextLevel = nullptr;
  Text* textNextLevel = nullptr;
  Text* textNextLevelDescription = nullptr;
  GameObject* objectPrice = nullptr;
  Image* imagePrice = nullptr;
  Text* textPrice = nullptr;
  GameObject* objectOpen = nullptr;
  Image* imageOpen = nullptr;
  Text* textOpen = nullptr;
  Text* textRootTip = nullptr;
  Text* textGold = nullptr;
  Text* textRebirthPoint = nullptr;
  Text* textAmethyst = nullptr;

  TabType currentTab = TabType::Gold;
  TreasureInfo* selectedInfo = nullptr;
  const TreasureData* selectedData = nullptr;
  int32_t selectedCellIndex = -1;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // The treasures of the current tab, in definition order.
  const std::vector<const TreasureData*>& CurrentList();
  // The grid grows by a row of cells at a time, and its content fits the rows in use.
  void EnsureCells(std::size_t count);
  // Pays for the selected treasure's next level; false (after the toast) when short.
  bool Pay(CostType currency, int32_t price);
  void ShowDropLine(const TreasureData& data);

  GameObject* gridContent_ = nullptr;
  SubscriptionSet whileShown_;
  std::vector<Subscription> buttonClicks_;
  // The opener points at this screen, so it goes with it.
  Subscription opener_;
};

}  // namespace vanguard
