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
  // The battle stays inside the design frame; the bars beside a wide window stay dark.
  const SDL_Rect frame{static_cast<int>(std::lround(viewport_.left)),
                       static_cast<int>(std::lround(viewport_.top)),
                       static_cast<int>(std::lround(viewport_.WidthPixels())),
                       static_cast<int>(std::lround(viewport_.HeightPixels()))};
  const SDL_Color letterbox = ToSdl(kTheme.world.letterbox);
  SDL_SetRenderDrawColor(renderer_, letterbox.r, letterbox.g, letterbox.b, letterbox.a);
  SDL_RenderSetClipRect(renderer_, nullptr);
  // Only the bars are cleared: the battle covers the frame, and a clear under it would
  // cost the software renderer a whole output's worth of writes for nothing.
  SDL_BlendMode blend;
  SDL_GetRenderDrawBlendMode(renderer_, &blend);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  const int frameBottom = frame.y + frame.h;
  const int frameRight = frame.x + frame.w;
  const SDL_Rect bars[] = {{0, 0, outputWidth, frame.y},
                           {0, frameBottom, outputWidth, outputHeight - frameBottom},
                           {0, frame.y, frame.x, frame.h},
                           {frameRight, frame.y, outputWidth - frameRight, frame.h}};
  for (const SDL_Rect& bar : bars) {
    if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer_, &bar);
  }
  SDL_RenderSetClipRect(renderer_, &frame);
  if (!world_->Draw(viewport_)) {
    SDL_SetRenderDrawColor(renderer_, letterbox.r, letterbox.g, letterbox.b, letterbox.a);
    SDL_RenderFillRect(renderer_, &frame);
  }
  SDL_SetRenderDrawBlendMode(renderer_, blend);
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
