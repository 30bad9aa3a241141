/*
 * Works out how a canvas element looks and whether the pointer hits it, reading placement, canvas
 * groups and filters from the owning object on each call. The tweens read and write the base
 * colour alone, so a fade and a selectable's tint meet only in DisplayColor and never overwrite
 * each other.
 */
#include "engine/ui/graphic.h"

#include "engine/game_object.h"
#include "engine/rect_transform.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/raycast_filter.h"

namespace vanguard {

Color Graphic::DisplayColor() const {
  Color shown = color_ * tint_;
  shown.a *= CanvasGroup::EffectiveAlpha(gameObject());
  return shown;
}

RectTransform* Graphic::rectTransform() const {
  return gameObject().rectTransform();
}

CanvasRect Graphic::canvasRect() const {
  const RectTransform* rect = rectTransform();
  return rect ? RectInCanvas(*rect) : CanvasRect{};
}

bool Graphic::Raycast(Vector2 canvasPoint) const {
  if (!raycastTarget_ || !isActiveAndEnabled()) return false;
  const RectTransform* rect = rectTransform();
  if (!rect || !RectInCanvas(*rect).Contains(canvasPoint)) return false;
  // Filters are rare, so the common case asks for no component list at all.
  const auto* filter = gameObject().GetComponent<RaycastFilter>();
  if (!filter) return true;
  // The lookup above only shows that a filter exists. It may be disabled or one of several, so
  // each enabled one is asked here.
  for (const Component* component : gameObject().components()) {
    const auto* each = dynamic_cast<const RaycastFilter*>(component);
    if (each && component->enabled() && !each->IsRaycastLocationValid(canvasPoint, nullptr)) {
      return false;
    }
  }
  return true;
}

Tween Graphic::Fade(float to, float duration) {
  // The lambdas hold a raw this, so the tween must not outlive the graphic passed as its owner.
  return Tween::Fade(
      *this, [this] { return color_.a; }, [this](float alpha) { color_.a = alpha; }, to, duration);
}

Tween Graphic::ColorTo(Color to, float duration) {
  return Tween::ColorTo(
      *this, [this] { return color_; }, [this](Color value) { color_ = value; }, to, duration);
}

}  // namespace vanguard
