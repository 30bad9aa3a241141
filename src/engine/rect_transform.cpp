/*
 * Resolves an element's size and pivot position by walking up through its parents on each call; no
 * result is stored, so a change to an ancestor shows at once.
 */
#include "engine/rect_transform.h"

#include "engine/game_object.h"

namespace vanguard {

RectTransform* RectTransform::parentRect() const {
  GameObject* parent = gameObject().parent();
  return parent ? parent->rectTransform() : nullptr;
}

Vector2 RectTransform::size() const {
  const RectTransform* parent = parentRect();
  if (!parent) return sizeDelta_;
  // Anchors from 0 to 1 in a parent 200 wide with a sizeDelta of -20 give 180; equal anchors leave
  // just sizeDelta.
  return sizeDelta_ + Vector2::Scale(anchorMax_ - anchorMin_, parent->size());
}

Vector2 RectTransform::localPivotPosition() const {
  const RectTransform* parent = parentRect();
  if (!parent) return anchoredPosition_;
  const Vector2 parentSize = parent->size();
  const Vector2 parentMin = parent->rectMin();
  // The anchor box in the parent, then the point in it that the pivot selects.
  const Vector2 anchorLow = parentMin + Vector2::Scale(anchorMin_, parentSize);
  const Vector2 anchorHigh = parentMin + Vector2::Scale(anchorMax_, parentSize);
  const Vector2 reference = anchorLow + Vector2::Scale(anchorHigh - anchorLow, pivot_);
  return reference + anchoredPosition_;
}

}  // namespace vanguard
