/*
 * Turns a press or drag along a bar into a number and shows that number as the fill of an image.
 * Track makes a 0 to 1 fraction of the pointer position, SetNormalizedValue scales it to the
 * range, and the result ends in Set, as range changes do. Set clamps, stores, refreshes the fill
 * and notifies last, so a listener already sees the new state.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/clone_context.h"
#include "engine/rect_transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"

namespace vanguard {

// onValueChanged is left out of the list, so a copy starts with a fresh event and not the
// original's listeners.
Slider::Slider(const Slider& other)
    : Selectable(other),
      minValue_(other.minValue_),
      maxValue_(other.maxValue_),
      wholeNumbers_(other.wholeNumbers_),
      direction_(other.direction_),
      value_(other.value_),
      fillImage_(other.fillImage_) {}

void Slider::SetMinValue(float value) {
  minValue_ = value;
  Set(value_, true);
}

void Slider::SetMaxValue(float value) {
  maxValue_ = value;
  Set(value_, true);
}

void Slider::SetWholeNumbers(bool value) {
  wholeNumbers_ = value;
  Set(value_, true);
}

float Slider::Clamped(float value) const {
  const float low = std::min(minValue_, maxValue_);
  const float high = std::max(minValue_, maxValue_);
  // std::clamp would let NaN through. Infinity lands here too, so positive infinity gives the low
  // end, not the high one.
  if (!std::isfinite(value)) value = low;
  value = std::clamp(value, low, high);
  return wholeNumbers_ ? std::round(value) : value;
}

void Slider::Set(float value, bool notify) {
  const float clamped = Clamped(value);
  const bool changed = clamped != value_;
  value_ = clamped;
  UpdateFill();
  if (changed && notify) onValueChanged.Invoke(value_);
}

float Slider::normalizedValue() const {
  if (minValue_ == maxValue_) return 0.0f;
  // Holds for a reversed range as well: with min 10, max 0 and value 2.5 this is -7.5 / -10 =
  // 0.75.
  return std::clamp((value_ - minValue_) / (maxValue_ - minValue_), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float value) {
  SetValue(minValue_ + (maxValue_ - minValue_) * std::clamp(value, 0.0f, 1.0f));
}

void Slider::SetFillImage(Image* image) {
  fillImage_ = image;
  UpdateFill();
}

void Slider::UpdateFill() {
  if (fillImage_) fillImage_->SetFillAmount(normalizedValue());
}

void Slider::Track(Vector2 canvasPoint) {
  const RectTransform* rect = gameObject().rectTransform();
  if (!rect) return;
  const CanvasRect area = RectInCanvas(*rect);
  const bool horizontal =
      direction_ == SliderDirection::LeftToRight || direction_ == SliderDirection::RightToLeft;
  const float length = horizontal ? area.size().x : area.size().y;
  if (length <= 0.0f) return;
  float t =
      horizontal ? (canvasPoint.x - area.min.x) / length : (canvasPoint.y - area.min.y) / length;
  if (direction_ == SliderDirection::RightToLeft || direction_ == SliderDirection::TopToBottom) {
    // A pointer a quarter of the way from the left gives 0.25, which RightToLeft turns into 0.75.
    t = 1.0f - t;
  }
  SetNormalizedValue(t);
}

void Slider::Pressed(const PointerEvent& event) {
  Track(event.position);
}

void Slider::OnDrag(const PointerEvent& event) {
  // Checked on each drag event, since the control can be disabled while the press is still held.
  if (isPressed() && IsInteractable()) Track(event.position);
}

void Slider::RemapReferences(const CloneContext& context) {
  Selectable::RemapReferences(context);
  fillImage_ = context.Map(fillImage_);
}

}  // namespace vanguard
