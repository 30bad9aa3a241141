#pragma once

#include <memory>

struct SDL_Renderer;
struct SDL_Surface;

namespace vanguard {

class GlyphCache;
struct Viewport;

// Draws the current world's battle through its main camera into the design canvas: the
// scrolling backdrop layers as painted landscape bands, every visible sprite renderer in
// the order of its drawing layer, sorting order and depth (glyph figures moved by their
// animation player's procedural motion, with their shadows and held weapons), and the
// particle effects that are playing. Nothing is drawn without an enabled main camera.
class WorldRenderer final {
 public:
  // A glyph at world scale 1 stands this many world units tall: the party's scale of 2.5
  // makes a hero about a seventh of the battle camera's view.
  static constexpr float glyphWorldHeight = 0.72f;

  struct Stats {
    int sprites = 0;    // sprite renderers drawn, backdrop layers included
    int particles = 0;  // playing particle effects drawn
    int cachedTextures = 0;
    int texturesMade = 0;  // scaled copies made this frame: a steady scene makes none
  };

  // `output`, when given, is the surface a software renderer draws into: figures and the
  // landscape's edges are then blended into it directly (see SurfaceBlender).
  WorldRenderer(SDL_Renderer* renderer, GlyphCache& glyphs, SDL_Surface* output = nullptr);
  ~WorldRenderer();
  WorldRenderer(const WorldRenderer&) = delete;
  WorldRenderer& operator=(const WorldRenderer&) = delete;

  // True when the frame covered the whole design canvas opaquely (a camera was there to
  // look through), so nothing drawn before it there still shows.
  bool Draw(const Viewport& viewport);

  // What the last Draw did.
  const Stats& stats() const { return stats_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Stats stats_;
};

}  // namespace vanguard
