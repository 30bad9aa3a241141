/*
 * Places child elements one after another with a running cursor, then can size the element itself
 * from where the cursor ended. Rebuild overwrites the anchors, sizeDelta and anchoredPosition of
 * the children it places, so values set on them elsewhere last only until the next run.
 */
#include "engine/ui/layout_margins.h"

#include "engine/game_object.h"
#include "engine/rect_transform.h"
#include "engine/ui/canvas.h"

namespace vanguard {

void LayoutMargins::Rebuild() {
  RectTransform* own = gameObject().rectTransform();
  if (!own) return;
  const bool column = direction_ == LayoutDirection::Vertical;
  float cursor = 0.0f;
  int placed = 0;
  for (size_t i = 0; i < gameObject().childCount(); ++i) {
    GameObject* child = gameObject().GetChild(i);
    RectTransform* rect = child->rectTransform();
    if (!rect || !child->activeSelf() || child->IsDestroyed()) continue;
    // Read before the anchors are rewritten, since a stretched child's size depends on them.
    const Vector2 size = LocalSize(*rect);
    // The positions set below are those of the pivot, not of a corner: under a top padding of 10,
    // a first child 40 high with pivot 0.5 gets y = -10 - 20 = -30.
    const Vector2 pivot = rect->pivot();
    // Counts placed children only, so a skipped one leaves no gap and no spacing comes before the
    // first.
    if (placed++ > 0) cursor += spacing_;
    if (column) {
      // Down from the top edge; across from the left edge, or stretched between the pads.
      const float y = -(padding_.top + cursor) - (1.0f - pivot.y) * size.y;
      if (expandChildren_) {
        rect->SetAnchorMin({0.0f, 1.0f});
        rect->SetAnchorMax({1.0f, 1.0f});
        // The anchors span the full width, so sizeDelta takes the padding off: pads of 10 and 20
        // in a width of 200 leave 170. With pivot 0.5 the x below is 10 - 15 = -5, which puts the
        // left edge at 10.
        rect->SetSizeDelta({-(padding_.left + padding_.right), size.y});
        rect->SetAnchoredPosition({padding_.left - pivot.x * (padding_.left + padding_.right), y});
      } else {
        rect->SetAnchorMin({0.0f, 1.0f});
        rect->SetAnchorMax({0.0f, 1.0f});
        rect->SetSizeDelta(size);
        rect->SetAnchoredPosition({padding_.left + pivot.x * size.x, y});
      }
      cursor += size.y;
    } else {
      const float x = padding_.left + cursor + pivot.x * size.x;
      if (expandChildren_) {
        rect->SetAnchorMin({0.0f, 0.0f});
        rect->SetAnchorMax({0.0f, 1.0f});
        rect->SetSizeDelta({size.x, -(padding_.top + padding_.bottom)});
        rect->SetAnchoredPosition(
            {x, padding_.bottom - pivot.y * (padding_.top + padding_.bottom)});
      } else {
        rect->SetAnchorMin({0.0f, 1.0f});
        rect->SetAnchorMax({0.0f, 1.0f});
        rect->SetSizeDelta(size);
        rect->SetAnchoredPosition({x, -padding_.top - (1.0f - pivot.y) * size.y});
      }
      cursor += size.x;
    }
  }
  if (!fitContent_) return;
  const float total =
      cursor + (column ? padding_.top + padding_.bottom : padding_.left + padding_.right);
  // The anchors' share of the parent stays; sizeDelta makes up the rest.
  const RectTransform* parent = own->parentRect();
  const Vector2 parentSize = parent ? LocalSize(*parent) : Canvas::designResolution;
  Vector2 sizeDelta = own->sizeDelta();
  if (column) {
    // For a total of 300 and anchors from 0 to 0.5 in a parent 400 high, the anchors already give
    // 200, so sizeDelta.y becomes 100.
    sizeDelta.y = total - (own->anchorMax().y - own->anchorMin().y) * parentSize.y;
  } else {
    sizeDelta.x = total - (own->anchorMax().x - own->anchorMin().x) * parentSize.x;
  }
  own->SetSizeDelta(sizeDelta);
}

}  // namespace vanguard
