#pragma once

#include <cstdint>
#include <memory>

#include "engine/component.h"

namespace vanguard {

enum class LayoutDirection : int32_t { Vertical = 0, Horizontal = 1 };

// Lays the active children of its element out in a row or a column, in sibling order:
// a column from the top down, a row from the left, `spacing` apart, inside the padding.
// Each child keeps its size along the layout axis; with expandChildren it is stretched
// across the other axis. With fitContent the element's own size along the axis grows or
// shrinks to hold them all, so a list's content tells its scroll view how far to go.
// The layout runs every frame before drawing, and at once through Rebuild.
class LayoutMargins final : public Component {
 public:
  struct Padding {
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
  };

  LayoutMargins() = default;

  LayoutDirection direction() const { return direction_; }
  void SetDirection(LayoutDirection value) { direction_ = value; }
  const Padding& padding() const { return padding_; }
  void SetPadding(const Padding& value) { padding_ = value; }
  float spacing() const { return spacing_; }
  void SetSpacing(float value) { spacing_ = value; }
  bool expandChildren() const { return expandChildren_; }
  void SetExpandChildren(bool value) { expandChildren_ = value; }
  bool fitContent() const { return fitContent_; }
  void SetFitContent(bool value) { fitContent_ = value; }

  void Rebuild();

  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<LayoutMargins>(*this);
  }

 protected:
  void LateUpdate() override { Rebuild(); }

 private:
  LayoutDirection direction_ = LayoutDirection::Vertical;
  Padding padding_;
  float spacing_ = 0.0f;
  bool expandChildren_ = false;
  bool fitContent_ = false;
};

}  // namespace vanguard
