/*
 * Runs the treasure screen: three currency tabs over a grid of treasures, with a detail panel for
 * the selected one and its purchase or level-up. Showing the screen triggers OnEnable, which
 * listens for balance changes and opens the first tab; ChangeTab fills the grid through
 * RefreshList and selects the first cell. CellSelected is where selections meet: it stores the
 * treasure, draws the panel, picks the offer and refreshes the grid. The offer buttons act on that
 * stored selection, pay first, change the record and then call CellSelected again. Cells are made
 * on demand and reused by all tabs.
 */
#include "screens/collection/ui_treasure.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "definitions/common_logic.h"
#include "definitions/treasure_data.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/rect_transform.h"
#include "engine/text_format.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "presentation/sound_master.h"
#include "presentation/sprite_master.h"
#include "presentation/theme.h"
#include "progress/toasts.h"
#include "progress/treasure_info.h"
#include "progress/user_data.h"
#include "screens/collection/ui_treasure_cell.h"
#include "screens/common/collection_widgets.h"
#include "screens/common/escape_action.h"
#include "screens/common/grade_mark.h"
#include "screens/common/screen_layout.h"
#include "screens/common/screen_names.h"
#include "screens/common/screen_openers.h"

namespace vanguard {
namespace {

constexpr Vector2 kTreasureBoxSize{730.0f, 1300.0f};
constexpr Vector2 kOfferSize{400.0f, 110.0f};
// The upper and lower edge of the grid, measured from the centre of the box: 20 down to -640 gives
// a view 660 high, centred at -310.
constexpr float kGridTop = 20.0f;
constexpr float kGridBottom = -640.0f;
constexpr float kGridPadding = 8.0f;
// The distance from one cell to the next, which is the cell plus a gap of 8 in both directions.
constexpr Vector2 kPitch{UITreasureCell::cellSize.x + 8.0f, UITreasureCell::cellSize.y + 8.0f};
// At or above this a treasure drops at every later stage.
constexpr int32_t kNoUpperStage = 9998;

std::string Whole(int32_t value) {
  return TextFormat::FormatNumber(value, "n0", TextFormat::CurrentCulture());
}

// Icons take no touches, so those on the tabs and offers leave the tap to their button.
Image& CreateIcon(GameObject& parent, std::string name, Vector2 position, float side) {
  GameObject& object = ScreenLayout::CreateElement(std::move(name), parent, position, {side, side});
  Image& image = object.AddComponent<Image>();
  image.SetRaycastTarget(false);
  return image;
}

// A currency icon with its balance beside it.
Text& CreateCounter(GameObject& parent, std::string name, const char* icon, Vector2 position) {
  GameObject& object =
      ScreenLayout::CreateElement(std::move(name), parent, position, {220.0f, 54.0f});
  CreateIcon(object, "Icon", {-80.0f, 0.0f}, 46.0f).SetSprite(icon);
  return CollectionWidgets::CreateLabel(object, "Text", {25.0f, 0.0f}, {150.0f, 54.0f}, 28,
                                        kTheme.text.normal, TextAnchor::MiddleLeft);
}

// An offer: its currency's icon, the amount and what the tap does.
Button& CreateOffer(GameObject& parent, std::string name, Color color, Image*& icon, Text*& amount,
                    std::string caption) {
  // Both offers are built at this same place, so at most one may be active; CellSelected sees to
  // that.
  Button& button = CollectionWidgets::CreateButton(parent, std::move(name), {120.0f, -120.0f},
                                                   kOfferSize, color, "");
  GameObject& object = button.gameObject();
  // `icon` and `amount` are references to the screen's own pointers, which this fills in so that
  // CellSelected can change the price later.
  icon = &CreateIcon(object, "ImageCost", {-140.0f, 0.0f}, UITreasure::priceIconSize);
  amount = &CollectionWidgets::CreateLabel(object, "TextCost", {55.0f, 20.0f}, {270.0f, 50.0f}, 34,
                                           kTheme.accent.highlight);
  CollectionWidgets::CreateLabel(object, "TextCaption", {55.0f, -28.0f}, {270.0f, 40.0f}, 26)
      .SetText(std::move(caption));
  return button;
}

// Subscribes a button to what its tap does.
using Subscribe = std::function<void(Button& button, std::function<void()> handler)>;

// Tabs, in TabType order, each captioned with its currency.
struct Tab {
  const char* name;
  const char* icon;
  // A localization key, turned into text by CreateTabs.
  const char* caption;
};
// The position in this table is the number that OnClickTap casts to TabType, so the order here
// must follow the enum.
constexpr std::array<Tab, UITreasure::tabCount> kTabs = {{
    {"TabGold", "cost_gold", "ui.treasuretab.drop"},
    {"TabRebirthPoint", "cost_resetpoint", "ui.resetpoint"},
    {"TabAmethyst", "cost_gem", "ui.gem"},
}};

// The detail panel: everything in it but its frame goes when there is nothing selected.
void CreateDetail(UITreasure& screen, GameObject& box, const Subscribe& subscribe) {
  GameObject& panel = ScreenLayout::CreateElement("Detail", box, {0.0f, 315.0f}, {700.0f, 370.0f});
  ScreenLayout::AddPanel(panel, kTheme.surface.panel, false);
  // Hiding this inner object empties the panel, while the frame around it stays visible.
  GameObject& detail = ScreenLayout::CreateStretched("Content", panel);
  screen.objectDetail = &detail;
  GameObject& background =
      ScreenLayout::CreateElement("ImageBackground", detail, {-225.0f, 45.0f}, {190.0f, 190.0f});
  screen.imageBackground = &ScreenLayout::AddPanel(background, Color::white(), false);
  screen.imageIcon = &CreateIcon(detail, "ImageIcon", {-225.0f, 45.0f}, UITreasureCell::iconSize);
  screen.gradeMark = &GradeMark::Create(detail, {-225.0f, 126.0f}, 26.0f);
  screen.textLevel = &CollectionWidgets::CreateLabel(detail, "TextLevel", {-225.0f, -85.0f},
                                                     {220.0f, 40.0f}, 30, kTheme.accent.highlight);
  screen.textMaxLevel = &CollectionWidgets::CreateLabel(detail, "TextMaxLevel", {-225.0f, -128.0f},
                                                        {220.0f, 36.0f}, 24, kTheme.text.muted);
  screen.textName =
      &CollectionWidgets::CreateLabel(detail, "TextName", {120.0f, 140.0f}, {420.0f, 54.0f}, 36,
                                      kTheme.text.title, TextAnchor::MiddleLeft);
  screen.textDescription =
      &CollectionWidgets::CreateLabel(detail, "TextDescription", {120.0f, 88.0f}, {420.0f, 48.0f},
                                      28, kTheme.text.normal, TextAnchor::MiddleLeft);

  // Shown for an obtained treasure that can still grow; CellSelected hides the whole block
  // otherwise.
  GameObject& next =
      ScreenLayout::CreateElement("ObjectNextLevel", detail, {120.0f, 8.0f}, {420.0f, 96.0f});
  ScreenLayout::AddPanel(next, kTheme.surface.nextLevel, false);
  screen.objectNextLevel = &next;
  screen.textNextLevel =
      &CollectionWidgets::CreateLabel(next, "TextNextLevel", {0.0f, 24.0f}, {396.0f, 36.0f}, 24,
                                      kTheme.text.nextLevel, TextAnchor::MiddleLeft);
  screen.textNextLevelDescription = &CollectionWidgets::CreateLabel(
      next, "TextNextLevelDescription", {0.0f, -18.0f}, {396.0f, 44.0f}, 26, kTheme.text.normal,
      TextAnchor::MiddleLeft);

  Button& levelUp = CreateOffer(detail, "ObjectPrice", kTheme.button.grow, screen.imagePrice,
                                screen.textPrice, Localize("ui.treasurelevelup"));
  screen.objectPrice = &levelUp.gameObject();
  subscribe(levelUp, [&screen] { screen.OnClickLevelUpButton(); });
  Button& open = CreateOffer(detail, "ObjectOpen", kTheme.button.open, screen.imageOpen,
                             screen.textOpen, Localize("ui.treasurebuy"));
  screen.objectOpen = &open.gameObject();
  subscribe(open, [&screen] { screen.OnClickPurchaseButton(); });
  // Uses the same space as the two offers: a dropped treasure shows this line, the others may show
  // an offer.
  screen.textRootTip =
      &CollectionWidgets::CreateLabel(detail, "TextRootTip", {120.0f, -120.0f}, {420.0f, 100.0f},
                                      26, kTheme.text.muted, TextAnchor::MiddleLeft);
}

// The tabs stand side by side at x -235, 0 and 235. Each has a gold strip at its foot, of which
// ChangeTab leaves just the current one visible.
void CreateTabs(UITreasure& screen, GameObject& box, const Subscribe& subscribe) {
  for (int32_t i = 0; i < UITreasure::tabCount; ++i) {
    const Tab& tab = kTabs[static_cast<std::size_t>(i)];
    Button& button = CollectionWidgets::CreateButton(
        box, tab.name, {-235.0f + 235.0f * static_cast<float>(i), 75.0f}, {225.0f, 90.0f},
        kTheme.button.treasureTab, "");
    GameObject& highlight = ScreenLayout::CreateElement("ImageHighlight", button.gameObject(),
                                                        {0.0f, -39.0f}, {225.0f, 12.0f});
    screen.tabHighlightList[static_cast<std::size_t>(i)] =
        &ScreenLayout::AddPanel(highlight, kTheme.accent.gold, false);
    CreateIcon(button.gameObject(), "Icon", {-82.0f, 4.0f}, 48.0f).SetSprite(tab.icon);
    CollectionWidgets::CreateLabel(button.gameObject(), "Text", {24.0f, 4.0f}, {170.0f, 60.0f}, 24)
        .SetText(Localize(tab.caption));
    // The index is captured by value, because the loop variable is gone by the time the button is
    // tapped.
    subscribe(button, [&screen, i] { screen.OnClickTap(i); });
  }
}

// The grid scrolls up and down; its content is anchored to the top of the view.
GameObject& CreateGrid(UITreasure& screen, GameObject& box) {
  const float gridHeight = kGridTop - kGridBottom;
  GameObject& view = ScreenLayout::CreateElement(
      "ScrollView", box, {0.0f, (kGridTop + kGridBottom) / 2.0f}, {700.0f, gridHeight});
  // The view takes the drags that land between the cells.
  ScreenLayout::AddPanel(view, kTheme.surface.panel, true);
  screen.scrollView = &view.AddComponent<ScrollView>();
  // Starts with no height; EnsureCells sets it to fit the rows of the current tab.
  GameObject& content = ScreenLayout::CreateElement("Content", view, {0.0f, 0.0f}, {700.0f, 0.0f});
  RectTransform& contentRect = *content.rectTransform();
  // Anchored and pivoted at its top edge, the content grows downwards, so the first row stays in
  // place when the height changes.
  contentRect.SetAnchorMin({0.5f, 1.0f});
  contentRect.SetAnchorMax({0.5f, 1.0f});
  contentRect.SetPivot({0.5f, 1.0f});
  screen.scrollView->SetContent(&contentRect);
  return content;
}

}  // namespace

// The first tab spends nothing: TabType::Gold falls to the default and lists the treasures that
// are dropped.
TreasureOpenCost UITreasure::ConvertCostType(TabType type) {
  switch (type) {
    case TabType::RebirthPoint:
      return TreasureOpenCost::ResetPoint;
    case TabType::Amethyst:
      return TreasureOpenCost::Gem;
    default:
      return TreasureOpenCost::Drop;
  }
}

CostType UITreasure::ConvertCostType(TreasureOpenCost type) {
  // The definition owns the rule; a bare probe asks it without a treasure at hand.
  TreasureData probe;
  // Only the opening cost type is filled in, as the one input this rule is asked about here.
  probe.openCostType = type;
  return probe.OpenCostCurrency();
}

// Builds the screen once and leaves it hidden. The opener registered at the end just activates it,
// and all filling with current data is left to OnEnable.
UITreasure& UITreasure::Create(GameObject& parent) {
  GameObject& root = ScreenLayout::CreateStretched("UITreasure", parent);
  // The full-screen shade takes touches, so taps beside the box do not reach what lies behind the
  // screen.
  ScreenLayout::AddPanel(root, kTheme.surface.shade, true);
  // Hidden before the screen is attached: showing it needs the widgets built below.
  root.SetActive(false);
  UITreasure& screen = root.AddComponent<UITreasure>();
  // Keeps each subscription in the screen itself, since the handlers refer to the screen and must
  // end with it. The helper is needed only while the widgets are built.
  const Subscribe subscribe = [&screen](Button& button, std::function<void()> handler) {
    screen.buttonClicks_.push_back(button.onClick.Subscribe(std::move(handler)));
  };

  GameObject& box = ScreenLayout::CreateElement("Box", root, {0.0f, 0.0f}, kTreasureBoxSize);
  ScreenLayout::AddPanel(box, kTheme.surface.box, true);
  CollectionWidgets::CreateLabel(box, "Title", {0.0f, 605.0f}, {500.0f, 70.0f}, 42,
                                 kTheme.text.title)
      .SetText(Localize("ui.treasure"));
  Button& close = CollectionWidgets::CreateButton(box, "ButtonClose", {310.0f, 605.0f},
                                                  {80.0f, 80.0f}, kTheme.button.neutral, "X", 36);
  subscribe(close, [&screen] { screen.OnClickClose(); });

  screen.textGold = &CreateCounter(box, "Gold", "cost_gold", {-235.0f, 535.0f});
  screen.textRebirthPoint = &CreateCounter(box, "RebirthPoint", "cost_resetpoint", {0.0f, 535.0f});
  screen.textAmethyst = &CreateCounter(box, "Amethyst", "cost_gem", {235.0f, 535.0f});

  CreateDetail(screen, box, subscribe);
  CreateTabs(screen, box, subscribe);
  screen.gridContent_ = &CreateGrid(screen, box);

  screen.opener_ = ScreenOpeners::Register(std::string(ScreenNames::treasureScreen),
                                           [&screen] { screen.gameObject().SetActive(true); });
  return screen;
}

// Like the two methods below, it ignores the value it is handed and reads the balance from the
// record. That is why OnEnable can call all three with 0 to fill the counters.
void UITreasure::GoldChanged(int32_t /*value*/) {
  textGold->SetText(Whole(UserData::Instance().Gold()));
}

void UITreasure::RebirthPointChanged(int32_t /*value*/) {
  textRebirthPoint->SetText(Whole(UserData::Instance().ResetPoint()));
}

void UITreasure::AmethystChanged(int32_t /*value*/) {
  textAmethyst->SetText(Whole(UserData::Instance().Gem()));
}

// Closes the screen like OnClickClose, but without the button sound.
bool UITreasure::BackButtonClicked() {
  gameObject().SetActive(false);
  return true;
}

void UITreasure::OnClickClose() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  gameObject().SetActive(false);
}

void UITreasure::OnClickTap(int32_t type) {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  // Clamping keeps the cast within the tabs and the highlight array: -1 becomes 0, and 5 becomes 2
  // with three tabs.
  ChangeTab(static_cast<TabType>(std::clamp(type, 0, tabCount - 1)));
}

// Rebuilds the grid for the tab and moves the selection along, so that the panel does not go on
// showing a treasure of the tab just left.
void UITreasure::ChangeTab(TabType type) {
  currentTab = type;
  for (int32_t i = 0; i < tabCount; ++i)
    tabHighlightList[static_cast<std::size_t>(i)]->gameObject().SetActive(
        i == static_cast<int32_t>(type));
  // Must come before the selection below: it makes sure that cells.front() exists when the list is
  // not empty and sets the cells to the new tab's treasures.
  RefreshList();
  // Done after the refresh, which may have changed the height of the content, so that each tab
  // opens at its beginning.
  scrollView->SetVerticalNormalizedPosition(1.0f);
  if (!CurrentList().empty()) {
    cells.front()->OnSelectCell();
    return;
  }
  // A tab with nothing in it has nothing to select: the panel stays empty.
  selectedInfo = nullptr;
  // The pointers and the index are cleared together: null pointers make the offer handlers return
  // early, and -1 matches no cell in UpdateSelectedCell.
  selectedData = nullptr;
  selectedCellIndex = -1;
  objectDetail->SetActive(false);
  UpdateSelectedCell();
}

// Returns a reference, so a tab without an entry needs an empty list that outlives the call; the
// static one serves for that.
const std::vector<const TreasureData*>& UITreasure::CurrentList() {
  static const std::vector<const TreasureData*> none;
  const auto& lists = UserData::Instance().TreasureDataCostDict();
  const auto found = lists.find(ConvertCostType(currentTab));
  return found == lists.end() ? none : found->second;
}

// Adds cells until there are enough for `count` and does not remove any. Cells left over from a
// longer tab are hidden by RefreshList.
void UITreasure::EnsureCells(std::size_t count) {
  while (cells.size() < count) {
    const std::size_t i = cells.size();
    // Centres the columns around x 0. With four columns and a pitch of 100, for example, they
    // would stand at -150, -50, 50 and 150.
    const float left = -static_cast<float>(columnCount - 1) * kPitch.x / 2.0f;
    const Vector2 position{left + static_cast<float>(i % columnCount) * kPitch.x,
                           -kGridPadding - static_cast<float>(i / columnCount) * kPitch.y};
    cells.push_back(&UITreasureCell::Create(*gridContent_, position));
  }
  // Rounds up so that a part-filled last row counts in full: nine treasures in four columns would
  // need (9 + 3) / 4 = 3 rows. The height follows the current list and not the number of cells, so
  // a short tab does not scroll into empty space.
  const std::size_t rows = (count + columnCount - 1) / columnCount;
  RectTransform& content = *gridContent_->rectTransform();
  content.SetSizeDelta(
      {content.sizeDelta().x, static_cast<float>(rows) * kPitch.y + 2.0f * kGridPadding});
}

// Sets every cell from the current tab and the record. A cell's index is also its place in the
// list, and selectedCellIndex relies on this match.
void UITreasure::RefreshList() {
  const std::vector<const TreasureData*>& list = CurrentList();
  EnsureCells(list.size());
  const auto& owned = UserData::Instance().TreasureInfoDict();
  for (std::size_t i = 0; i < cells.size(); ++i) {
    UITreasureCell& cell = *cells[i];
    // An entry in the record does not mean that the treasure is obtained, since one at level 0 is
    // listed too and offered for sale. Cells past the end of the list and treasures without an
    // entry are hidden; the others keep their places.
    const auto found = i < list.size() ? owned.find(list[i]->id) : owned.end();
    if (found == owned.end()) {
      cell.gameObject().SetActive(false);
      continue;
    }
    // The callback leads back to CellSelected with the same index, so a selection can be marked in
    // the grid as well as drawn in the panel.
    cell.SetTreasure(static_cast<int32_t>(i), *found->second, *list[i],
                     [this](int32_t index, TreasureInfo& info, const TreasureData& data) {
                       CellSelected(index, info, data);
                     });
    cell.gameObject().SetActive(true);
  }
}

// Draws the panel for a treasure and makes it the one the offers act on. It also serves as the
// refresh after a purchase or level-up. The treasure is kept by address, so `info` and `data` must
// outlive the selection.
void UITreasure::CellSelected(int32_t index, TreasureInfo& info, const TreasureData& data) {
  objectDetail->SetActive(true);
  UITreasureCell::DrawTreasure(*imageBackground, *imageIcon, *textLevel, *gradeMark, info, data);
  selectedCellIndex = index;
  selectedInfo = &info;
  selectedData = &data;

  const int32_t level = info.level;
  textMaxLevel->SetText(
      TextFormat::Format(Localize("ui.treasuremaxlevel"), {int64_t{data.maxLevel}}));
  // The icon name doubles as the localization key of the title.
  textName->SetText(Localize(data.icon));
  // Not obtained yet, it shows what its first level gives.
  textDescription->SetText(CommonLogic::GetPassiveString(data.type, data.GetValue(level)));

  // Both offers go off first, so that just the one chosen below comes back and none is left over
  // from the previous selection.
  objectOpen->SetActive(false);
  objectPrice->SetActive(false);
  // With a maxLevel of 10, levels 1 to 9 have a next level to preview. Level 0 has none, because
  // its next step is the purchase, and level 10 is the end.
  const bool hasNext = level > 0 && level < data.maxLevel;
  objectNextLevel->SetActive(hasNext);
  if (hasNext) {
    textNextLevel->SetText(
        TextFormat::Format(Localize("ui.treasurenextlevel"), {int64_t{level} + 1}));
    textNextLevelDescription->SetText(
        CommonLogic::GetPassiveString(data.type, data.GetValue(level + 1)));
  }

  if (data.openCostType == TreasureOpenCost::Drop) {
    // A dropped treasure grows only through further drops and rewards.
    ShowDropLine(data);
  } else {
    textRootTip->gameObject().SetActive(false);
    const SpriteMaster* sprites = SpriteMaster::instance;
    // Level 0 offers the purchase in the currency that opens the treasure. From level 1 up to the
    // one before the last, the level-up is offered in its own currency, which may be a different
    // one. At the top level neither shows.
    if (level <= 0) {
      objectOpen->SetActive(true);
      textOpen->SetText(Whole(data.openCost));
      if (sprites != nullptr)
        sprites->SetImageSprite(*imageOpen, ConvertCostType(data.openCostType), priceIconSize);
    } else if (level < data.maxLevel) {
      objectPrice->SetActive(true);
      textPrice->SetText(Whole(data.GetLevelUpCost(level)));
      if (sprites != nullptr) sprites->SetImageSprite(*imagePrice, data.levelUpType, priceIconSize);
    }
  }

  // The grid is drawn again so that its cells follow a changed level, and then the mark is put on
  // the selected cell.
  RefreshList();
  UpdateSelectedCell();
}

// Picks the line by the stage range. A lower stage of 0 means attendance, whatever the upper one
// is. Otherwise 5 to 9999 reads as from stage 5 on, 7 to 7 as the single stage 7, and 3 to 10 as a
// range. The comparison is strict, so 9998 itself still counts as an upper bound.
void UITreasure::ShowDropLine(const TreasureData& data) {
  std::string line;
  const int64_t low = data.dropMinStage;
  const int64_t high = data.dropMaxStage;
  if (low == 0)
    line = Localize("treasuredrop.attendance");
  else if (high > kNoUpperStage)
    line = TextFormat::Format(Localize("treasuredrop.minstage"), {low});
  else if (low == high)
    line = TextFormat::Format(Localize("treasuredrop.onestage"), {low, high});
  else
    line = TextFormat::Format(Localize("treasuredrop.scopestage"), {low, high});
  textRootTip->SetText(std::move(line));
  textRootTip->gameObject().SetActive(true);
}

// Goes over all cells, so the previous mark is cleared in the same pass that sets the new one; an
// index of -1 clears them all.
void UITreasure::UpdateSelectedCell() {
  for (std::size_t i = 0; i < cells.size(); ++i)
    cells[i]->SetSelected(static_cast<int32_t>(i) == selectedCellIndex);
}

// Takes the whole price or nothing. On false the player has already been told what is lacking and
// the caller just stops; on true the price is gone, so the caller must grant what was bought.
bool UITreasure::Pay(CostType currency, int32_t price) {
  UserData& user = UserData::Instance();
  if (!user.IsEnoughCost(currency, price)) {
    Toasts::Normal(TextFormat::Format(Localize("message.notenoughcosttype"),
                                      {CommonLogic::GetCostString(currency)}));
    return false;
  }
  user.UseCost(currency, price);
  return true;
}

void UITreasure::OnClickPurchaseButton() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  // An empty tab leaves nothing selected, and the taps then end here.
  if (selectedInfo == nullptr || selectedData == nullptr) return;
  // Only a treasure not yet obtained is for sale; the button shows for nothing else.
  if (selectedInfo->level > 0 || selectedData->openCostType == TreasureOpenCost::Drop) return;
  // Paid before the treasure is added, so a balance that is too small leaves the record unchanged.
  if (!Pay(ConvertCostType(selectedData->openCostType), selectedData->openCost)) return;
  UserData::Instance().AddTreasure(*selectedInfo);
  RefreshList();
  // Draws the same selection again: with the level now above 0, the purchase gives way to the
  // level-up offer.
  CellSelected(selectedCellIndex, *selectedInfo, *selectedData);
  SoundMaster::Instance().PlaySFX(SoundType::gradeup, 1.0f);
}

// Raises the selected treasure by one level per tap. It repeats the conditions under which
// CellSelected shows the offer, so a call outside them costs nothing.
void UITreasure::OnClickLevelUpButton() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  if (selectedInfo == nullptr || selectedData == nullptr) return;
  const int32_t level = selectedInfo->level;
  if (level <= 0 || level >= selectedData->maxLevel ||
      selectedData->openCostType == TreasureOpenCost::Drop)
    return;
  // The price is that of the current level, the same one the button shows, and is therefore taken
  // before the level is raised.
  if (!Pay(selectedData->levelUpType, selectedData->GetLevelUpCost(level))) return;
  UserData::Instance().LevelUpTreasure(*selectedInfo, 1);
  RefreshList();
  CellSelected(selectedCellIndex, *selectedInfo, *selectedData);
  SoundMaster::Instance().PlaySFX(SoundType::levelup, 1.0f);
}

// Runs each time the screen is shown and needs the finished widgets, since it fills the counters
// and opens a tab straight away.
void UITreasure::OnEnable() {
  SoundMaster::Instance().PlaySFX(SoundType::popup, 1.0f);
  whileShown_.Add(UserData::GoldChanged.Subscribe([this](int32_t value) { GoldChanged(value); }));
  whileShown_.Add(
      UserData::ResetPointChanged.Subscribe([this](int32_t value) { RebirthPointChanged(value); }));
  whileShown_.Add(
      UserData::GemChanged.Subscribe([this](int32_t value) { AmethystChanged(value); }));
  // The balances may have changed while the screen was hidden and not listening, so all three are
  // read once now.
  GoldChanged(0);
  RebirthPointChanged(0);
  AmethystChanged(0);
  // OnDisable removes the entry with this same pair of object and method, so the two must stay
  // alike.
  EscapeAction::Instance().AddEscapeAction({this, &UITreasure::BackButtonClicked});
  // The screen opens on the first tab every time, whichever one was last in use.
  ChangeTab(TabType::Gold);
}

// Undoes what OnEnable set up, so that a hidden screen neither follows the balances nor answers
// the back button.
void UITreasure::OnDisable() {
  whileShown_.Clear();
  // The screen can be disabled when there is no EscapeAction, and then there is no entry to
  // remove.
  if (EscapeAction::HasInstance())
    EscapeAction::Instance().RemoveEscapeAction({this, &UITreasure::BackButtonClicked});
}

}  // namespace vanguard
