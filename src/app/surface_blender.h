#pragma once

#include <cstdint>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Rect;
struct SDL_FRect;
struct SDL_Color;

namespace vanguard {

// Blends straight into the pixels of a software renderer's output, by the very arithmetic
// of the renderer's own blitters, so that a frame is pixel for pixel what the renderer
// draws, only faster: it blends one pixel at a time, this four. Translucent panels and
// fades are most of what the software renderer spends on a screen.
//
// Every call answers false, having drawn nothing, when it cannot stand in for the renderer
// (no output surface, another pixel format, drawing into a texture, a viewport or scale of
// the renderer's own); the caller then draws through the renderer.
class SurfaceBlender final {
 public:
  // `output` is the surface the renderer draws into (SDL_CreateSoftwareRenderer's), or
  // null: every call then answers false.
  SurfaceBlender(SDL_Renderer* renderer, SDL_Surface* output);

  // A constant colour blended over `rect`, as SDL_RenderFillRectF with the blend mode
  // BLEND draws it, inside the renderer's clip.
  bool Fill(const SDL_FRect& rect, SDL_Color color);

  // `source` of a straight-alpha ARGB picture (`pitch` pixels a row) blended one to one at
  // (x, y), as SDL_RenderCopy draws a BLEND texture of it with `mod` as its colour and
  // alpha modulation, inside the renderer's clip.
  bool Copy(const uint32_t* pixels, int pitch, const SDL_Rect& source, int x, int y, SDL_Color mod);

 private:
  // Where a draw at `rect` may write: the rect within the clip and the output; false when
  // the renderer must draw it.
  bool Writable(SDL_Rect& rect);

  SDL_Renderer* renderer_;
  SDL_Surface* output_;
};

}  // namespace vanguard
