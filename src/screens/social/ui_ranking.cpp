/*
 * Builds the ranking popup and fills it from what ServerMaster holds at the moment it is enabled.
 * Create lays out the list, its pool of rows and the player's own row once; after that the screen
 * is only shown and hidden. Show does no more than activate the object: OnEnable then fills the
 * rows, resets the scroll and registers the back action, and OnDisable takes that action back.
 * Nothing here fetches, so the table has to be in ServerMaster before the screen opens.
 */
#include "screens/social/ui_ranking.h"

#include <cstddef>
#include <string>

#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/rect_transform.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "online/ranking_info.h"
#include "presentation/sound_master.h"
#include "presentation/theme.h"
#include "progress/user_data.h"
#include "screens/common/collection_widgets.h"
#include "screens/common/escape_action.h"
#include "screens/common/screen_layout.h"
#include "screens/common/screen_names.h"
#include "screens/common/screen_openers.h"
#include "screens/common/scroll_list.h"
#include "screens/social/ui_ranking_cell.h"

namespace vanguard {
namespace {

constexpr Vector2 kBoxSize{710.0f, 1260.0f};
constexpr float kTitleY = 575.0f;
// Both edges are measured from the centre of the box: 515 and -440 give a list 955 high, centred
// at 37.5.
constexpr float kListTop = 515.0f;
constexpr float kListBottom = -440.0f;
constexpr float kOwnRowY = -530.0f;
constexpr float kPitch = UIRankingCell::cellSize.y + 8.0f;

}  // namespace

UIRanking& UIRanking::Create(GameObject& parent) {
  GameObject& root = ScreenLayout::CreateStretched("UIRanking", parent);
  ScreenLayout::AddPanel(root, kTheme.surface.shade, true);
  // Hidden before the component is added: OnEnable reads scrollView and myCell, which are set only
  // further down.
  root.SetActive(false);
  UIRanking& screen = root.AddComponent<UIRanking>();

  GameObject& box = ScreenLayout::CreateElement("Box", root, {0.0f, 0.0f}, kBoxSize);
  ScreenLayout::AddPanel(box, kTheme.surface.box, true);
  CollectionWidgets::CreateLabel(box, "Title", {0.0f, kTitleY}, {480.0f, 70.0f}, 40,
                                 kTheme.text.title)
      .SetText(Localize("ui.ranking"));
  Button& close = CollectionWidgets::CreateButton(box, "ButtonClose", {300.0f, kTitleY},
                                                  {80.0f, 80.0f}, kTheme.button.neutral, "X", 36);
  screen.closeClicked_ = close.onClick.Subscribe([&screen] { screen.OnClickClose(); });

  ScrollView& list = ScrollList::Create(box, "ScrollView", {0.0f, (kListTop + kListBottom) / 2.0f},
                                        {690.0f, kListTop - kListBottom}, kTheme.surface.panel);
  screen.scrollView = &list;
  // The rows are made once, at the largest number needed. RefreshRows later hides the spare ones
  // instead of destroying them.
  for (int32_t i = 0; i < rowCount; ++i) {
    UIRankingCell& cell =
        UIRankingCell::Create(list.content()->gameObject(), {0.0f, 0.0f}, kTheme.surface.row);
    // Before the push_back, the size is the index of the new row; after the loop it is the row
    // count that Fit needs.
    ScrollList::PlaceRow(cell.gameObject(), screen.cells.size(), kPitch);
    screen.cells.push_back(&cell);
  }
  ScrollList::Fit(list, screen.cells.size(), kPitch);
  screen.myCell = &UIRankingCell::Create(box, {0.0f, kOwnRowY}, kTheme.surface.ownRow);
  screen.opener_ = ScreenOpeners::Register(std::string(ScreenNames::rankingScreen),
                                           [&screen] { screen.Show(); });
  return screen;
}

void UIRanking::Show() {
  gameObject().SetActive(true);
}

void UIRanking::RefreshMyRank() {
  RankingInfo own;
  ServerMaster& master = ServerMaster::Instance();
  own.nickname = master.nickname;
  // Stage and party are read live, while myRank is the cached one, so the row can show a newer
  // stage than the rank was worked out from.
  own.score = UserData::Instance().LastClearedStage();
  own.data = RankingData::OfCurrentParty();
  myCell->SetRank(master.myRank, own);
}

void UIRanking::RefreshRows() {
  const std::vector<RankingInfo>& rankers = ServerMaster::Instance().rankers;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    UIRankingCell& cell = *cells[i];
    // The rank is the place in the cached list, so the list must already be sorted. With three
    // rankers, cells 0 to 2 show ranks 1 to 3 and the others are hidden.
    if (i < rankers.size()) cell.SetRank(static_cast<int32_t>(i + 1), rankers[i]);
    cell.gameObject().SetActive(i < rankers.size());
  }
}

bool UIRanking::BackButtonClicked() {
  gameObject().SetActive(false);
  return true;
}

void UIRanking::OnClickClose() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  gameObject().SetActive(false);
}

void UIRanking::OnEnable() {
  SoundMaster::Instance().PlaySFX(SoundType::popup, 1.0f);
  RefreshMyRank();
  RefreshRows();
  scrollView->SetVerticalNormalizedPosition(1.0f);
  // OnDisable must pass the same object and method pair for the action to be found again.
  EscapeAction::Instance().AddEscapeAction({this, &UIRanking::BackButtonClicked});
}

void UIRanking::OnDisable() {
  // The screen can be disabled when no EscapeAction exists, and then there is nothing to take
  // back.
  if (EscapeAction::HasInstance())
    EscapeAction::Instance().RemoveEscapeAction({this, &UIRanking::BackButtonClicked});
}

}  // namespace vanguard
