/*
 * Scrolls by moving the content's anchoredPosition. No scroll offset is stored: the normalized
 * position is worked out from the view and content rectangles whenever it is asked for. Dragging,
 * the wheel, the position setters and the check in LateUpdate all end in Move, which shifts the
 * content, corrects it by ClampShift and notifies if the normalized position differs.
 */
#include "engine/ui/scroll_view.h"

#include <algorithm>

#include "engine/clone_context.h"
#include "engine/game_object.h"
#include "engine/rect_transform.h"
#include "engine/ui/canvas.h"

namespace vanguard {

// Listeners are not copied, and both pointers still name the original's elements until
// RemapReferences runs.
ScrollView::ScrollView(const ScrollView& other)
    : Component(other),
      PointerHandler(other),
      content_(other.content_),
      viewport_(other.viewport_),
      vertical_(other.vertical_),
      horizontal_(other.horizontal_),
      scrollSensitivity_(other.scrollSensitivity_) {}

RectTransform* ScrollView::viewRect() const {
  return viewport_ ? viewport_ : gameObject().rectTransform();
}

Vector2 ScrollView::normalizedPosition() const {
  const RectTransform* view = viewRect();
  if (!content_ || !view) return Vector2::zero();
  const CanvasRect shown = RectInCanvas(*view);
  const CanvasRect whole = RectInCanvas(*content_);
  const Vector2 hidden = whole.size() - shown.size();
  // Content that fits answers 0, which also avoids dividing by zero. Otherwise, with the view
  // starting at 100 and content 300 longer starting at 0, the position is 100 / 300, about 0.33.
  const auto axis = [](float hiddenLength, float viewMin, float contentMin) {
    if (hiddenLength <= 0.0f) return 0.0f;
    return std::clamp((viewMin - contentMin) / hiddenLength, 0.0f, 1.0f);
  };
  return {axis(hidden.x, shown.min.x, whole.min.x), axis(hidden.y, shown.min.y, whole.min.y)};
}

void ScrollView::SetNormalizedPosition(Vector2 value) {
  const RectTransform* view = viewRect();
  if (!content_ || !view) return;
  const CanvasRect shown = RectInCanvas(*view);
  const CanvasRect whole = RectInCanvas(*content_);
  const Vector2 hidden = whole.size() - shown.size();
  // The inverse of normalizedPosition: for a view from 100 to 300 and content 500 high, 300 is
  // hidden, so y = 1 puts the content's bottom at -200 and its top at 300, level with the view's.
  const Vector2 target{shown.min.x - std::clamp(value.x, 0.0f, 1.0f) * std::max(hidden.x, 0.0f),
                       shown.min.y - std::clamp(value.y, 0.0f, 1.0f) * std::max(hidden.y, 0.0f)};
  Move(target - whole.min);
}

void ScrollView::SetHorizontalNormalizedPosition(float value) {
  SetNormalizedPosition({value, verticalNormalizedPosition()});
}

void ScrollView::SetVerticalNormalizedPosition(float value) {
  SetNormalizedPosition({horizontalNormalizedPosition(), value});
}

void ScrollView::ScrollBy(Vector2 delta) {
  Move({horizontal_ ? delta.x : 0.0f, vertical_ ? delta.y : 0.0f});
}

Vector2 ScrollView::ClampShift() const {
  const RectTransform* view = viewRect();
  if (!content_ || !view) return Vector2::zero();
  const CanvasRect shown = RectInCanvas(*view);
  const CanvasRect whole = RectInCanvas(*content_);
  const Vector2 hidden = whole.size() - shown.size();
  Vector2 shift;
  // Content shorter than the view rests against its top and left edges.
  if (horizontal_) {
    // The left edge may lie between low and the view's left edge. For a view from 0 to 100 and
    // content 250 wide that is -150 to 0, so an edge at 20 gives a shift of -20. Content that fits
    // has both ends equal, which pins it.
    const float low = hidden.x > 0.0f ? shown.min.x - hidden.x : shown.min.x;
    shift.x = std::clamp(whole.min.x, low, shown.min.x) - whole.min.x;
  }
  if (vertical_) {
    // Y grows upwards, so short content is held by its top: in a view from 0 to 200, content 50
    // high must have its bottom at 150.
    const float high = hidden.y > 0.0f ? shown.min.y : shown.max.y - whole.size().y;
    const float low = hidden.y > 0.0f ? shown.min.y - hidden.y : high;
    shift.y = std::clamp(whole.min.y, low, high) - whole.min.y;
  }
  return shift;
}

void ScrollView::Move(Vector2 shift) {
  if (!content_ || !viewRect()) return;
  const Vector2 before = normalizedPosition();
  // anchoredPosition is in the parent's units; the shift is in canvas units.
  const Vector2 ownScale = content_->transform().localScale().xy();
  // This scale includes the content's own, which is divided out to get the parent's: 3 over an own
  // scale of 1.5 leaves 2, so a shift of 10 canvas units changes anchoredPosition by 5. A zero
  // scale cannot be divided by, so nothing moves.
  const Vector2 scale = RectInCanvas(*content_).scale;
  if (ownScale.x == 0.0f || ownScale.y == 0.0f || scale.x == 0.0f || scale.y == 0.0f) return;
  const Vector2 parentScale{scale.x / ownScale.x, scale.y / ownScale.y};
  const auto apply = [&](Vector2 canvasShift) {
    content_->SetAnchoredPosition(
        content_->anchoredPosition() +
        Vector2{canvasShift.x / parentScale.x, canvasShift.y / parentScale.y});
  };
  apply(shift);
  // Must follow the first apply, since ClampShift measures the rectangles as they now stand.
  apply(ClampShift());
  // A shift that the clamp undoes entirely, or content that fits the view on both axes, raises
  // nothing.
  if (const Vector2 after = normalizedPosition(); after != before) onValueChanged.Invoke(after);
}

bool ScrollView::WantsDrag() const {
  return content_ && (vertical_ || horizontal_) && isActiveAndEnabled();
}

void ScrollView::OnDrag(const PointerEvent& event) {
  ScrollBy(event.delta);
}

bool ScrollView::WantsScroll() const {
  return WantsDrag();
}

// At the default sensitivity of 40, one step away from the user (y = 1) moves the content by -40.
void ScrollView::OnScroll(const PointerEvent& event) {
  // The wheel turned away from the user shows what lies above, so the content goes down.
  ScrollBy(Vector2{event.scrollDelta.x, -event.scrollDelta.y} * scrollSensitivity_);
}

void ScrollView::LateUpdate() {
  // A zero shift leaves just the clamp to act, so content already within bounds stays where it is.
  Move(Vector2::zero());
}

void ScrollView::RemapReferences(const CloneContext& context) {
  content_ = context.Map(content_);
  viewport_ = context.Map(viewport_);
}

}  // namespace vanguard
