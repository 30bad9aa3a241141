/*
 * Builds a scroll view around a content element, positions rows on that content and sizes it to
 * hold them. Create leaves the content with no height, so the caller has to call Fit once the
 * number of rows is known, and again when it changes. PlaceRow and Fit need the same pitch, or the
 * content's height will not match its rows.
 */
#include "screens/common/scroll_list.h"

#include <utility>

#include "engine/game_object.h"
#include "engine/rect_transform.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_view.h"
#include "screens/common/screen_layout.h"

namespace vanguard {
namespace {

constexpr Vector2 kTopCentre{0.5f, 1.0f};

void HangFromTop(RectTransform& rect) {
  // Anchor and pivot both lie on the top edge, so a change of height grows the element downwards
  // and leaves its top in place.
  rect.SetAnchorMin(kTopCentre);
  rect.SetAnchorMax(kTopCentre);
  rect.SetPivot(kTopCentre);
}

}  // namespace

ScrollView& ScrollList::Create(GameObject& parent, std::string name, Vector2 position, Vector2 size,
                               Color color) {
  GameObject& view = ScreenLayout::CreateElement(std::move(name), parent, position, size);
  ScreenLayout::AddPanel(view, color, true);
  ScrollView& scroll = view.AddComponent<ScrollView>();
  GameObject& content = ScreenLayout::CreateElement("Content", view, {0.0f, 0.0f}, {size.x, 0.0f});
  HangFromTop(*content.rectTransform());
  scroll.SetContent(content.rectTransform());
  return scroll;
}

void ScrollList::PlaceRow(GameObject& row, std::size_t index, float pitch) {
  RectTransform& rect = *row.rectTransform();
  HangFromTop(rect);
  // Up is positive, so rows go down by negative offsets: with a pitch of 100, row 0 is at -8 and
  // row 2 at -208.
  rect.SetAnchoredPosition({0.0f, -padding - static_cast<float>(index) * pitch});
}

void ScrollList::Fit(ScrollView& view, std::size_t count, float pitch) {
  RectTransform& content = *view.content();
  // The width is kept. Three rows at a pitch of 100 give a height of 316, and no rows leave just
  // the two paddings, 16.
  content.SetSizeDelta({content.sizeDelta().x, static_cast<float>(count) * pitch + 2.0f * padding});
}

}  // namespace vanguard
