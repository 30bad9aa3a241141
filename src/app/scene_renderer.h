#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/viewport.h"

struct SDL_Renderer;
struct SDL_Surface;

namespace vanguard {

class CanvasRenderer;
class GlyphCache;
class WorldRenderer;

// One drawn frame of the current world: bars around the design canvas, the battle through
// the battle camera inside it, then every interface canvas on top.
class SceneRenderer final {
 public:
  // `output`: the surface a software renderer draws into, if it is known (CanvasRenderer).
  SceneRenderer(SDL_Renderer* renderer, GlyphCache& glyphs, SDL_Surface* output = nullptr);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Draws into the renderer's whole output; the caller presents.
  void Draw(int outputWidth, int outputHeight);

  // Where the canvas was drawn last, for turning pointer pixels into canvas units.
  const Viewport& viewport() const { return viewport_; }
  // Every text drawn in the last frame, and the ones with a glyph no font has.
  const std::vector<std::string>& DrawnTexts() const;
  const std::vector<std::string>& MissingGlyphs() const;
  // The drawn texts that spill out of their labels.
  const std::vector<std::string>& OverflowingTexts() const;
  // The drawn texts drawn smaller than the player's text size asks, for want of room.
  const std::vector<std::string>& CrampedTexts() const;

 private:
  SDL_Renderer* renderer_;
  GlyphCache& glyphs_;
  std::unique_ptr<WorldRenderer> world_;
  std::unique_ptr<CanvasRenderer> canvases_;
  Viewport viewport_;
};

}  // namespace vanguard
