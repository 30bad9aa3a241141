#pragma once

#include <memory>
#include <string>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/vector2.h"

namespace vanguard {

// A figure in the battle world, drawn by the window front end at its object's placement:
// a sprite asset by name, or a glyph (our figures are emoji), tinted by colour. The
// component is plain state; headless, nothing draws it.
class SpriteRenderer final : public Component {
 public:
  SpriteRenderer() = default;

  const std::string& sprite() const { return sprite_; }
  void SetSprite(std::string assetName) { sprite_ = std::move(assetName); }
  // The text drawn in place of a sprite asset; empty draws the sprite.
  const std::string& glyph() const { return glyph_; }
  void SetGlyph(std::string text) { glyph_ = std::move(text); }

  Color color() const { return color_; }
  void SetColor(Color value) { color_ = value; }
  bool flipX() const { return flipX_; }
  void SetFlipX(bool value) { flipX_ = value; }
  bool flipY() const { return flipY_; }
  void SetFlipY(bool value) { flipY_ = value; }
  // Higher orders are drawn over lower ones within a drawing layer.
  int sortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int value) { sortingOrder_ = value; }
  // The texture's offset in texture widths, for layers that scroll a repeating texture.
  Vector2 textureOffset() const { return textureOffset_; }
  void SetTextureOffset(Vector2 value) { textureOffset_ = value; }

  // Drawn at all: enabled on an active object, with something to draw and not invisible.
  bool visible() const;

  std::unique_ptr<Component> Clone() const override;

 private:
  SpriteRenderer(const SpriteRenderer&) = default;

  std::string sprite_;
  std::string glyph_;
  Color color_ = Color::white();
  bool flipX_ = false;
  bool flipY_ = false;
  int sortingOrder_ = 0;
  Vector2 textureOffset_;
};

}  // namespace vanguard
