#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/ui/graphic.h"

namespace vanguard {

enum class ImageType : int32_t { Simple = 0, Sliced = 1, Filled = 2 };
enum class FillMethod : int32_t {
  Horizontal = 0,
  Vertical = 1,
  Radial90 = 2,
  Radial180 = 3,
  Radial360 = 4
};

// A sprite (named by its asset name; empty draws a plain rectangle of the colour) in the
// element's rectangle. A filled image shows only fillAmount of the sprite, cut as
// fillMethod says from fillOrigin (for horizontal: 0 left, 1 right; vertical: 0 bottom,
// 1 top; radial: the corner or edge counted clockwise from the bottom).
class Image final : public Graphic {
 public:
  // The sprite service answers a sprite's own size in pixels, or nothing for a name it
  // does not know.
  using SpriteSizeLookup = std::function<std::optional<Vector2>(std::string_view sprite)>;

  Image() = default;
  explicit Image(std::string sprite) : sprite_(std::move(sprite)) {}

  // Installs the lookup (empty removes it) and returns the previous one.
  static SpriteSizeLookup SetSpriteSizeLookup(SpriteSizeLookup lookup);
  // A sprite's size through the installed lookup.
  static std::optional<Vector2> SpriteSize(std::string_view sprite);

  const std::string& sprite() const { return sprite_; }
  void SetSprite(std::string sprite) { sprite_ = std::move(sprite); }

  ImageType type() const { return type_; }
  void SetType(ImageType value) { type_ = value; }
  FillMethod fillMethod() const { return fillMethod_; }
  void SetFillMethod(FillMethod value) { fillMethod_ = value; }
  int32_t fillOrigin() const { return fillOrigin_; }
  void SetFillOrigin(int32_t value) { fillOrigin_ = value; }
  bool fillClockwise() const { return fillClockwise_; }
  void SetFillClockwise(bool value) { fillClockwise_ = value; }
  float fillAmount() const { return fillAmount_; }
  // Clamped to [0, 1]; a non-finite amount is read as 0.
  void SetFillAmount(float value);
  // Draw the sprite as large as fits inside the rectangle, keeping its proportions.
  bool preserveAspect() const { return preserveAspect_; }
  void SetPreserveAspect(bool value) { preserveAspect_ = value; }

  // Sizes the element to the sprite's own pixel size. False (logged), and nothing
  // changes, for an image without a sprite, a sprite the lookup does not know, or an
  // object without a placement.
  bool SetNativeSize();
  // Puts the sprite on and sizes the element so that its longer side is `size`, keeping
  // the sprite's proportions (its native size, scaled).
  void SetSpriteAtSize(std::string sprite, float size);

  std::unique_ptr<Component> Clone() const override { return std::make_unique<Image>(*this); }

 private:
  std::string sprite_;
  ImageType type_ = ImageType::Simple;
  FillMethod fillMethod_ = FillMethod::Radial360;
  int32_t fillOrigin_ = 0;
  bool fillClockwise_ = true;
  float fillAmount_ = 1.0f;
  bool preserveAspect_ = false;
};

}  // namespace vanguard
