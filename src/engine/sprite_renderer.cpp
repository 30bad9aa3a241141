/*
 * Works out visibility on demand and copies the component.
 */
#include "engine/sprite_renderer.h"

namespace vanguard {

bool SpriteRenderer::visible() const {
  return isActiveAndEnabled() && color_.a > 0.0f && !(sprite_.empty() && glyph_.empty());
}

std::unique_ptr<Component> SpriteRenderer::Clone() const {
  // std::make_unique could not reach the private copy constructor.
  return std::unique_ptr<Component>(new SpriteRenderer(*this));
}

}  // namespace vanguard
