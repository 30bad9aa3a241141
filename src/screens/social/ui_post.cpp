/*
 * Builds the mailbox popup and fills it from the items ServerMaster holds. The registered opener
 * calls Show, which makes sure there are enough rows, hands each item to the row of the same index
 * and only then activates the popup. Activation and deactivation drive OnEnable and OnDisable,
 * which add and remove the back action, so both ways of closing simply deactivate the object.
 * Collecting an item is left to the rows themselves.
 */
#include "screens/social/ui_post.h"

#include <string>

#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/rect_transform.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "online/server_master.h"
#include "presentation/sound_master.h"
#include "presentation/theme.h"
#include "screens/common/collection_widgets.h"
#include "screens/common/escape_action.h"
#include "screens/common/screen_layout.h"
#include "screens/common/screen_names.h"
#include "screens/common/screen_openers.h"
#include "screens/common/scroll_list.h"
#include "screens/social/ui_post_cell.h"

namespace vanguard {
namespace {

constexpr Vector2 kPostBoxSize{710.0f, 1180.0f};
constexpr float kPostTitleY = 535.0f;
// The list runs from 475 down to -560, so it is 1035 tall with its centre at -42.5, and ends 30
// above the box's lower edge at -590.
constexpr float kPostListTop = 475.0f;
constexpr float kPostListBottom = -560.0f;
// The distance from one row's top to the next: 170 for the cell and 10 for the gap, 180 in all.
constexpr float kPostPitch = UIPostCell::cellSize.y + 10.0f;

}  // namespace

UIPost& UIPost::Create(GameObject& parent) {
  GameObject& root = ScreenLayout::CreateStretched("UIPost", parent);
  ScreenLayout::AddPanel(root, kTheme.surface.shade, true);
  // Hidden before the component is added, so that OnEnable, with its sound and back action, waits
  // for Show.
  root.SetActive(false);
  UIPost& popup = root.AddComponent<UIPost>();

  GameObject& box = ScreenLayout::CreateElement("Box", root, {0.0f, 0.0f}, kPostBoxSize);
  ScreenLayout::AddPanel(box, kTheme.surface.box, true);
  CollectionWidgets::CreateLabel(box, "Title", {0.0f, kPostTitleY}, {480.0f, 70.0f}, 40,
                                 kTheme.text.title)
      .SetText(Localize("ui.post"));
  Button& close = CollectionWidgets::CreateButton(box, "ButtonClose", {300.0f, kPostTitleY},
                                                  {80.0f, 80.0f}, kTheme.button.neutral, "X", 36);
  popup.closeClicked_ = close.onClick.Subscribe([&popup] { popup.OnClickClose(); });

  popup.scrollView =
      &ScrollList::Create(box, "ScrollView", {0.0f, (kPostListTop + kPostListBottom) / 2.0f},
                          {690.0f, kPostListTop - kPostListBottom}, kTheme.surface.panel);
  popup.textEmpty =
      &CollectionWidgets::CreateLabel(popup.scrollView->gameObject(), "TextEmpty", {0.0f, 0.0f},
                                      {600.0f, 80.0f}, 30, kTheme.text.note);
  popup.textEmpty->SetText(Localize("ui.post.empty"));
  popup.opener_ =
      ScreenOpeners::Register(std::string(ScreenNames::postScreen), [&popup] { popup.Show(); });
  return popup;
}

void UIPost::EnsureCells(std::size_t count) {
  while (cells.size() < count) {
    UIPostCell& cell = UIPostCell::Create(scrollView->content()->gameObject(), {0.0f, 0.0f});
    // The size before the push is the new row's index, so the first row gets 0; placing it after
    // the push would shift every row down by one.
    ScrollList::PlaceRow(cell.gameObject(), cells.size(), kPostPitch);
    cells.push_back(&cell);
  }
  // Fitted to `count` and not to the rows made: with ten rows kept from earlier and three items
  // now, the view scrolls over three.
  ScrollList::Fit(*scrollView, count, kPostPitch);
}

void UIPost::Show() {
  const std::vector<PostInfo>& items = ServerMaster::Instance().PostInfo;
  EnsureCells(items.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    UIPostCell& cell = *cells[i];
    // Rows past the last item keep their old content and are only hidden. A used row is hidden by
    // its own cell, and the next opening shows it again if an item falls to it.
    if (i < items.size()) cell.SetCell(items[i]);
    cell.gameObject().SetActive(i < items.size());
  }
  textEmpty->gameObject().SetActive(items.empty());
  // 1 is the top of the list, so each opening starts at the first item.
  scrollView->SetVerticalNormalizedPosition(1.0f);
  gameObject().SetActive(true);
}

bool UIPost::BackButtonClicked() {
  gameObject().SetActive(false);
  return true;
}

void UIPost::OnClickClose() {
  SoundMaster::Instance().PlaySFX(SoundType::button, 1.0f);
  gameObject().SetActive(false);
}

void UIPost::OnEnable() {
  SoundMaster::Instance().PlaySFX(SoundType::popup, 1.0f);
  EscapeAction::Instance().AddEscapeAction({this, &UIPost::BackButtonClicked});
}

void UIPost::OnDisable() {
  // The popup can also be disabled while the scene is torn down, when there may be no EscapeAction
  // left to remove from. The pair must match the one added in OnEnable.
  if (EscapeAction::HasInstance())
    EscapeAction::Instance().RemoveEscapeAction({this, &UIPost::BackButtonClicked});
}

}  // namespace vanguard
