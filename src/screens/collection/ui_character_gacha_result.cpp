/*
 * Draws the heroes of a paid summon, credits them to the player and lets the player open them one
 * by one or all at once. PlayGacha shows the screen and starts a routine that, for each hero,
 * picks a grade by weight, picks a hero of that grade, adds it to the player's record, waits and
 * places an unopened cell. Opening is separate from drawing and goes through Reveal, which handles
 * the flash and the tap hint. The close button doubles as the sign that the summon is finished: it
 * is hidden at the start, shown once opening is complete, and the back button obeys it.
 */
#include "screens/collection/ui_character_gacha_result.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "definitions/character_data.h"
#include "definitions/character_drop_data.h"
#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/random.h"
#include "engine/rect_transform.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "presentation/screen_flash.h"
#include "presentation/sound_master.h"
#include "presentation/theme.h"
#include "progress/character_info.h"
#include "progress/user_data.h"
#include "screens/collection/ui_character_gacha.h"
#include "screens/collection/ui_character_gacha_result_cell.h"
#include "screens/common/collection_widgets.h"
#include "screens/common/escape_action.h"
#include "screens/common/message_master.h"
#include "screens/common/screen_layout.h"

namespace vanguard {
namespace {

constexpr float cellGap = 8.0f;
constexpr float gridCentreY = 50.0f;
constexpr int32_t visibleRows = 3;
constexpr Vector2 buttonSize{320.0f, 96.0f};

// Weights are tenths of a percent and finer: scaled to whole numbers so that the bands
// are exact integer ranges, truncated so a weight below 0.001 counts for nothing.
int32_t Weight(float grade) {
  return static_cast<int32_t>(grade * 1000.0f);
}

}  // namespace

UICharacterGachaResult& UICharacterGachaResult::Create(int32_t cellCount) {
  Canvas& canvas = ScreenLayout::CreateCanvas("UICharacterGachaResult", sortingOrder);
  GameObject& root = canvas.gameObject();
  GameObject& panel = ScreenLayout::CreateStretched("Parent", root);
  ScreenLayout::AddPanel(panel, kTheme.surface.revealBackdrop, true);
  UICharacterGachaResult& screen = root.AddComponent<UICharacterGachaResult>();

  screen.textTitle = &CollectionWidgets::CreateLabel(panel, "TextTitle", {0.0f, 540.0f},
                                                     {700.0f, 90.0f}, 46, kTheme.text.title);

  const Vector2 pitch{UICharacterGachaResultCell::cellSize.x * gridScale + cellGap,
                      UICharacterGachaResultCell::cellSize.y * gridScale + cellGap};
  // Rounds up to whole rows: if columnCount were 5, 11 cells would give (11 + 4) / 5 = 3 rows. The
  // view is at most visibleRows high, and further rows are reached by scrolling.
  const int32_t rows = (std::max(cellCount, 1) + columnCount - 1) / columnCount;
  const float contentHeight = static_cast<float>(rows) * pitch.y;
  const float viewHeight = static_cast<float>(std::min(rows, visibleRows)) * pitch.y;
  GameObject& view = ScreenLayout::CreateElement(
      "ScrollView", panel, {0.0f, gridCentreY},
      {static_cast<float>(columnCount) * pitch.x + cellGap, viewHeight});
  // Transparent, but it takes the drags that land between the cells.
  ScreenLayout::AddPanel(view, kTheme.surface.hitArea, true);
  screen.scrollView = &view.AddComponent<ScrollView>();
  GameObject& content = ScreenLayout::CreateElement(
      "Content", view, Vector2::zero(), {view.rectTransform()->sizeDelta().x, contentHeight});
  RectTransform& contentRect = *content.rectTransform();
  contentRect.SetAnchorMin({0.5f, 1.0f});
  contentRect.SetAnchorMax({0.5f, 1.0f});
  contentRect.SetPivot({0.5f, 1.0f});
  screen.scrollView->SetContent(&contentRect);

  for (int32_t i = 0; i < cellCount; ++i) {
    const int32_t row = i / columnCount;
    // A short last row is centred under the full ones.
    const int32_t inRow = std::min(columnCount, cellCount - row * columnCount);
    // Offset from the middle, in column widths: a row of 5 runs from -2 to 2, and a row of 2 sits
    // at -0.5 and 0.5. The float division keeps that half.
    const float column = static_cast<float>(i % columnCount) - static_cast<float>(inRow - 1) / 2.0f;
    const Vector2 position{column * pitch.x, contentHeight / 2.0f - pitch.y / 2.0f -
                                                 static_cast<float>(row) * pitch.y};
    UICharacterGachaResultCell& resultCell =
        UICharacterGachaResultCell::Create(content, position, gridScale, row == 0);
    screen.cells.push_back(&resultCell);
    // The index is captured by value, so each cell opens itself rather than wherever the loop
    // counter ended.
    screen.clicks_.push_back(
        resultCell.button->onClick.Subscribe([&screen, i] { screen.OpenCell(i); }));
  }

  // A summon of one hero uses this separate cell, with a scale of its own and centred where the
  // grid is.
  screen.cell = &UICharacterGachaResultCell::Create(panel, {0.0f, gridCentreY}, singleScale, true);
  screen.clicks_.push_back(
      screen.cell->button->onClick.Subscribe([&screen] { screen.OpenOneCell(); }));

  screen.textTapHint = &CollectionWidgets::CreateLabel(panel, "TextTapHint", {0.0f, -384.0f},
                                                       {700.0f, 56.0f}, 32, kTheme.text.mystery);
  screen.textTapHint->SetText(Localize("ui.gacha.taphint"));
  screen.textTapHint->gameObject().SetActive(false);

  Button& openAll =
      CollectionWidgets::CreateButton(panel, "ButtonAllOpen", {0.0f, -470.0f}, buttonSize,
                                      kTheme.button.openAll, Localize("ui.gacha.openall"), 32);
  screen.objectAllOpenButton = &openAll.gameObject();
  screen.clicks_.push_back(openAll.onClick.Subscribe([&screen] { screen.OnClickAllOpenButton(); }));
  Button& close =
      CollectionWidgets::CreateButton(panel, "ButtonClose", {0.0f, -590.0f}, buttonSize,
                                      kTheme.button.primary, Localize("ui.gacha.close"), 32);
  screen.closeButton = &close.gameObject();
  screen.clicks_.push_back(close.onClick.Subscribe([&screen] { screen.OnClickClose(); }));

  // Over the cards and buttons, under nothing: it takes no touches.
  GameObject& flash = ScreenLayout::CreateStretched("Flash", panel);
  screen.imageFlash = &ScreenLayout::AddPanel(flash, kTheme.accent.flash, false);
  flash.SetActive(false);

  root.SetActive(false);
  return screen;
}

void UICharacterGachaResult::PlayGacha(const CharacterDropData& drop) {
  // Set before the routine starts, because the routine reads it. The screen is likewise activated
  // before StartRoutine, since its routine stops when it is hidden. A routine left from an earlier
  // summon is stopped, so that two do not fill the same cells.
  currentData = &drop;
  closeButton->SetActive(false);
  objectAllOpenButton->SetActive(false);
  textTitle->SetText(Localize(drop.nameKey));
  gameObject().SetActive(true);
  StopRoutine(routine_);
  routine_ = StartRoutine(PlayGachaRoutine(drop.count));
}

void UICharacterGachaResult::OpenCell(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= cells.size()) return;
  Reveal({cells[static_cast<std::size_t>(index)]});
  // Not reached while heroes are still being drawn, even if all cells so far are open. The
  // open-all button, which appears at the end of the draw, then leads to the close button.
  if (AllCellsOpened()) closeButton->SetActive(true);
}

void UICharacterGachaResult::OpenOneCell() {
  Reveal({cell});
  closeButton->SetActive(true);
}

void UICharacterGachaResult::OnClickAllOpenButton() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  // This includes cells the draw left empty; they count as opened and so trigger no flash.
  Reveal(cells);
  closeButton->SetActive(true);
}

void UICharacterGachaResult::Reveal(const std::vector<UICharacterGachaResultCell*>& opened) {
  // Gathered before each Open, which would make the cell count as opened and hide it from the
  // test. One flag serves the whole batch, so opening three of the rarest heroes at once gives one
  // flash and one sound.
  bool rarest = false;
  for (UICharacterGachaResultCell* resultCell : opened) {
    // Opening an open cell again is nothing, and no second moment.
    rarest = rarest || (!resultCell->IsOpened() && resultCell->IsRarest());
    resultCell->Open();
  }
  RefreshTapHint();
  if (!rarest) return;
  ScreenFlash::Play(*imageFlash, kTheme.accent.flash);
  SoundMaster::Instance().PlaySFX(SoundType::gachaopen, 1.0f);
}

void UICharacterGachaResult::RefreshTapHint() {
  const auto waiting = [](const UICharacterGachaResultCell* resultCell) {
    // An inactive cell has no hero to tap, so only a visible, unopened one keeps the hint up.
    return resultCell->gameObject().activeSelf() && !resultCell->IsOpened();
  };
  textTapHint->gameObject().SetActive(waiting(cell) ||
                                      std::any_of(cells.begin(), cells.end(), waiting));
}

void UICharacterGachaResult::OnClickClose() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  gameObject().SetActive(false);
  MessageMaster::Instance().ShowReviewPopupOnce();
}

bool UICharacterGachaResult::BackButtonClicked() {
  // Until the close button is visible, a back press does nothing to this screen.
  if (closeButton->activeSelf()) gameObject().SetActive(false);
  // Consumed either way: a back press must not close the shop beneath during a draw.
  return true;
}

int32_t UICharacterGachaResult::GetRandomGrade(const CharacterDropData& drop) {
  const int32_t w1 = Weight(drop.grade_1);
  const int32_t w2 = Weight(drop.grade_2);
  const int32_t w3 = Weight(drop.grade_3);
  const int32_t w4 = Weight(drop.grade_4);
  const int32_t total = w1 + w2 + w3 + w4;
  // The weights form consecutive bands in [0, total): 50, 30, 15 and 5 become bands ending at
  // 50000, 80000, 95000 and 100000, so r = 85000 gives grade 3. Only proportions count; the
  // weights need not add up to 100. If all are zero, r is 0, no band matches and the last line
  // answers grade 2.
  const int32_t r = total > 0 ? Random::Range(0, total) : 0;
  if (r < w1) return 1;
  if (r < w1 + w2) return 2;
  if (r < w1 + w2 + w3) return 3;
  if (r < total) return 4;
  return 2;
}

const CharacterData* UICharacterGachaResult::GetRandomCharacter(const CharacterDropData& drop) {
  const int32_t grade = GetRandomGrade(drop);
  std::vector<const CharacterData*> candidates;
  for (const CharacterData* hero : UserData::Instance().CharacterDataList())
    if (hero->grade == grade) candidates.push_back(hero);
  if (candidates.empty()) {
    Debug::LogError("summon " + drop.assetName + " drew grade " + std::to_string(grade) +
                    ", which no hero has");
    return nullptr;
  }
  // Heroes within a grade are equally likely, so a hero's own chance is the grade's chance divided
  // by the number of heroes in it.
  return candidates[static_cast<std::size_t>(
      Random::Range(0, static_cast<int32_t>(candidates.size())))];
}

void UICharacterGachaResult::OnEnable() {
  SoundMaster::Instance().PlaySFX(SoundType::popup, 1.0f);
  EscapeAction::Instance().AddEscapeAction({this, &UICharacterGachaResult::BackButtonClicked});
}

void UICharacterGachaResult::OnDisable() {
  textTapHint->gameObject().SetActive(false);
  imageFlash->gameObject().SetActive(false);
  // The routine stops with the screen; a draw cut short hands out nothing more.
  isDrawing_ = false;
  if (EscapeAction::HasInstance())
    EscapeAction::Instance().RemoveEscapeAction({this, &UICharacterGachaResult::BackButtonClicked});
}

void UICharacterGachaResult::OnDestroy() {
  // The tab clears `owner` before it destroys this screen, so the pointer is still set only when
  // this screen goes first.
  if (owner != nullptr) owner->resultView = nullptr;
}

Routine UICharacterGachaResult::PlayGachaRoutine(int32_t count) {
  isDrawing_ = true;
  // Every cell starts empty: cells the draw does not reach stay so, and count as opened.
  for (UICharacterGachaResultCell* resultCell : cells) resultCell->Clear();
  cell->Clear();
  // A copy in the routine's own frame: the offer a caller passed need not outlive the first
  // reveal's wait, and the later draws read it after that.
  const CharacterDropData drop = *currentData;

  RefreshTapHint();

  if (count == 1) {
    // Credited before the wait, so the hero is already in the player's record if the screen is
    // hidden during the pause.
    const Drawn drawn = DrawAndCredit(drop);
    co_await WaitForSeconds(RevealDelay(drawn.hero));
    Place(*cell, drawn);
    RefreshTapHint();
    isDrawing_ = false;
    co_return;
  }

  // Draws no more heroes than there are cells, so the grid must have at least `count` of them;
  // UICharacterGacha sizes it by its largest offer.
  for (std::size_t index = 0; index < cells.size(); ++index) {
    if (static_cast<int32_t>(index) >= count) continue;  // stays hidden and empty
    const Drawn drawn = DrawAndCredit(drop);
    co_await WaitForSeconds(RevealDelay(drawn.hero));
    if (drawn.hero == nullptr) continue;
    Place(*cells[index], drawn);
    RefreshTapHint();
    // The newest cell is at the bottom of what has been drawn so far.
    scrollView->SetVerticalNormalizedPosition(0.0f);
  }
  co_await WaitForSeconds(0.5f);
  isDrawing_ = false;
  objectAllOpenButton->SetActive(true);
}

UICharacterGachaResult::Drawn UICharacterGachaResult::DrawAndCredit(const CharacterDropData& drop) {
  Drawn drawn{GetRandomCharacter(drop)};
  if (drawn.hero == nullptr) return drawn;
  UserData& user = UserData::Instance();
  // The copies are noted right after crediting: a hero held 4 times and drawn twice in one summon
  // is labelled 5 and then 6, not 6 on both cells.
  for (CharacterInfo* info : user.Characters()) {
    if (info->id == drawn.hero->id) {
      user.AddCharacter(*info, 1);
      // As of this draw: a later cell of the same hero shows one more.
      drawn.copies = info->count;
      drawn.awaken = info->awaken;
      break;
    }
  }
  return drawn;
}

void UICharacterGachaResult::Place(UICharacterGachaResultCell& target, const Drawn& drawn) {
  if (drawn.hero == nullptr) return;
  // Filled before it is activated, so that no half-filled cell is seen.
  target.SetCell(*drawn.hero);
  target.ShowCopies(drawn.copies, drawn.awaken);
  target.gameObject().SetActive(true);
}

float UICharacterGachaResult::RevealDelay(const CharacterData* hero) {
  // Rarer heroes keep the player waiting a little longer for the reveal.
  const int32_t grade = hero != nullptr ? hero->grade : 1;
  // Grades 1 and 2 wait 0.1 seconds, grade 3 waits 0.45 and grade 4 waits 0.6. A null hero counts
  // as grade 1.
  return grade <= 2 ? 0.1f : static_cast<float>(grade) * 0.15f;
}

bool UICharacterGachaResult::AllCellsOpened() const {
  // Not while heroes are still to come: the cells the draw has not reached yet are empty.
  if (isDrawing_) return false;
  // Cells beyond the number drawn were cleared and report as opened, so a small summon in a large
  // grid can still be completed.
  return std::all_of(cells.begin(), cells.end(), [](const UICharacterGachaResultCell* resultCell) {
    return resultCell->IsOpened();
  });
}

}  // namespace vanguard
