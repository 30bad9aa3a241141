#pragma once

#include <memory>

#include "engine/component.h"
#include "engine/vector2.h"

namespace vanguard {

// The placement of an interface element inside its parent's rectangle. The element's
// pivot sits at anchoredPosition from the anchor reference point (the anchors' point
// picked by the pivot); its size is sizeDelta plus the anchors' share of the parent's
// size. The object's Transform still supplies scale and rotation; its position is not
// used for interface elements. A root element (a canvas) has its size in sizeDelta.
class RectTransform final : public Component {
 public:
  RectTransform() = default;

  Vector2 anchoredPosition() const { return anchoredPosition_; }
  void SetAnchoredPosition(Vector2 value) { anchoredPosition_ = value; }
  Vector2 sizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(Vector2 value) { sizeDelta_ = value; }
  Vector2 pivot() const { return pivot_; }
  void SetPivot(Vector2 value) { pivot_ = value; }
  Vector2 anchorMin() const { return anchorMin_; }
  void SetAnchorMin(Vector2 value) { anchorMin_ = value; }
  Vector2 anchorMax() const { return anchorMax_; }
  void SetAnchorMax(Vector2 value) { anchorMax_ = value; }

  // The parent element's placement, or null for a root element.
  RectTransform* parentRect() const;
  // The element's width and height.
  Vector2 size() const;
  // Where the pivot lies in the parent's rectangle, measured from the parent's pivot.
  Vector2 localPivotPosition() const;
  // Lower-left corner relative to the element's own pivot (with size(), its rectangle).
  Vector2 rectMin() const { return Vector2::Scale(-pivot_, size()); }

  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<RectTransform>(*this);
  }

 private:
  Vector2 anchoredPosition_;
  Vector2 sizeDelta_{100.0f, 100.0f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
};

}  // namespace vanguard
