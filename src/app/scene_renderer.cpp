#include "app/scene_renderer.h"

#include <SDL.h>

#include <cmath>

#include "app/canvas_renderer.h"
#include "app/glyph_cache.h"
#include "app/sdl_color.h"
#include "app/world_renderer.h"
#include "engine/ui/canvas.h"
#include "presentation/theme.h"

namespace vanguard {

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, GlyphCache& glyphs, SDL_Surface* output)
    : renderer_(renderer),
      glyphs_(glyphs),
      world_(std::make_unique<WorldRenderer>(renderer, glyphs, output)),
      canvases_(std::make_unique<CanvasRenderer>(renderer, glyphs, output)) {}

SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::Draw(int outputWidth, int outputHeight) {
  viewport_ = Viewport::Fit(outputWidth, outputHeight, Canvas::designResolution);
  SDL_RenderSetClipRect(renderer_, nullptr);
  // The battle's world goes on past the design frame, so a window taller or wider than a
  // phone shows more of the field instead of bars. It covers the whole output, so nothing
  // is cleared under it: a clear would cost the software renderer a whole output's worth
  // of writes for nothing. Without a world the output is the letterbox's colour.
  SDL_BlendMode blend;
  SDL_GetRenderDrawBlendMode(renderer_, &blend);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  if (!world_->Draw(viewport_)) {
    const SDL_Color letterbox = ToSdl(kTheme.world.letterbox);
    SDL_SetRenderDrawColor(renderer_, letterbox.r, letterbox.g, letterbox.b, letterbox.a);
    const SDL_Rect output{0, 0, outputWidth, outputHeight};
    SDL_RenderFillRect(renderer_, &output);
  }
  SDL_SetRenderDrawBlendMode(renderer_, blend);
  // The interface stays in the frame, its whole-screen shades excepted, which cover the
  // window.
  const SDL_Rect frame{static_cast<int>(std::lround(viewport_.left)),
                       static_cast<int>(std::lround(viewport_.top)),
                       static_cast<int>(std::lround(viewport_.WidthPixels())),
                       static_cast<int>(std::lround(viewport_.HeightPixels()))};
  SDL_RenderSetClipRect(renderer_, &frame);
  canvases_->Draw(viewport_);
  SDL_RenderSetClipRect(renderer_, nullptr);
  glyphs_.EndFrame();
}

const std::vector<std::string>& SceneRenderer::DrawnTexts() const {
  return canvases_->DrawnTexts();
}

const std::vector<std::string>& SceneRenderer::MissingGlyphs() const {
  return canvases_->MissingGlyphs();
}

const std::vector<std::string>& SceneRenderer::OverflowingTexts() const {
  return canvases_->OverflowingTexts();
}

const std::vector<std::string>& SceneRenderer::CrampedTexts() const {
  return canvases_->CrampedTexts();
}

}  // namespace vanguard
