#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/viewport.h"

struct SDL_Renderer;
struct SDL_Surface;

namespace vanguard {

class GlyphCache;

// Draws the current world's screen-space canvases over whatever is already in the output:
// images as glyphs or rounded panels, labels with wrapping and (where allowed) rich text,
// canvas-group fades, scroll-view clipping and the marks of sliders, drop-downs and input
// fields. The order is the one the pointer is routed in, so what is seen on top is what
// takes the tap.
class CanvasRenderer final {
 public:
  // `output`, when given, is the surface a software renderer draws into: translucent
  // panels and fades are then blended into it directly (see SurfaceBlender).
  CanvasRenderer(SDL_Renderer* renderer, GlyphCache& glyphs, SDL_Surface* output = nullptr);
  ~CanvasRenderer();
  CanvasRenderer(const CanvasRenderer&) = delete;
  CanvasRenderer& operator=(const CanvasRenderer&) = delete;

  void Draw(const Viewport& viewport);

  // Every text string drawn by the last Draw, in drawing order.
  const std::vector<std::string>& DrawnTexts() const;
  // The drawn texts that show a box, each with the code points no font has.
  const std::vector<std::string>& MissingGlyphs() const;
  // The drawn texts that spill out of their label: a line wider than the label (a word
  // that cannot be wrapped), or wrapped lines taller than it.
  const std::vector<std::string>& OverflowingTexts() const;
  // The drawn texts whose label had no room for the player's text size, drawn at the
  // largest size that fits (at the least their own).
  const std::vector<std::string>& CrampedTexts() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vanguard
