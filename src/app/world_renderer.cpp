#include "app/world_renderer.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "app/figure_motion.h"
#include "app/glyph_cache.h"
#include "app/sdl_color.h"
#include "app/surface_blender.h"
#include "app/viewport.h"
#include "battle/monster.h"
#include "engine/animation_state_player.h"
#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/particle_effect.h"
#include "engine/scene.h"
#include "engine/scene_manager.h"
#include "engine/sprite_renderer.h"
#include "engine/world.h"
#include "presentation/stage_backdrop.h"
#include "presentation/theme.h"
#include "progress/accessibility_settings.h"

namespace vanguard {
namespace {

constexpr float kTau = 2.0f * std::numbers::pi_v<float>;
// Scaled copies not drawn for this many frames are freed. Ten seconds outlast the gap
// between two kills: a dying monster falls through the same rotations as the one before
// it, and turning a copy costs more than the rest of a frame's figures together.
constexpr uint64_t kIdleCopyFrames = 600;
// Painted layers are large and come back only when the band does.
constexpr uint64_t kIdleLayerFrames = 90;
constexpr int kMaxTextureSide = 4096;
// Monsters are authored at scales near 1 against heroes fielded at 2.5; drawn that small
// they would be specks beside the party, so a monster's glyph counts double.
constexpr float kMonsterSize = 2.0f;
// A sprite drawn over its figure (a weapon) is held in the front hand, not pasted over the
// face: smaller, ahead and at waist height, in figure heights from the feet.
constexpr float kHeldSize = 0.55f;
constexpr float kHeldForward = 0.32f;
constexpr float kHeldUp = 0.34f;
// The disk of a shadow glyph fills about this much of its box.
constexpr float kShadowDisk = 0.85f;
// Layers are painted this fine at most; a larger output stretches them.
constexpr float kMaxBakePixelsPerUnit = 100.0f;
// The landscape repeats this often (world units) within one texture width.
constexpr float kBackdropPeriod = 10.0f;

float Smooth(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

float Fraction(double value) {
  return static_cast<float>(value - std::floor(value));
}

// ---- the painted landscape -------------------------------------------------------------

// Paint is opaque: only the colours mix.
Color Mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

enum class BackdropKind : int32_t { far = 0, middle = 1, near = 2 };

std::optional<BackdropKind> BackdropOf(std::string_view sprite) {
  if (sprite == "background_far") return BackdropKind::far;
  if (sprite == "background_middle") return BackdropKind::middle;
  if (sprite == "background_near") return BackdropKind::near;
  return std::nullopt;
}

// A straight-alpha ARGB picture painted in world units: column 0 is the start of one
// period, row 0 the layer's top edge.
class Painting final {
 public:
  Painting(int width, int height, float period, float top, float pixelsPerUnit)
      : width_(width),
        height_(height),
        period_(period),
        top_(top),
        ppu_(pixelsPerUnit),
        pixels_(static_cast<size_t>(width) * static_cast<size_t>(height), 0u) {}

  int width() const { return width_; }
  int height() const { return height_; }
  float ppu() const { return ppu_; }
  const uint32_t* data() const { return pixels_.data(); }
  // Where a column or row is, in the layer's terms: the phase 0..1 of the period, world y.
  float PhaseOf(int column) const {
    return (static_cast<float>(column) + 0.5f) / static_cast<float>(width_);
  }
  float YOf(int row) const { return top_ - (static_cast<float>(row) + 0.5f) / ppu_; }

  void Blend(int x, int y, Color c, float a) {
    if (a <= 0.0f || y < 0 || y >= height_) return;
    x = ((x % width_) + width_) % width_;  // the picture repeats sideways
    uint32_t& p =
        pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
    const float da = static_cast<float>(p >> 24) / 255.0f;
    const float oa = std::min(1.0f, a + da * (1.0f - a));
    const auto mix = [&](int shift, float src) {
      const float dst = static_cast<float>((p >> shift) & 0xFFu) / 255.0f;
      return (src * a + dst * da * (1.0f - a)) / oa;
    };
    p = static_cast<uint32_t>(Channel(oa)) << 24 |
        static_cast<uint32_t>(Channel(mix(16, c.r))) << 16 |
        static_cast<uint32_t>(Channel(mix(8, c.g))) << 8 | Channel(mix(0, c.b));
  }

  // A soft-edged ellipse, centred at a phase of the period and a world height.
  void Ellipse(float phase, float y, float rx, float ry, Color c, float alpha) {
    const float cx = phase * static_cast<float>(width_);
    const float cy = (top_ - y) * ppu_;
    const float px = rx * ppu_;
    const float py = ry * ppu_;
    for (int row = static_cast<int>(cy - py) - 1; row <= static_cast<int>(cy + py) + 1; ++row) {
      for (int col = static_cast<int>(cx - px) - 1; col <= static_cast<int>(cx + px) + 1; ++col) {
        const float dx = (static_cast<float>(col) + 0.5f - cx) / px;
        const float dy = (static_cast<float>(row) + 0.5f - cy) / py;
        const float d = std::sqrt(dx * dx + dy * dy);
        // One pixel of antialiasing at the rim.
        const float edge = std::clamp((1.0f - d) * std::min(px, py) + 0.5f, 0.0f, 1.0f);
        Blend(col, row, c, alpha * edge);
      }
    }
  }

  // Everything under a skyline: `height(phase)` in world y, coloured by `paint(y, depth)`
  // where depth is how far below the skyline the pixel lies.
  template <typename Height, typename Paint>
  void Ridge(Height height, Paint paint) {
    for (int col = 0; col < width_; ++col) {
      const float h = height(PhaseOf(col));
      for (int row = 0; row < height_; ++row) {
        const float y = YOf(row);
        const float cover = std::clamp((h - y) * ppu_ + 0.5f, 0.0f, 1.0f);
        if (cover <= 0.0f) continue;
        Blend(col, row, paint(y, h - y), cover);
      }
    }
  }

  // The first row with anything in it, and the first row from which every row down is
  // opaque: what lies between needs blending, what lies below can be copied.
  std::pair<int, int> Bands() const {
    int first = height_;
    for (int row = 0; row < height_ && first == height_; ++row) {
      for (int col = 0; col < width_; ++col) {
        if (At(col, row) >> 24 != 0) {
          first = row;
          break;
        }
      }
    }
    int solid = height_;
    while (solid > first) {
      bool opaque = true;
      for (int col = 0; col < width_ && opaque; ++col) opaque = At(col, solid - 1) >> 24 == 0xFF;
      if (!opaque) break;
      --solid;
    }
    return {first, solid};
  }

 private:
  uint32_t At(int col, int row) const {
    return pixels_[static_cast<size_t>(row) * static_cast<size_t>(width_) +
                   static_cast<size_t>(col)];
  }

  int width_;
  int height_;
  float period_;
  float top_;
  float ppu_;
  std::vector<uint32_t> pixels_;
};

// A periodic skyline: whole cycles per period keep the seams invisible.
float Wave(float phase, std::initializer_list<std::array<float, 3>> terms) {
  float sum = 0.0f;
  for (const auto& [amplitude, cycles, shift] : terms) {
    sum += amplitude * std::sin(kTau * cycles * phase + shift);
  }
  return sum;
}

// A repeatable scatter: the same pseudo-random number for the same index.
float Hash(int index) {
  uint32_t h = static_cast<uint32_t>(index) * 2654435761u;
  h ^= h >> 15;
  h *= 2246822519u;
  h ^= h >> 13;
  return static_cast<float>(h & 0xFFFFu) / 65535.0f;
}

void PaintFar(Painting& p, const BackdropPalette& c, float skyTop) {
  for (int row = 0; row < p.height(); ++row) {
    const float y = p.YOf(row);
    const Color sky =
        Mix(c.skyHorizon, c.skyTop, Smooth((y - 2.0f) / std::max(1.0f, skyTop - 2.0f)));
    for (int col = 0; col < p.width(); ++col) p.Blend(col, row, sky, 1.0f);
  }
  for (int i = 0; i < 3; ++i) {
    const float phase = (static_cast<float>(i) + 0.2f + 0.5f * Hash(i)) / 3.0f;
    const float y = 7.0f + 1.5f * Hash(i + 10);
    const float size = 0.8f + 0.5f * Hash(i + 20);
    const float w = size / kBackdropPeriod;
    p.Ellipse(phase, y, size * 1.3f, size * 0.45f, c.cloud, 0.85f);
    p.Ellipse(phase - w * 0.7f, y - 0.1f, size * 0.8f, size * 0.35f, c.cloud, 0.85f);
    p.Ellipse(phase + w * 0.45f, y + 0.2f, size * 0.7f, size * 0.5f, c.cloud, 0.85f);
  }
  p.Ridge(
      [](float u) {
        return 4.3f + Wave(u, {{0.9f, 2.0f, 0.5f}, {0.45f, 5.0f, 1.3f}, {0.2f, 11.0f, 0.2f}});
      },
      [&](float y, float depth) {
        return Mix(c.mountainLow, c.mountain, Smooth(std::max(depth * 0.8f, (y - 1.5f) / 3.0f)));
      });
}

void PaintMiddle(Painting& p, const BackdropPalette& c) {
  const auto hills = [](float u) {
    return 2.7f + Wave(u, {{0.45f, 3.0f, 2.0f}, {0.22f, 7.0f, 0.7f}});
  };
  // Trees first, so the hills' front edge cuts their trunks off.
  for (int i = 0; i < 7; ++i) {
    const float u = (static_cast<float>(i) + Hash(i + 40)) / 7.0f;
    const float r = 0.3f + 0.15f * Hash(i + 50);
    p.Ellipse(u, hills(u) + r * 0.8f, r * 0.8f, r, c.tree, 1.0f);
  }
  p.Ridge(hills,
          [&](float, float depth) { return Mix(c.hillLight, c.hillDark, Smooth(depth / 2.0f)); });
}

void PaintNear(Painting& p, const BackdropPalette& c) {
  constexpr float kPathTop = 1.05f;
  constexpr float kPathBottom = -1.35f;
  p.Ridge(
      [](float u) {
        // Tufts of grass along the edge of the field.
        const float tuft = std::pow(std::max(0.0f, std::sin(kTau * 37.0f * u)), 12.0f);
        return 1.4f + Wave(u, {{0.05f, 4.0f, 0.3f}, {0.03f, 9.0f, 1.1f}}) + 0.07f * tuft;
      },
      [&](float y, float) {
        if (y > kPathTop + 0.08f) return c.grass;
        if (y > kPathTop - 0.08f)
          return Mix(c.pathEdge, c.grass, Smooth((y - kPathTop + 0.08f) / 0.16f));
        if (y > kPathBottom + 0.1f) {
          return Mix(c.path, c.pathEdge, Smooth((y - (kPathTop - 0.5f)) / 0.42f));
        }
        if (y > kPathBottom - 0.1f)
          return Mix(c.groundDark, c.pathEdge, Smooth((y - kPathBottom + 0.1f) / 0.2f));
        return Mix(c.groundDark, Mix(c.groundDark, Color::black(), 0.25f),
                   Smooth((kPathBottom - y) / 4.0f));
      });
  // Pebbles on the path, so that its movement shows.
  for (int i = 0; i < 14; ++i) {
    const float u = (static_cast<float>(i) + Hash(i + 60)) / 14.0f;
    const float y = kPathBottom + 0.25f + (kPathTop - kPathBottom - 0.5f) * Hash(i + 70);
    const float r = 0.05f + 0.05f * Hash(i + 80);
    p.Ellipse(u, y, r * 1.5f, r, c.pebble, 0.9f);
  }
  for (int i = 0; i < 18; ++i) {
    const float u = (static_cast<float>(i) + Hash(i + 90)) / 18.0f;
    const float y = kPathBottom - 0.4f - 2.5f * Hash(i + 100);
    p.Ellipse(u, y, 0.12f, 0.05f, Mix(c.groundDark, c.grass, 0.5f), 0.8f);
  }
}

// One layer baked for one palette and scale: the part that needs blending and the opaque
// part below it, both one period wide.
struct BakedLayer {
  SDL_Texture* edge = nullptr;
  std::vector<uint32_t> edgePixels;  // what `edge` holds, to blend straight from
  SDL_Texture* solid = nullptr;
  int width = 0;  // pixels of one period
  int height = 0;
  int firstRow = 0;
  int solidRow = 0;
  float ppu = 0.0f;
  Color skyTop;
  // The colour of the last row when it is opaque, which the ground goes on in below the
  // layer; none when the layer's foot is see-through.
  std::optional<SDL_Color> foot;
  uint64_t lastUsed = 0;
};

// ---- what one frame draws -------------------------------------------------------------

// Output rows [top, bottom) painted opaquely across the whole view.
struct Band {
  int top = 0;
  int bottom = 0;  // at or above top: no rows

  bool Empty() const { return bottom <= top; }
  // Both, when they meet; otherwise the taller, which hides less than both but never
  // more than is hidden.
  Band With(Band other) const {
    if (Empty()) return other;
    if (other.Empty()) return *this;
    if (other.top <= bottom && top <= other.bottom) {
      return {std::min(top, other.top), std::max(bottom, other.bottom)};
    }
    return other.bottom - other.top > bottom - top ? other : *this;
  }
};

struct Blit {
  SDL_Texture* texture = nullptr;  // null: a filled rectangle
  SDL_Rect dst{};
  SDL_Color tint{255, 255, 255, 255};
  // The texture's own size: a copy of exactly that size is one-to-one, and may be cut.
  int width = 0;
  int height = 0;
  const uint32_t* pixels = nullptr;  // what the texture holds, `width` a row, when kept
};

struct Item {
  int layer = 0;
  int order = 0;
  float z = 0.0f;
  size_t sequence = 0;
  size_t first = 0;  // into the frame's blits
  size_t count = 0;
  // The rows the item paints opaquely across the view, so that what is drawn before it
  // there never shows, and the rows the items after it paint so.
  Band covers;
  Band hidden;
};

struct Figure {
  Vector2 feet;      // pixels, after the motion
  Vector2 ground;    // pixels: below the feet, on the ground
  float height = 0;  // pixels, at rest
  float facing = 1;  // +1 right, -1 left
  float boost = 1;
  int order = 0;
  FigurePose pose;
};

SDL_Color Tint(Color color, float alpha) {
  return {Channel(color.r), Channel(color.g), Channel(color.b), Channel(color.a * alpha)};
}

// Rotates a screen offset clockwise (y down) by degrees.
Vector2 Rotate(Vector2 v, float degrees) {
  const float a = degrees * std::numbers::pi_v<float> / 180.0f;
  const float c = std::cos(a);
  const float s = std::sin(a);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

}  // namespace

struct WorldRenderer::Impl {
  Impl(SDL_Renderer* r, GlyphCache& g, SDL_Surface* output)
      : renderer(r), glyphs(g), blender(r, output), keepPixels(output != nullptr) {}

  ~Impl() {
    for (auto& [key, entry] : scaled) SDL_DestroyTexture(entry.texture);
    for (auto& [key, layer] : layers) DestroyLayer(layer);
    if (ellipse != nullptr) SDL_DestroyTexture(ellipse);
  }

  struct Scaled {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    uint64_t lastUsed = 0;
    std::vector<uint32_t> pixels;  // what the texture holds, when blending goes around SDL
  };

  SDL_Renderer* renderer;
  GlyphCache& glyphs;
  SurfaceBlender blender;
  bool keepPixels;  // copies keep their pixels, for the blender
  uint64_t frame = 0;
  std::unordered_map<std::string, Scaled> scaled;
  std::unordered_map<std::string, float> aspects;  // width over height; 0: no such glyph
  std::unordered_map<std::string, BakedLayer> layers;
  SDL_Texture* ellipse = nullptr;

  // Per frame.
  const Camera* camera = nullptr;
  Viewport viewport;
  float ppu = 1.0f;
  BackdropLook backdrop = BackdropLook::meadow;
  std::vector<Item> items;
  std::vector<Blit> blits;
  std::unordered_map<const ParticleEffect*, Vector2> trails;  // last frame's positions
  std::unordered_map<const ParticleEffect*, Vector2> nextTrails;
  Stats* stats = nullptr;

  Vector2 ToPixels(Vector3 world) const {
    const Vector3 v = camera->WorldToViewportPoint(world);
    return viewport.ToPixels({v.x * viewport.canvas.x, v.y * viewport.canvas.y});
  }

  float AspectOf(const std::string& glyph) {
    const auto found = aspects.find(glyph);
    if (found != aspects.end()) return found->second;
    const GlyphCache::Rendered r = glyphs.Emoji(glyph);
    const float aspect = r.texture != nullptr && r.height > 0
                             ? static_cast<float>(r.width) / static_cast<float>(r.height)
                             : 0.0f;
    return aspects.emplace(glyph, aspect).first->second;
  }

  SDL_Texture* Ellipse() {
    if (ellipse != nullptr) return ellipse;
    // White, falling off smoothly to nothing at the rim; tinted when drawn.
    constexpr int kW = 128;
    constexpr int kH = 64;
    std::vector<uint32_t> pixels(kW * kH);
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const float dx = (static_cast<float>(x) + 0.5f) / (kW / 2.0f) - 1.0f;
        const float dy = (static_cast<float>(y) + 0.5f) / (kH / 2.0f) - 1.0f;
        const float d2 = std::min(1.0f, dx * dx + dy * dy);
        const float a = std::pow(1.0f - d2, 1.2f);
        pixels[static_cast<size_t>(y * kW + x)] =
            static_cast<uint32_t>(Channel(a)) << 24 | 0xFFFFFFu;
      }
    }
    ellipse =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kW, kH);
    if (ellipse == nullptr) return nullptr;
    SDL_UpdateTexture(ellipse, nullptr, pixels.data(), kW * 4);
    SDL_SetTextureBlendMode(ellipse, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(ellipse, SDL_ScaleModeLinear);
    return ellipse;
  }

  // A copy of `glyph` (empty: the soft ellipse) at exactly this size, mirrored and turned
  // clockwise by whole degrees, so that every draw of a frame is a one-to-one copy, the
  // cheapest thing the software renderer does.
  const Scaled* ScaledCopy(const std::string& glyph, int w, int h, bool flipX, bool flipY,
                           int degrees) {
    if (w < 1 || h < 1 || w > kMaxTextureSide || h > kMaxTextureSide) return nullptr;
    std::string key = glyph;
    key += '\x1f';
    key += std::to_string(w);
    key += 'x';
    key += std::to_string(h);
    key += flipX ? 'h' : '-';
    key += flipY ? 'v' : '-';
    key += std::to_string(degrees);
    if (auto found = scaled.find(key); found != scaled.end()) {
      found->second.lastUsed = frame;
      return &found->second;
    }
    SDL_Texture* source = glyph.empty() ? Ellipse() : glyphs.Emoji(glyph).texture;
    if (source == nullptr) return nullptr;

    int outW = w;
    int outH = h;
    if (degrees != 0) {
      const float a = static_cast<float>(degrees) * std::numbers::pi_v<float> / 180.0f;
      const float c = std::abs(std::cos(a));
      const float s = std::abs(std::sin(a));
      outW = static_cast<int>(std::ceil(static_cast<float>(w) * c + static_cast<float>(h) * s)) + 2;
      outH = static_cast<int>(std::ceil(static_cast<float>(w) * s + static_cast<float>(h) * c)) + 2;
    }
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, outW, outH);
    if (texture == nullptr) return nullptr;
    ++stats->texturesMade;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);

    // The source is shared with the interface: its settings go back as they were.
    Uint8 r, g, b, a;
    SDL_BlendMode blend;
    SDL_ScaleMode scaleMode;
    SDL_GetTextureColorMod(source, &r, &g, &b);
    SDL_GetTextureAlphaMod(source, &a);
    SDL_GetTextureBlendMode(source, &blend);
    SDL_GetTextureScaleMode(source, &scaleMode);
    SDL_SetTextureColorMod(source, 255, 255, 255);
    SDL_SetTextureAlphaMod(source, 255);
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(source, SDL_ScaleModeLinear);

    SDL_Texture* previous = SDL_GetRenderTarget(renderer);
    SDL_SetRenderTarget(renderer, texture);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
    SDL_RenderClear(renderer);
    const SDL_Rect dst{(outW - w) / 2, (outH - h) / 2, w, h};
    const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
    if (degrees == 0 && flip == 0) {
      SDL_RenderCopy(renderer, source, nullptr, &dst);
    } else {
      SDL_RenderCopyEx(renderer, source, nullptr, &dst, degrees, nullptr,
                       static_cast<SDL_RendererFlip>(flip));
    }
    std::vector<uint32_t> pixels;
    if (keepPixels) {
      pixels.resize(static_cast<size_t>(outW) * static_cast<size_t>(outH));
      if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                               outW * 4) != 0) {
        pixels.clear();
      }
    }
    SDL_SetRenderTarget(renderer, previous);

    SDL_SetTextureColorMod(source, r, g, b);
    SDL_SetTextureAlphaMod(source, a);
    SDL_SetTextureBlendMode(source, blend);
    SDL_SetTextureScaleMode(source, scaleMode);

    return &(scaled[key] = Scaled{texture, outW, outH, frame, std::move(pixels)});
  }

  // Queues a copy whose unturned box of w x h has its centre at `centre`.
  void Put(Item& item, const std::string& glyph, float w, float h, Vector2 centre, bool flipX,
           bool flipY, float degrees, SDL_Color tint) {
    if (tint.a == 0) return;
    // Poses are snapped to two pixels and two degrees: finer steps are not seen, but each
    // one would be another copy to make while a figure moves.
    const auto snap = [](float v, int step) {
      return step * static_cast<int>(std::lround(v / static_cast<float>(step)));
    };
    // Soft shapes (shadows) are blurred anyway and change size with every hop.
    const int step = glyph.empty() ? 4 : 2;
    const auto side = [&](float v) {
      return v < static_cast<float>(step) ? static_cast<int>(std::lround(v)) : snap(v, step);
    };
    const Scaled* copy = ScaledCopy(glyph, side(w), side(h), flipX, flipY, snap(degrees, 2));
    if (copy == nullptr) return;
    blits.push_back(
        {copy->texture,
         {static_cast<int>(std::lround(centre.x - static_cast<float>(copy->width) / 2)),
          static_cast<int>(std::lround(centre.y - static_cast<float>(copy->height) / 2)),
          copy->width, copy->height},
         tint,
         copy->width,
         copy->height,
         copy->pixels.empty() ? nullptr : copy->pixels.data()});
    ++item.count;
  }

  Item& NewItem(const GameObject& object, int order, float z) {
    items.push_back({object.layer(), order, z, items.size(), blits.size(), 0, {}, {}});
    return items.back();
  }

  // ---- the backdrop -------------------------------------------------------------------

  static void DestroyLayer(BakedLayer& layer) {
    if (layer.edge != nullptr) SDL_DestroyTexture(layer.edge);
    if (layer.solid != nullptr) SDL_DestroyTexture(layer.solid);
    layer.edge = layer.solid = nullptr;
  }

  BakedLayer* Baked(BackdropKind kind, Vector2 size, float top, float bakePpu) {
    std::string key = std::to_string(static_cast<int>(kind)) + ':' +
                      std::to_string(static_cast<int>(backdrop)) + ':' +
                      std::to_string(std::lround(bakePpu * 100.0f)) + ':' +
                      std::to_string(std::lround(size.x * 100.0f)) + ':' +
                      std::to_string(std::lround(size.y * 100.0f)) + ':' +
                      std::to_string(std::lround(top * 100.0f));
    if (auto found = layers.find(key); found != layers.end()) {
      found->second.lastUsed = frame;
      return &found->second;
    }
    const float periods = std::max(1.0f, std::round(size.x / kBackdropPeriod));
    const float period = size.x / periods;
    const int width =
        std::clamp(static_cast<int>(std::lround(period * bakePpu)), 1, kMaxTextureSide);
    const int height =
        std::clamp(static_cast<int>(std::lround(size.y * bakePpu)), 1, kMaxTextureSide);
    Painting painting(width, height, period, top, bakePpu);
    const BackdropPalette& colours = kTheme.world.Backdrop(backdrop);
    switch (kind) {
      case BackdropKind::far:
        PaintFar(painting, colours, top);
        break;
      case BackdropKind::middle:
        PaintMiddle(painting, colours);
        break;
      case BackdropKind::near:
        PaintNear(painting, colours);
        break;
    }
    BakedLayer layer;
    layer.width = width;
    layer.height = height;
    layer.ppu = painting.ppu();
    layer.skyTop = colours.skyTop;
    layer.lastUsed = frame;
    std::tie(layer.firstRow, layer.solidRow) = painting.Bands();
    if (layer.solidRow < height) {
      const uint32_t p = painting.data()[static_cast<size_t>(height - 1) * width];
      layer.foot = SDL_Color{static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                             static_cast<uint8_t>(p), 255};
    }
    const auto upload = [&](int from, int to, SDL_BlendMode mode) -> SDL_Texture* {
      if (to <= from) return nullptr;
      SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STATIC, width, to - from);
      if (t == nullptr) return nullptr;
      SDL_UpdateTexture(t, nullptr, painting.data() + static_cast<size_t>(from) * width, width * 4);
      SDL_SetTextureBlendMode(t, mode);
      return t;
    };
    layer.edge = upload(layer.firstRow, layer.solidRow, SDL_BLENDMODE_BLEND);
    if (layer.edge != nullptr && keepPixels) {
      layer.edgePixels.assign(painting.data() + static_cast<size_t>(layer.firstRow) * width,
                              painting.data() + static_cast<size_t>(layer.solidRow) * width);
    }
    layer.solid = upload(layer.solidRow, height, SDL_BLENDMODE_NONE);
    return &(layers[key] = std::move(layer));
  }

  void AddBackdrop(const GameObject& object, const SpriteRenderer& sprite, BackdropKind kind) {
    const Vector3 centre = object.transform().position();
    const Vector3 scale = object.transform().lossyScale();
    const Vector2 size{std::abs(scale.x), std::abs(scale.y)};
    if (size.x <= 0.0f || size.y <= 0.0f) return;
    const float top = centre.y + size.y / 2.0f;
    BakedLayer* baked = Baked(kind, size, top, std::min(ppu, kMaxBakePixelsPerUnit));
    if (baked == nullptr) return;
    Item& item = NewItem(object, sprite.sortingOrder(), centre.z);
    const Vector2 topLeft = ToPixels({centre.x - size.x / 2.0f, top, centre.z});
    const float right = topLeft.x + size.x * ppu;
    // The texture slides by whole texture widths, each a whole number of periods.
    const float periods = std::max(1.0f, std::round(size.x / kBackdropPeriod));
    // Painted at the view's own scale, whole pixels of texture land on whole pixels of
    // screen and every copy is one-to-one; a period's fraction of a pixel is not worth a
    // stretch. Only outputs beyond the painting's finest scale stretch it.
    const bool exact = baked->ppu == ppu;
    const float periodPixels = exact ? static_cast<float>(baked->width) : ppu * size.x / periods;
    const float rowPixels = exact ? 1.0f : ppu / baked->ppu;
    const float shift = Fraction(static_cast<double>(sprite.textureOffset().x) * periods);
    const float start = topLeft.x - shift * periodPixels;
    const float left = std::max(topLeft.x, 0.0f);
    const float end = std::min(right, viewport.outputWidth);
    const SDL_Color tint = Tint(sprite.color(), 1.0f);
    const auto rowY = [&](int row) {
      return static_cast<int>(std::lround(topLeft.y + static_cast<float>(row) * rowPixels));
    };
    // Fills and solid rows are copied, not blended: across the whole view they hide
    // whatever lies behind them. The view is the whole output: past the design frame the
    // field goes on.
    const bool across = left <= 0.0f && end >= viewport.outputWidth;
    if (kind == BackdropKind::far && topLeft.y > 0.0f) {
      // The sky goes on above the layer.
      const int skyTop = 0;
      blits.push_back(
          {nullptr,
           {0, skyTop, static_cast<int>(std::lround(viewport.outputWidth)), rowY(0) - skyTop},
           {Channel(baked->skyTop.r * tint.r / 255.0f), Channel(baked->skyTop.g * tint.g / 255.0f),
            Channel(baked->skyTop.b * tint.b / 255.0f), 255}});
      ++item.count;
      item.covers = {skyTop, rowY(0)};
    }
    if (baked->foot && rowY(baked->height) < static_cast<int>(viewport.outputHeight)) {
      // The ground goes on below the layer, to the bottom of a window taller than the
      // painting: a plain fill of its last row, far cheaper than painting more rows.
      const int footTop = rowY(baked->height);
      blits.push_back(
          {nullptr,
           {static_cast<int>(std::lround(left)), footTop, static_cast<int>(std::lround(end - left)),
            static_cast<int>(std::lround(viewport.outputHeight)) - footTop},
           {static_cast<uint8_t>(baked->foot->r * tint.r / 255),
            static_cast<uint8_t>(baked->foot->g * tint.g / 255),
            static_cast<uint8_t>(baked->foot->b * tint.b / 255), 255}});
      ++item.count;
    }
    for (int k = static_cast<int>(std::floor((left - start) / periodPixels));; ++k) {
      const float x = start + static_cast<float>(k) * periodPixels;
      if (x >= end) break;
      const int x0 = static_cast<int>(std::lround(x));
      const int x1 = static_cast<int>(std::lround(x + periodPixels));
      const uint32_t* edgePixels = baked->edgePixels.empty() ? nullptr : baked->edgePixels.data();
      for (const auto& [texture, from, to, pixels] :
           {std::tuple{baked->edge, baked->firstRow, baked->solidRow, edgePixels},
            std::tuple{baked->solid, baked->solidRow, baked->height,
                       static_cast<const uint32_t*>(nullptr)}}) {
        if (texture == nullptr) continue;
        blits.push_back({texture,
                         {x0, rowY(from), x1 - x0, rowY(to) - rowY(from)},
                         tint,
                         baked->width,
                         to - from,
                         pixels});
        ++item.count;
      }
    }
    if (across && baked->solid != nullptr) {
      // The ground below the layer hides what lies behind it as well.
      const int bottom =
          baked->foot
              ? std::max(rowY(baked->height), static_cast<int>(std::lround(viewport.outputHeight)))
              : rowY(baked->height);
      item.covers = item.covers.With({rowY(baked->solidRow), bottom});
    }
  }

  // ---- sprites --------------------------------------------------------------------------

  static bool Mirrored(float scale, bool flip) { return (scale < 0.0f) != flip; }

  // A sprite drawn under the figure (its shadow) stays on the ground while the figure hops.
  static bool HasGround(const GameObject& object, int order) {
    for (size_t i = 0; i < object.childCount(); ++i) {
      const GameObject* child = object.GetChild(i);
      const auto* sprite = child->GetComponent<SpriteRenderer>();
      if (sprite != nullptr && sprite->visible() && sprite->sortingOrder() < order) return true;
    }
    return false;
  }

  void AddShadow(const GameObject& object, const Figure& figure, float w, float h, Color color,
                 int order, float z) {
    // A lifted figure's shadow shrinks a little.
    const float shrink = 1.0f - std::min(0.4f, std::max(0.0f, figure.pose.up) * 2.5f);
    Item& item = NewItem(object, order, z);
    Put(item, {}, w * shrink, h * shrink, figure.ground, false, false, 0.0f,
        Tint(color, figure.pose.alpha));
  }

  void AddFigure(const GameObject& object, const SpriteRenderer& sprite,
                 const AnimationStatePlayer& animator, Figure& figure) {
    const float aspect = AspectOf(sprite.glyph());
    const Vector3 position = object.transform().position();
    const Vector3 scale = object.transform().lossyScale();
    figure.boost = object.GetComponent<Monster>() != nullptr ? kMonsterSize : 1.0f;
    figure.height = glyphWorldHeight * std::abs(scale.y) * figure.boost * ppu;
    const bool mirrored = Mirrored(scale.x, sprite.flipX());
    // Our glyphs look to the left as drawn; a mirrored one looks right.
    figure.facing = mirrored ? 1.0f : -1.0f;
    figure.order = sprite.sortingOrder();
    figure.pose = FigureMotion::Of(animator);
    const Vector2 rest = ToPixels(position);
    figure.ground = {rest.x + figure.facing * figure.pose.forward * figure.height, rest.y};
    figure.feet = {figure.ground.x, rest.y - figure.pose.up * figure.height};

    const float width = figure.height * std::max(aspect, 0.5f) *
                        (std::abs(scale.y) > 0 ? std::abs(scale.x) / std::abs(scale.y) : 1.0f);
    if (!HasGround(object, figure.order)) {
      AddShadow(object, figure, width * 0.9f, figure.height * 0.2f, kTheme.world.figureShadow,
                figure.order - 1, position.z);
    }
    const float h = figure.height * figure.pose.scaleY;
    const float w = width * figure.pose.scaleX;
    const float degrees = figure.pose.rotation * figure.facing;
    const Vector2 centre = figure.feet + Rotate({0.0f, -h / 2.0f}, std::round(degrees));
    Item& item = NewItem(object, figure.order, position.z);
    Put(item, aspect > 0.0f ? sprite.glyph() : std::string(), w, h, centre, mirrored,
        Mirrored(scale.y, sprite.flipY()), degrees, Tint(sprite.color(), figure.pose.alpha));
    ++stats->sprites;
  }

  void AddSprite(const GameObject& object, const SpriteRenderer& sprite, const Figure* figure) {
    const Vector3 position = object.transform().position();
    const Vector3 scale = object.transform().lossyScale();
    ++stats->sprites;
    if (sprite.glyph().empty()) {
      if (const auto kind = BackdropOf(sprite.sprite())) return AddBackdrop(object, sprite, *kind);
    }
    const float boost = figure != nullptr ? figure->boost : 1.0f;
    const float aspect = sprite.glyph().empty() ? 0.0f : AspectOf(sprite.glyph());
    if (figure != nullptr && sprite.sortingOrder() < figure->order) {
      const float unit = glyphWorldHeight * boost * ppu * kShadowDisk;
      AddShadow(object, *figure, std::abs(scale.x) * unit, std::abs(scale.y) * unit, sprite.color(),
                sprite.sortingOrder(), position.z);
      return;
    }
    if (aspect <= 0.0f) {
      // A named sprite we have no art for: a soft panel of its size, tinted.
      Item& item = NewItem(object, sprite.sortingOrder(), position.z);
      Put(item, {}, std::abs(scale.x) * ppu, std::abs(scale.y) * ppu, ToPixels(position), false,
          false, 0.0f, Tint(sprite.color(), figure != nullptr ? figure->pose.alpha : 1.0f));
      return;
    }
    const bool flipX = Mirrored(scale.x, sprite.flipX());
    const bool flipY = Mirrored(scale.y, sprite.flipY());
    Item& item = NewItem(object, sprite.sortingOrder(), position.z);
    if (figure != nullptr) {
      // Held: follows the figure's motion, turning with it about its feet.
      const float h = glyphWorldHeight * std::abs(scale.y) * boost * ppu * kHeldSize;
      const Vector2 own = ToPixels(position) - figure->ground;  // any placement of its own
      const Vector2 hand{figure->facing * kHeldForward * figure->height + own.x,
                         -kHeldUp * figure->height + own.y};
      const float degrees = figure->pose.rotation * figure->facing;
      Put(item, sprite.glyph(), h * aspect, h, figure->feet + Rotate(hand, std::round(degrees)),
          flipX, flipY, degrees, Tint(sprite.color(), figure->pose.alpha));
      return;
    }
    // On its own it stands on its position, turned as its object is.
    const float h = glyphWorldHeight * std::abs(scale.y) * ppu;
    const float degrees = -object.transform().rotation().z;
    const Vector2 centre = ToPixels(position) + Rotate({0.0f, -h / 2.0f}, std::round(degrees));
    Put(item, sprite.glyph(), h * aspect * std::abs(scale.x) / std::max(std::abs(scale.y), 1e-6f),
        h, centre, flipX, flipY, degrees, Tint(sprite.color(), 1.0f));
  }

  // ---- particles --------------------------------------------------------------------------

  void AddParticles(const GameObject& object, const ParticleEffect& effect) {
    const float aspect = AspectOf(effect.glyph());
    if (aspect <= 0.0f) return;
    const Vector3 position = object.transform().position();
    const Vector2 at = ToPixels(position);
    const float base = glyphWorldHeight * std::abs(object.transform().lossyScale().y) * ppu;
    const float t =
        effect.duration() > 0.0f ? std::clamp(effect.time() / effect.duration(), 0.0f, 1.0f) : 1.0f;
    // Sizes in steps of a few pixels, so that a growing burst reuses its copies.
    const auto quantize = [](float size) { return std::max(3.0f, std::round(size / 3.0f) * 3.0f); };
    const auto put = [&](Item& item, Vector2 centre, float size, float alpha) {
      const float h = quantize(size);
      Put(item, effect.glyph(), h * aspect, h, centre, false, false, 0.0f,
          Tint(effect.color(), std::clamp(alpha, 0.0f, 1.0f)));
    };
    // Over every sprite: effects flash in front of the fighters they hit.
    items.push_back({INT_MAX, 0, position.z, items.size(), blits.size(), 0, {}, {}});
    Item& item = items.back();
    ++stats->particles;
    if (effect.loop()) {
      // A trail: the head, and fading copies back along the way it came.
      nextTrails[&effect] = at;
      if (auto last = trails.find(&effect); last != trails.end()) {
        Vector2 back = last->second - at;
        const float length = std::sqrt(back.x * back.x + back.y * back.y);
        if (length > 0.5f) {
          back = back * (1.0f / length);
          for (int i = 4; i >= 1; --i) {
            const float k = static_cast<float>(i);
            put(item, at + back * (0.3f * base * k), base * (0.8f - 0.12f * k), 0.6f - 0.12f * k);
          }
        }
      }
      put(item, at, base * (1.0f + 0.06f * std::sin(kTau * 2.0f * t)), 1.0f);
      return;
    }
    const float fade = 1.0f - t;
    // With reduced motion a burst only fades where it stands: the blow still reads, and
    // nothing swells or flies at the player's eyes.
    if (!AccessibilitySettings::MotionAllowed()) {
      put(item, at, base, fade);
      return;
    }
    // A burst: the glyph swells and fades while sparks of it fly outward.
    constexpr int kSparks = 6;
    for (int i = 0; i < kSparks; ++i) {
      const float angle = kTau * (static_cast<float>(i) + 0.25f) / kSparks;
      const float reach = base * (0.2f + 0.9f * (1.0f - fade * fade));
      put(item, at + Vector2{std::cos(angle), std::sin(angle)} * reach,
          base * 0.35f * (1.0f - 0.5f * t), fade * fade);
    }
    put(item, at, base * (0.7f + 0.5f * Smooth(t * 2.0f)), fade);
  }

  // ---- the frame --------------------------------------------------------------------------

  void Walk(const GameObject& object, const Figure* figure) {
    if (!object.activeInHierarchy() || object.rectTransform() != nullptr) return;
    // The layers below it are painted in the look it gives.
    if (const auto* look = object.GetComponent<StageBackdrop>()) backdrop = look->look();
    Figure own;
    const Figure* context = figure;
    if (const auto* sprite = object.GetComponent<SpriteRenderer>(); sprite && sprite->visible()) {
      const auto* animator = object.GetComponent<AnimationStatePlayer>();
      if (animator != nullptr && animator->isActiveAndEnabled() && !sprite->glyph().empty()) {
        AddFigure(object, *sprite, *animator, own);
        context = &own;
      } else {
        AddSprite(object, *sprite, figure);
      }
    }
    if (const auto* effect = object.GetComponent<ParticleEffect>();
        effect && effect->isActiveAndEnabled() && effect->IsPlaying() && !effect->glyph().empty()) {
      AddParticles(object, *effect);
    }
    for (size_t i = 0; i < object.childCount(); ++i) Walk(*object.GetChild(i), context);
  }

  // The blit's rows from `from` to `to`.
  void DrawRows(const Blit& blit, int from, int to) {
    SDL_Rect dst = blit.dst;
    dst.y = from;
    dst.h = to - from;
    if (blit.texture == nullptr) {
      SDL_SetRenderDrawColor(renderer, blit.tint.r, blit.tint.g, blit.tint.b, blit.tint.a);
      SDL_RenderFillRect(renderer, &dst);
      return;
    }
    SDL_SetTextureColorMod(blit.texture, blit.tint.r, blit.tint.g, blit.tint.b);
    SDL_SetTextureAlphaMod(blit.texture, blit.tint.a);
    // A one-to-one copy whose pixels are kept is blended straight into the output.
    if (blit.pixels != nullptr && blit.dst.w == blit.width && blit.dst.h == blit.height &&
        blender.Copy(blit.pixels, blit.width, {0, from - blit.dst.y, blit.width, dst.h}, dst.x,
                     dst.y, blit.tint)) {
      return;
    }
    if (dst.h == blit.dst.h) {
      SDL_RenderCopy(renderer, blit.texture, nullptr, &dst);
      return;
    }
    const SDL_Rect part{0, from - blit.dst.y, blit.width, dst.h};
    SDL_RenderCopy(renderer, blit.texture, &part, &dst);
  }

  // The blit without the rows that `hidden` covers. Only a one-to-one copy (or a fill) is
  // cut: a stretched one would sample its rows anew, so it is drawn whole or not at all.
  void DrawVisible(const Blit& blit, Band hidden) {
    const int top = blit.dst.y;
    const int bottom = blit.dst.y + blit.dst.h;
    if (hidden.Empty() || hidden.bottom <= top || hidden.top >= bottom) {
      DrawRows(blit, top, bottom);
      return;
    }
    if (hidden.top <= top && hidden.bottom >= bottom) return;
    const bool exact =
        blit.texture == nullptr || (blit.dst.w == blit.width && blit.dst.h == blit.height);
    if (!exact) {
      DrawRows(blit, top, bottom);
      return;
    }
    if (hidden.top > top) DrawRows(blit, top, hidden.top);
    if (hidden.bottom < bottom) DrawRows(blit, hidden.bottom, bottom);
  }

  void Draw(const Viewport& view, const Camera& main, World& world) {
    camera = &main;
    viewport = view;
    ppu = view.canvas.y / (2.0f * main.orthographicSize()) * view.scale;
    backdrop = BackdropLook::meadow;
    items.clear();
    blits.clear();
    nextTrails.clear();
    for (Scene* scene :
         {&world.sceneManager().activeScene(), &world.sceneManager().persistentScene()}) {
      for (const GameObject* root : scene->GetRootGameObjects()) Walk(*root, nullptr);
    }
    trails.swap(nextTrails);
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
      if (a.layer != b.layer) return a.layer < b.layer;
      if (a.order != b.order) return a.order < b.order;
      if (a.z != b.z) return a.z > b.z;  // farther first
      return a.sequence < b.sequence;
    });

    SDL_Rect previousClip;
    const bool clipped = SDL_RenderIsClipEnabled(renderer) == SDL_TRUE;
    SDL_RenderGetClipRect(renderer, &previousClip);
    // The whole output: past the design frame the field goes on.
    const SDL_Rect canvas{0, 0, static_cast<int>(std::lround(view.outputWidth)),
                          static_cast<int>(std::lround(view.outputHeight))};
    SDL_RenderSetClipRect(renderer, &canvas);
    // Fills are opaque: copying them is far cheaper than blending them over the last frame.
    SDL_BlendMode previousBlend;
    SDL_GetRenderDrawBlendMode(renderer, &previousBlend);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    // Each item is cut where nearer layers hide the view: the far layers lie mostly under
    // the near ones, and copying them whole would write those rows two or three times.
    Band hidden;
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
      item->hidden = hidden;
      hidden = hidden.With(item->covers);
    }
    const Color background = main.backgroundColor();
    DrawVisible({nullptr,
                 canvas,
                 {Channel(background.r), Channel(background.g), Channel(background.b), 255}},
                hidden);
    for (const Item& item : items) {
      for (size_t i = item.first; i < item.first + item.count; ++i) {
        DrawVisible(blits[i], item.hidden);
      }
    }
    SDL_SetRenderDrawBlendMode(renderer, previousBlend);
    SDL_RenderSetClipRect(renderer, clipped ? &previousClip : nullptr);
  }

  void EndFrame() {
    for (auto it = scaled.begin(); it != scaled.end();) {
      if (frame - it->second.lastUsed > kIdleCopyFrames) {
        SDL_DestroyTexture(it->second.texture);
        it = scaled.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = layers.begin(); it != layers.end();) {
      if (frame - it->second.lastUsed > kIdleLayerFrames) {
        DestroyLayer(it->second);
        it = layers.erase(it);
      } else {
        ++it;
      }
    }
    ++frame;
  }
};

WorldRenderer::WorldRenderer(SDL_Renderer* renderer, GlyphCache& glyphs, SDL_Surface* output)
    : impl_(std::make_unique<Impl>(renderer, glyphs, output)) {}

WorldRenderer::~WorldRenderer() = default;

bool WorldRenderer::Draw(const Viewport& viewport) {
  stats_ = {};
  impl_->stats = &stats_;
  World* world = World::Current();
  const Camera* camera = Camera::Main();
  const bool drawn = world != nullptr && camera != nullptr;
  if (drawn) impl_->Draw(viewport, *camera, *world);
  impl_->EndFrame();
  stats_.cachedTextures = static_cast<int>(impl_->scaled.size());
  return drawn;
}

}  // namespace vanguard
