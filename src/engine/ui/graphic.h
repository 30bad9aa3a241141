#pragma once

#include "engine/color.h"
#include "engine/component.h"
#include "engine/tween.h"
#include "engine/ui/canvas.h"

namespace vanguard {

class RectTransform;

// Something the canvas draws in its element's rectangle: the shared part of images and
// texts. What is drawn is color × the state tint of a selectable that targets it, with
// the alpha of the canvas groups above multiplied in. A raycast target takes the pointer
// wherever its rectangle is, transparent pixels included, so an invisible image can block.
class Graphic : public Component {
 public:
  Color color() const { return color_; }
  void SetColor(Color value) { color_ = value; }
  bool raycastTarget() const { return raycastTarget_; }
  void SetRaycastTarget(bool value) { raycastTarget_ = value; }

  // Set by a button (or other selectable) that targets this graphic; white otherwise.
  Color tint() const { return tint_; }
  void SetTint(Color value) { tint_ = value; }
  Color DisplayColor() const;

  // The element's placement, or null when the object carries none.
  RectTransform* rectTransform() const;
  // The element's rectangle in canvas space; an object without a placement has none
  // (an empty rectangle at the origin).
  CanvasRect canvasRect() const;
  // Whether the pointer at this canvas point lands on the graphic: enabled, active,
  // a raycast target, inside its rectangle, and no raycast filter on it refuses.
  bool Raycast(Vector2 canvasPoint) const;

  // Tweens of the colour's alpha and of the whole colour; they die with the graphic.
  Tween Fade(float to, float duration);
  Tween ColorTo(Color to, float duration);

 protected:
  Graphic() = default;
  Graphic(const Graphic& other) = default;

 private:
  Color color_ = Color::white();
  Color tint_ = Color::white();
  bool raycastTarget_ = true;
};

}  // namespace vanguard
