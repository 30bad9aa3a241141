#pragma once

#include <memory>

#include "engine/component.h"
#include "engine/event.h"
#include "engine/ui/pointer_handler.h"
#include "engine/vector2.h"

namespace vanguard {

class CloneContext;
class RectTransform;

// A viewport onto a larger content element, scrolled by dragging and by the wheel along
// the enabled axes and always kept inside its bounds (content smaller than the viewport
// stays at its top-left). The normalized position is 0 to 1 on each axis: x 0 shows the
// content's left edge, y 0 its bottom and 1 its top. Nothing outside the viewport takes
// the pointer.
class ScrollView final : public Component, public PointerHandler {
 public:
  ScrollView() = default;
  ScrollView(const ScrollView& other);

  Event<Vector2> onValueChanged;

  RectTransform* content() const { return content_; }
  void SetContent(RectTransform* content) { content_ = content; }
  // The visible window; this object's own rectangle when unset.
  RectTransform* viewport() const { return viewport_; }
  void SetViewport(RectTransform* viewport) { viewport_ = viewport; }
  RectTransform* viewRect() const;

  bool vertical() const { return vertical_; }
  void SetVertical(bool value) { vertical_ = value; }
  bool horizontal() const { return horizontal_; }
  void SetHorizontal(bool value) { horizontal_ = value; }
  // Canvas units moved per wheel step.
  float scrollSensitivity() const { return scrollSensitivity_; }
  void SetScrollSensitivity(float value) { scrollSensitivity_ = value; }

  Vector2 normalizedPosition() const;
  void SetNormalizedPosition(Vector2 value);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  void SetHorizontalNormalizedPosition(float value);
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void SetVerticalNormalizedPosition(float value);

  // Moves the content by `delta` canvas units along the enabled axes, within bounds.
  void ScrollBy(Vector2 delta);

  bool WantsDrag() const override;
  void OnDrag(const PointerEvent& event) override;
  bool WantsScroll() const override;
  void OnScroll(const PointerEvent& event) override;

  void RemapReferences(const CloneContext& context) override;
  std::unique_ptr<Component> Clone() const override { return std::make_unique<ScrollView>(*this); }

 protected:
  // Content that shrank (rows removed) is pulled back inside its bounds.
  void LateUpdate() override;

 private:
  // Moves the content so that its rectangle's lower-left corner goes by `shift` canvas
  // units, then clamps; notifies when the position changed.
  void Move(Vector2 shift);
  // The shift that brings the content back inside its bounds.
  Vector2 ClampShift() const;

  RectTransform* content_ = nullptr;
  RectTransform* viewport_ = nullptr;
  bool vertical_ = true;
  bool horizontal_ = false;
  float scrollSensitivity_ = 40.0f;
};

}  // namespace vanguard
