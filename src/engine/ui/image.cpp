#include "engine/ui/image.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/rect_transform.h"

namespace vanguard {

namespace {

Image::SpriteSizeLookup& Lookup() {
  static Image::SpriteSizeLookup lookup;
  return lookup;
}

}  // namespace

Image::SpriteSizeLookup Image::SetSpriteSizeLookup(SpriteSizeLookup lookup) {
  SpriteSizeLookup previous = std::move(Lookup());
  Lookup() = std::move(lookup);
  return previous;
}

std::optional<Vector2> Image::SpriteSize(std::string_view sprite) {
  if (sprite.empty() || !Lookup()) return std::nullopt;
  return Lookup()(sprite);
}

void Image::SetFillAmount(float value) {
  fillAmount_ = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
}

bool Image::SetNativeSize() {
  RectTransform* rect = rectTransform();
  const std::optional<Vector2> size = SpriteSize(sprite_);
  if (!rect || !size) {
    // With nothing drawing (headless) no sprite has a size, and that is not a fault.
    if (!Lookup()) return false;
    Debug::LogWarning("Image " + gameObject().name() + " has no native size (sprite \"" + sprite_ +
                      "\")");
    return false;
  }
  // A stretched element would not come out at the sprite's size from sizeDelta alone.
  rect->SetAnchorMax(rect->anchorMin());
  rect->SetSizeDelta(*size);
  return true;
}

void Image::SetSpriteAtSize(std::string sprite, float size) {
  SetSprite(std::move(sprite));
  // The same lookup as the native size, so that both agree on the sprite's rectangle.
  const std::optional<Vector2> native = SpriteSize(sprite_);
  if (!native || !SetNativeSize()) return;
  const float longer = std::max(native->x, native->y);
  if (longer <= 0.0f) return;
  RectTransform& rect = *rectTransform();
  rect.SetSizeDelta(rect.sizeDelta() * (size / longer));
}

}  // namespace vanguard
