#include "app/canvas_renderer.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <tuple>
#include <unordered_map>

#include "app/glyph_cache.h"
#include "app/sdl_color.h"
#include "app/sprite_art.h"
#include "app/stretched_copies.h"
#include "app/surface_blender.h"
#include "engine/game_object.h"
#include "engine/rect_transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "presentation/theme.h"
#include "progress/accessibility_settings.h"

namespace vanguard {
namespace {

// Corner radius of panels in canvas units: one radius everywhere keeps the screens of a
// piece, whatever size their boxes are.
constexpr float kPanelRadius = 14.0f;
// Labels this large are headings and read better in the bold face.
constexpr int32_t kBoldFromSize = 36;
// Line advance as a share of the font size; the CJK face's own line box is looser than
// our labels were laid out for.
constexpr float kLineSpacing = 1.22f;
// Share of a rendered line's height above the baseline (Noto Sans CJK: 1.16 of 1.448 em).
constexpr float kAscentShare = 0.80f;
// Cached panels and layouts not used for this many frames are dropped.
constexpr uint64_t kIdleFrames = 120;
// A word longer than this many bytes that does not fit a line is broken between
// characters; shorter ones (numbers, names) overflow whole rather than be cut apart.
constexpr size_t kBreakableWord = 24;
// A label with no room for the player's text size tries the sizes below it in steps of
// this share of its own size, down to its own size.
constexpr float kGrowStep = 0.05f;

bool NearOne(float v) {
  return std::fabs(v - 1.0f) < 0.01f;
}

SDL_Rect Intersect(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect out{};
  if (!SDL_IntersectRect(&a, &b, &out)) out = {a.x, a.y, 0, 0};
  return out;
}

bool SameRect(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

size_t NextCodePoint(std::string_view s, size_t i) {
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

struct Piece {
  std::string text;
  int px = 0;
  bool bold = false;
  Color color;
  float x = 0.0f;
  float width = 0.0f;
};

struct Line {
  std::vector<Piece> pieces;
  float width = 0.0f;
  float advance = 0.0f;
};

// A label laid out in output pixels at its unscaled size. Kept per label and rebuilt only
// when what it depends on changes: wrapping is the costly part of drawing text.
struct Layout {
  std::string text;
  bool rich = false;
  int32_t fontSize = 0;
  Color color;
  float pxPerUnit = 0.0f;
  int maxWidth = 0;
  float maxHeight = 0.0f;
  float textScale = 1.0f;
  // How much larger than its own size the label is drawn: the text scale, or less where
  // the label has no room for it.
  float grow = 1.0f;
  std::vector<Line> lines;
  float height = 0.0f;
  std::vector<std::string> missing;
  uint64_t lastUsed = 0;
};

struct PanelEntry {
  SDL_Texture* texture = nullptr;
  std::vector<uint32_t> pixels;  // what the texture holds, to blend straight from
  uint64_t lastUsed = 0;
};

}  // namespace

struct CanvasRenderer::Impl {
  SDL_Renderer* renderer;
  GlyphCache& glyphs;
  SpriteArt art;
  SurfaceBlender blender;
  StretchedCopies stretched;
  // What the texture being drawn shows, for its stretched copies.
  std::string identity;
  std::vector<Canvas*> canvases;
  std::vector<std::string> drawnTexts;
  std::vector<std::string> missing;
  std::vector<std::string> overflowing;
  std::vector<std::string> cramped;
  std::unordered_map<const Text*, Layout> layouts;
  // By size, radius and colour (alpha included): the colour is baked in, so drawing needs
  // no modulation, which the software renderer does pixel by pixel.
  std::map<std::tuple<int, int, int, uint32_t>, PanelEntry> panels;
  // The alpha each panel shape and colour was last drawn with, and when: a panel whose
  // alpha changes from frame to frame is fading, and is drawn from its opaque texture under
  // an alpha modulation rather than baked anew every frame.
  struct LastAlpha {
    uint8_t alpha = 0;
    uint64_t frame = 0;      // 0: never drawn
    uint64_t changedAt = 0;  // 0: never changed
  };
  // Frames an alpha must hold still before the panel is baked with it.
  static constexpr uint64_t kSteadyFrames = 30;
  std::map<std::tuple<int, int, int, uint32_t>, LastAlpha> panelAlphas;
  std::vector<TextRun> runs;
  std::vector<GlyphCache::Rendered> rendered;
  const Text* caretText = nullptr;
  // The player's text size, read once a frame.
  float textScale = 1.0f;
  Viewport view;
  SDL_Rect frameClip{};  // the design frame of the canvas being drawn, cut to the output
  uint64_t frame = 0;

  Impl(SDL_Renderer* r, GlyphCache& g, SDL_Surface* output)
      : renderer(r), glyphs(g), blender(r, output), stretched(r, output ? &blender : nullptr) {}
  ~Impl() {
    for (auto& [key, entry] : panels) SDL_DestroyTexture(entry.texture);
  }

  SDL_FRect ToPixels(const CanvasRect& r) const {
    const Vector2 topLeft = view.ToPixels({r.min.x, r.max.y});
    const Vector2 size = r.size() * view.scale;
    return {topLeft.x, topLeft.y, size.x, size.y};
  }

  // ---- panels ------------------------------------------------------------------------

  // A rounded rectangle of the colour with soft edges, a little lighter at the top: the
  // gradient keeps flat boxes from looking printed.
  const PanelEntry* Panel(int w, int h, int radius, SDL_Color color) {
    const uint32_t rgba = static_cast<uint32_t>(color.a) << 24 |
                          static_cast<uint32_t>(color.r) << 16 |
                          static_cast<uint32_t>(color.g) << 8 | color.b;
    auto [it, inserted] = panels.try_emplace({w, h, radius, rgba});
    it->second.lastUsed = frame;
    if (!inserted) return &it->second;
    std::vector<uint32_t>& pixels = it->second.pixels;
    pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4,
                                                        SDL_PIXELFORMAT_ARGB8888);
    if (s == nullptr) return &it->second;
    const float r = static_cast<float>(radius);
    const float halfW = w * 0.5f;
    const float halfH = h * 0.5f;
    for (int y = 0; y < h; ++y) {
      uint32_t* row = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
      const float shade = 1.0f - 0.12f * static_cast<float>(y) / static_cast<float>(h);
      const float dy = std::max(std::fabs(y + 0.5f - halfH) - (halfH - r), 0.0f);
      for (int x = 0; x < w; ++x) {
        const float dx = std::max(std::fabs(x + 0.5f - halfW) - (halfW - r), 0.0f);
        float coverage = 1.0f;
        float rim = 1.0f;
        if (dx > 0.0f || dy > 0.0f) {
          const float d = std::sqrt(dx * dx + dy * dy) - r;
          coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
          rim = d > -1.5f ? 0.9f : 1.0f;
        } else if (std::min({x, y, w - 1 - x, h - 1 - y}) < 1) {
          rim = 0.9f;
        }
        const float v = shade * rim / 255.0f;
        row[x] = static_cast<uint32_t>(Channel(coverage * color.a / 255.0f)) << 24 |
                 Channel(v * color.r) << 16 | Channel(v * color.g) << 8 | Channel(v * color.b);
      }
    }
    it->second.texture = SDL_CreateTextureFromSurface(renderer, s);
    SDL_FreeSurface(s);
    if (it->second.texture != nullptr) {
      SDL_SetTextureBlendMode(it->second.texture, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(it->second.texture, SDL_ScaleModeLinear);
    }
    return &it->second;
  }

  // ---- drawing a possibly filled quad ------------------------------------------------

  // The texture (or the plain colour when there is none) in `dst`, cut to the image's
  // fill when the image is a filled one. `identity` says what the texture shows.
  void Quad(const GlyphCache::Rendered& picture, const SDL_FRect& dst, Color color,
            const Image* fill) {
    SDL_Texture* texture = picture.texture;
    const int texW = picture.width;
    const int texH = picture.height;
    const SDL_Color c = ToSdl(color);
    if (c.a == 0 || dst.w <= 0.0f || dst.h <= 0.0f) return;
    float amount = 1.0f;
    if (fill != nullptr && fill->type() == ImageType::Filled) amount = fill->fillAmount();
    if (amount <= 0.0f) return;
    if (amount < 1.0f && fill->fillMethod() != FillMethod::Horizontal &&
        fill->fillMethod() != FillMethod::Vertical) {
      Radial(texture, dst, c, *fill);
      return;
    }
    // The kept part in unit coordinates, y down as in the output.
    float u0 = 0.0f, u1 = 1.0f, v0 = 0.0f, v1 = 1.0f;
    if (amount < 1.0f && fill->fillMethod() == FillMethod::Horizontal) {
      if (fill->fillOrigin() == 1) {
        u0 = 1.0f - amount;
      } else {
        u1 = amount;
      }
    } else if (amount < 1.0f) {
      if (fill->fillOrigin() == 1) {
        v1 = amount;
      } else {
        v0 = 1.0f - amount;
      }
    }
    const SDL_FRect part{dst.x + u0 * dst.w, dst.y + v0 * dst.h, (u1 - u0) * dst.w,
                         (v1 - v0) * dst.h};
    if (texture == nullptr) {
      if (c.a < 255 && blender.Fill(part, c)) return;
      SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
      // An opaque fill needs no blending; on the software renderer that is several times
      // cheaper, and backdrops are the largest things drawn.
      if (c.a == 255) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
      SDL_RenderFillRectF(renderer, &part);
      if (c.a == 255) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
      return;
    }
    SDL_SetTextureColorMod(texture, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(texture, c.a);
    const SDL_Rect src{static_cast<int>(std::lround(u0 * texW)),
                       static_cast<int>(std::lround(v0 * texH)),
                       std::max(1, static_cast<int>(std::lround((u1 - u0) * texW))),
                       std::max(1, static_cast<int>(std::lround((v1 - v0) * texH)))};
    if (!Blend(picture, src, part, c)) stretched.Copy(texture, src, part, identity);
  }

  // `src` of the picture drawn one to one at `at`, blended straight from its pixels into
  // the output, when it lands on its own size there and both are at hand. The renderer
  // puts a copy on whole pixels, dropping the fractions of its place and size.
  bool Blend(const GlyphCache::Rendered& picture, const SDL_Rect& src, const SDL_FRect& at,
             SDL_Color mod) {
    return picture.pixels != nullptr && static_cast<int>(at.w) == src.w &&
           static_cast<int>(at.h) == src.h &&
           blender.Copy(picture.pixels, picture.pitch, src, static_cast<int>(at.x),
                        static_cast<int>(at.y), mod);
  }

  // A radial fill as a fan around its pivot. Points on one edge of the box join in a
  // straight line along that edge, so the fan needs only the sweep's ends and the corners
  // it passes to be exact.
  void Radial(SDL_Texture* texture, const SDL_FRect& dst, SDL_Color c, const Image& image) {
    const int origin = std::clamp(image.fillOrigin(), 0, 3);
    Vector2 pivot{0.5f, 0.5f};  // unit box, y up
    float startCw = 0.0f;
    float sweep = 360.0f;
    switch (image.fillMethod()) {
      case FillMethod::Radial90: {
        constexpr std::array<Vector2, 4> corners{Vector2{0.0f, 0.0f}, Vector2{0.0f, 1.0f},
                                                 Vector2{1.0f, 1.0f}, Vector2{1.0f, 0.0f}};
        pivot = corners[static_cast<size_t>(origin)];
        startCw = 90.0f - 90.0f * origin;
        sweep = 90.0f;
        break;
      }
      case FillMethod::Radial180: {
        constexpr std::array<Vector2, 4> edges{Vector2{0.5f, 0.0f}, Vector2{0.0f, 0.5f},
                                               Vector2{0.5f, 1.0f}, Vector2{1.0f, 0.5f}};
        pivot = edges[static_cast<size_t>(origin)];
        startCw = 180.0f - 90.0f * origin;
        sweep = 180.0f;
        break;
      }
      default:
        startCw = -90.0f - 90.0f * origin;
        break;
    }
    const float filled = image.fillAmount() * sweep;
    const float from = image.fillClockwise() ? startCw - filled : startCw - sweep;
    const float to = image.fillClockwise() ? startCw : startCw - sweep + filled;
    std::vector<float> angles{from};
    for (Vector2 corner : {Vector2{0, 0}, Vector2{0, 1}, Vector2{1, 1}, Vector2{1, 0}}) {
      const Vector2 d = corner - pivot;
      if (std::fabs(d.x) < 1e-4f && std::fabs(d.y) < 1e-4f) continue;
      const float a = std::atan2(d.y, d.x) * 180.0f / std::numbers::pi_v<float>;
      for (int k = -2; k <= 2; ++k) {
        const float shifted = a + 360.0f * k;
        if (shifted > from && shifted < to) angles.push_back(shifted);
      }
    }
    angles.push_back(to);
    std::sort(angles.begin(), angles.end());

    std::vector<SDL_Vertex> vertices;
    auto add = [&](Vector2 unit) {
      SDL_Vertex v{};
      v.position = {dst.x + unit.x * dst.w, dst.y + (1.0f - unit.y) * dst.h};
      v.color = c;
      v.tex_coord = {unit.x, 1.0f - unit.y};
      vertices.push_back(v);
    };
    add(pivot);
    for (float a : angles) {
      const float rad = a * std::numbers::pi_v<float> / 180.0f;
      const Vector2 d{std::cos(rad), std::sin(rad)};
      float t = 1e9f;
      if (d.x > 1e-6f) t = std::min(t, (1.0f - pivot.x) / d.x);
      if (d.x < -1e-6f) t = std::min(t, -pivot.x / d.x);
      if (d.y > 1e-6f) t = std::min(t, (1.0f - pivot.y) / d.y);
      if (d.y < -1e-6f) t = std::min(t, -pivot.y / d.y);
      add(pivot + d * t);
    }
    std::vector<int> indices;
    for (int i = 1; i + 1 < static_cast<int>(vertices.size()); ++i) {
      indices.insert(indices.end(), {0, i, i + 1});
    }
    if (texture != nullptr) {
      SDL_SetTextureColorMod(texture, 255, 255, 255);
      SDL_SetTextureAlphaMod(texture, 255);
    }
    SDL_RenderGeometry(renderer, texture, vertices.data(), static_cast<int>(vertices.size()),
                       indices.data(), static_cast<int>(indices.size()));
  }

  // A rounded panel in `dst`; `scale` is the element's own scale, so a box growing in a
  // tween reuses the texture of its resting size.
  void DrawPanel(const SDL_FRect& dst, Vector2 scale, Color color, const Image* fill,
                 bool square = false) {
    const float sx = std::max(scale.x, 1e-3f);
    const float sy = std::max(scale.y, 1e-3f);
    const int w = static_cast<int>(std::lround(dst.w / sx));
    const int h = static_cast<int>(std::lround(dst.h / sy));
    if (w <= 0 || h <= 0) return;
    const int radius = square ? 0
                              : std::min(static_cast<int>(std::lround(kPanelRadius * view.scale)),
                                         std::min(w, h) / 2);
    if (radius < 2 || w > 2048 || h > 2048) {
      Quad({}, dst, color, fill);
      return;
    }
    const SDL_Color c = ToSdl(color);
    if (c.a == 0) return;
    const uint32_t rgb = static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
    LastAlpha& last = panelAlphas[{w, h, radius, rgb}];
    if (last.frame != 0 && last.alpha != c.a) last.changedAt = frame;
    last.alpha = c.a;
    last.frame = frame;
    const bool fading = last.changedAt != 0 && frame - last.changedAt < kSteadyFrames;
    const PanelEntry* panel = Panel(w, h, radius, {c.r, c.g, c.b, fading ? uint8_t{255} : c.a});
    if (panel->texture == nullptr) return;
    SDL_Texture* texture = panel->texture;
    const Color alphaOnly(1.0f, 1.0f, 1.0f, fading ? color.a : 1.0f);
    const bool whole =
        fill == nullptr || fill->type() != ImageType::Filled || fill->fillAmount() >= 1.0f;
    const bool unscaled = std::fabs(dst.w - static_cast<float>(w)) < 0.5f &&
                          std::fabs(dst.h - static_cast<float>(h)) < 0.5f;
    if (c.a < 255 || !whole || !unscaled || h <= 2 * radius) {
      identity.assign("panel:");
      for (int v : {w, h, radius, static_cast<int>(c.r), static_cast<int>(c.g),
                    static_cast<int>(c.b), fading ? 255 : static_cast<int>(c.a)}) {
        identity += std::to_string(v);
        identity += ',';
      }
      Quad({texture, w, h, panel->pixels.data(), w}, dst, alphaOnly, fill);
      return;
    }
    // Opaque and at its own size: only the rounded corners need blending; the rest is
    // solid and goes as a plain copy, several times cheaper on the software renderer,
    // where panels are most of what a screen costs.
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    const int x = static_cast<int>(std::round(dst.x));
    const int y = static_cast<int>(std::round(dst.y));
    const int strip = w - 2 * radius;  // between the corners
    const auto copy = [&](int sx, int sy, int sw, int sh, bool blended) {
      if (sw <= 0 || sh <= 0) return;
      const SDL_Rect from{sx, sy, sw, sh};
      if (blended &&
          blender.Copy(panel->pixels.data(), w, from, x + sx, y + sy, {255, 255, 255, 255})) {
        return;
      }
      const SDL_Rect to{x + sx, y + sy, sw, sh};
      SDL_RenderCopy(renderer, texture, &from, &to);
    };
    for (const int row : {0, h - radius}) {
      if (strip > 0) {
        copy(0, row, radius, radius, true);
        copy(w - radius, row, radius, radius, true);
      } else {
        copy(0, row, w, radius, true);
      }
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    copy(0, radius, w, h - 2 * radius, false);
    if (strip > 0) {
      copy(radius, 0, strip, radius, false);
      copy(radius, h - radius, strip, radius, false);
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  }

  // ---- images ------------------------------------------------------------------------

  // Whether the image is a panel solid enough that labels on it need no shadow.
  bool DrawImage(const Image& image, float alpha) {
    const CanvasRect r = image.canvasRect();
    if (r.size().x <= 0.0f || r.size().y <= 0.0f) return false;
    Color color = image.color() * image.tint();
    color.a *= alpha;
    if (color.a <= 0.0f) return false;
    const SpriteLook& look = art.Look(image.sprite());
    SDL_FRect dst = ToPixels(r);
    if (look.kind == SpriteLook::Kind::Panel) {
      // Boxes that span the whole canvas are shields and backdrops: square, like the screen,
      // and they cover the whole window, the field beside the design frame included, so that
      // a fade or a dimmed popup darkens everything.
      const bool full = r.size().x >= view.canvas.x - 1.0f && r.size().y >= view.canvas.y - 1.0f;
      SDL_Rect clip;
      SDL_RenderGetClipRect(renderer, &clip);
      const bool covers = full && SameRect(clip, frameClip);
      if (covers) {
        const SDL_Rect output{0, 0, static_cast<int>(std::lround(view.outputWidth)),
                              static_cast<int>(std::lround(view.outputHeight))};
        SDL_RenderSetClipRect(renderer, &output);
        dst = {0.0f, 0.0f, view.outputWidth, view.outputHeight};
      }
      DrawPanel(dst, r.scale, color * look.color, &image, full);
      if (covers) SDL_RenderSetClipRect(renderer, &clip);
      return color.a * look.color.a >= 0.5f;
    }
    const GlyphCache::Rendered strike = glyphs.Emoji(look.glyph);
    if (strike.texture == nullptr || strike.height == 0) return false;
    // Glyphs always keep their proportions: a stretched face reads as a mistake.
    const float aspect = static_cast<float>(strike.width) / static_cast<float>(strike.height);
    const float fitH = std::min(dst.h, dst.w / aspect);
    const SDL_FRect fit{dst.x + (dst.w - fitH * aspect) * 0.5f, dst.y + (dst.h - fitH) * 0.5f,
                        fitH * aspect, fitH};
    GlyphCache::Rendered shown = strike;
    int sizedHeight = 0;
    if (NearOne(r.scale.y) && fitH >= 1.0f) {
      const GlyphCache::Rendered sized =
          glyphs.Emoji(look.glyph, static_cast<int>(std::lround(fitH)));
      if (sized.texture != nullptr) {
        shown = sized;
        sizedHeight = static_cast<int>(std::lround(fitH));
      }
    }
    identity.assign("emoji:");
    identity += look.glyph;
    identity += ':';
    identity += std::to_string(sizedHeight);
    Quad(shown, fit, color, &image);
    return false;
  }

  // ---- text --------------------------------------------------------------------------

  Layout& LayoutFor(const Text& text, float pxPerUnit, int maxWidth, float maxHeight) {
    Layout& layout = layouts[&text];
    layout.lastUsed = frame;
    if (layout.pxPerUnit == pxPerUnit && layout.maxWidth == maxWidth &&
        layout.maxHeight == maxHeight && layout.textScale == textScale &&
        layout.rich == text.richText() && layout.fontSize == text.fontSize() &&
        layout.color == text.color() && layout.text == text.text()) {
      return layout;
    }
    layout.text = text.text();
    layout.rich = text.richText();
    layout.fontSize = text.fontSize();
    layout.color = text.color();
    layout.pxPerUnit = pxPerUnit;
    layout.maxWidth = maxWidth;
    layout.maxHeight = maxHeight;
    layout.textScale = textScale;
    layout.missing = glyphs.MissingGlyphs(layout.text);
    text.StyledRuns(runs);
    // A larger text size must not push a label out of its box: one laid out tight takes
    // the largest size that still fits whole (no line too wide, the lines no taller than
    // the box), and never less than its own.
    for (float grow = textScale;; grow = std::max(1.0f, grow - kGrowStep)) {
      layout.lines.clear();
      layout.grow = grow;
      Wrap(layout, pxPerUnit * grow, static_cast<float>(maxWidth));
      if (grow <= 1.0f || FitsWhole(layout, static_cast<float>(maxWidth), maxHeight)) break;
    }
    return layout;
  }

  void Wrap(Layout& layout, float pxPerUnit, float maxWidth) {
    layout.lines.emplace_back();
    auto finish = [&] { layout.lines.emplace_back(); };
    auto append = [&](std::string_view chunk, const TextRun& run, int px) {
      Line& line = layout.lines.back();
      if (line.pieces.empty() || line.pieces.back().px != px ||
          !(line.pieces.back().color == run.color)) {
        line.pieces.push_back({std::string(), px, run.fontSize >= kBoldFromSize, run.color});
      }
      line.pieces.back().text += chunk;
    };
    auto lineWidth = [&](const Line& line, std::string_view extra, int px, bool bold) {
      float w = 0.0f;
      for (size_t i = 0; i < line.pieces.size(); ++i) {
        const Piece& p = line.pieces[i];
        if (i + 1 == line.pieces.size() && p.px == px) {
          w += static_cast<float>(glyphs.TextWidth(p.text + std::string(extra), px, bold));
          return w;
        }
        w += static_cast<float>(glyphs.TextWidth(p.text, p.px, p.bold));
      }
      return w + static_cast<float>(glyphs.TextWidth(extra, px, bold));
    };
    for (const TextRun& run : runs) {
      const int px = std::max(1, static_cast<int>(std::lround(run.fontSize * pxPerUnit)));
      const bool bold = run.fontSize >= kBoldFromSize;
      std::string_view rest = run.text;
      while (!rest.empty()) {
        if (rest[0] == '\n') {
          finish();
          rest.remove_prefix(1);
          continue;
        }
        // A word with the spaces after it.
        size_t end = 0;
        while (end < rest.size() && rest[end] != ' ' && rest[end] != '\n') ++end;
        const std::string_view word = rest.substr(0, end);
        while (end < rest.size() && rest[end] == ' ') ++end;
        const std::string_view chunk = rest.substr(0, end);
        rest.remove_prefix(end);
        Line& line = layout.lines.back();
        if (maxWidth <= 0.0f || lineWidth(line, word, px, bold) <= maxWidth) {
          append(chunk, run, px);
          continue;
        }
        if (!line.pieces.empty()) finish();
        if (word.size() <= kBreakableWord ||
            static_cast<float>(glyphs.TextWidth(word, px, bold)) <= maxWidth) {
          append(chunk, run, px);
          continue;
        }
        // A long unbroken string: split it between characters.
        size_t start = 0;
        for (size_t i = 0; i < chunk.size();) {
          const size_t next = NextCodePoint(chunk, i);
          const std::string_view so_far = chunk.substr(start, next - start);
          if (next - start > 1 && chunk[i] != ' ' &&
              static_cast<float>(glyphs.TextWidth(so_far, px, bold)) > maxWidth) {
            append(chunk.substr(start, i - start), run, px);
            finish();
            start = i;
          }
          i = next;
        }
        append(chunk.substr(start), run, px);
      }
    }
    Measure(layout, pxPerUnit);
  }

  // Each line's pieces placed side by side, and the lines' heights.
  void Measure(Layout& layout, float pxPerUnit) {
    layout.height = 0.0f;
    for (Line& line : layout.lines) {
      // Spaces at a line's end take no room: a wrapped line is aligned by its words.
      while (!line.pieces.empty()) {
        Piece& last = line.pieces.back();
        while (!last.text.empty() && last.text.back() == ' ') last.text.pop_back();
        if (!last.text.empty()) break;
        line.pieces.pop_back();
      }
      line.width = 0.0f;
      float advance = 0.0f;
      for (Piece& p : line.pieces) {
        p.x = line.width;
        p.width = static_cast<float>(glyphs.TextWidth(p.text, p.px, p.bold));
        line.width += p.width;
        advance = std::max(advance, p.px * kLineSpacing);
      }
      if (advance == 0.0f) {
        const int32_t size = runs.empty() ? layout.fontSize : runs.front().fontSize;
        advance = std::max(1.0f, size * pxPerUnit) * kLineSpacing;
      }
      line.advance = advance;
      layout.height += advance;
    }
  }

  // A pixel of slack: widths are measured and rounded separately from the label's box. A
  // single line may stand a little taller than its label (the line box is loose); only
  // wrapped lines that pile up past it spill.
  static bool Overflows(const Layout& layout, float maxWidth, float maxHeight) {
    for (const Line& line : layout.lines) {
      if (line.width > maxWidth + 1.0f) return true;
    }
    return layout.lines.size() > 1 && layout.height > maxHeight + 1.0f;
  }

  // Whether a grown label still keeps to its box: no line too wide, wrapped lines no
  // taller than the box, and a single line's letters (its em, not its looser line box)
  // within the box's height, so it does not reach into the row above or below.
  static bool FitsWhole(const Layout& layout, float maxWidth, float maxHeight) {
    if (Overflows(layout, maxWidth, maxHeight)) return false;
    if (layout.lines.size() > 1) return layout.height <= maxHeight + 1.0f;
    int em = 0;
    for (const Line& line : layout.lines) {
      for (const Piece& p : line.pieces) em = std::max(em, p.px);
    }
    return static_cast<float>(em) <= maxHeight + 1.0f;
  }

  // One laid-out line with its left edge at x0 and its top at y, in the label's tint.
  void DrawLine(const Line& line, float x0, float y, float drawX, float drawY, Color tint,
                float alpha, bool backed) {
    float maxH = 0.0f;
    float maxAscent = 0.0f;
    rendered.clear();
    for (const Piece& p : line.pieces) {
      const GlyphCache::Rendered& t = rendered.emplace_back(glyphs.Text(p.text, p.px, p.bold));
      maxH = std::max(maxH, static_cast<float>(t.height));
      maxAscent = std::max(maxAscent, t.height * kAscentShare);
    }
    const float baseline = y + (maxAscent - (maxH - line.advance) * 0.5f) * drawY;
    for (size_t i = 0; i < line.pieces.size(); ++i) {
      const Piece& p = line.pieces[i];
      const GlyphCache::Rendered& t = rendered[i];
      if (t.texture == nullptr) continue;
      const SDL_FRect at{x0 + p.x * drawX, baseline - t.height * kAscentShare * drawY,
                         t.width * drawX, t.height * drawY};
      Color color = p.color * tint;
      color.a *= alpha;
      const SDL_Color c = ToSdl(color);
      if (c.a == 0) continue;
      if (!backed) {
        // Over the battle a label needs its own edge: a soft shadow down and right.
        const float off = std::max(1.0f, std::round(p.px / 16.0f));
        const SDL_FRect shadow{at.x + off, at.y + off, at.w, at.h};
        const Color edge = kTheme.surface.shade;
        Glyphs(t, shadow,
               {Channel(edge.r), Channel(edge.g), Channel(edge.b),
                static_cast<uint8_t>(c.a * edge.a)});
      }
      Glyphs(t, at, c);
    }
  }

  // A rendered line in the colour, at `at`.
  void Glyphs(const GlyphCache::Rendered& t, const SDL_FRect& at, SDL_Color color) {
    SDL_SetTextureColorMod(t.texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(t.texture, color.a);
    if (!Blend(t, {0, 0, t.width, t.height}, at, color)) {
      SDL_RenderCopyF(renderer, t.texture, nullptr, &at);
    }
  }

  void DrawText(const Text& text, float alpha, bool backed) {
    // An invisible label is not drawn, so it never counts as shown either; the field being
    // edited still shows its caret.
    const bool visible = !text.text().empty() && text.color().a * text.tint().a * alpha > 0.0f;
    if (!visible && caretText != &text) return;
    const CanvasRect r = text.canvasRect();
    const SDL_FRect dst = ToPixels(r);
    const float sx = std::max(r.scale.x, 1e-3f);
    const float sy = std::max(r.scale.y, 1e-3f);
    // A label at rest is laid out at its exact size for crisp glyphs; one in a scale
    // tween reuses its resting layout, scaled, instead of rendering every frame's size.
    const float pxPerUnit = view.scale * (NearOne(sy) ? sy : 1.0f);
    const float drawX = NearOne(sy) ? 1.0f : sx;
    const float drawY = NearOne(sy) ? 1.0f : sy;
    const int maxWidth = static_cast<int>(std::floor(dst.w / drawX + 0.5f));
    const Layout& layout = LayoutFor(text, pxPerUnit, maxWidth, dst.h / drawY);
    if (visible) {
      drawnTexts.push_back(text.text());
      if (!layout.missing.empty()) {
        std::string entry = "\"" + text.text() + "\" has no glyph for";
        for (const auto& cp : layout.missing) entry += " " + cp;
        missing.push_back(std::move(entry));
      }
      if (Overflows(layout, static_cast<float>(maxWidth), dst.h / drawY)) {
        overflowing.push_back(text.text());
      }
      if (layout.grow < textScale) cramped.push_back(text.text());
    }
    const Color tint = text.tint();
    const int anchor = static_cast<int>(text.alignment());
    const int column = anchor % 3;  // left, centre, right
    const int row = anchor / 3;     // upper, middle, lower
    const float blockH = layout.height * drawY;
    float y = row == 0   ? dst.y
              : row == 1 ? dst.y + (dst.h - blockH) * 0.5f
                         : dst.y + dst.h - blockH;
    float caretX = column == 0 ? dst.x : column == 1 ? dst.x + dst.w * 0.5f : dst.x + dst.w;
    float caretY = y;
    float caretH = std::max(1.0f, text.fontSize() * pxPerUnit * layout.grow) * kLineSpacing * drawY;
    for (const Line& line : layout.lines) {
      const float lineW = line.width * drawX;
      const float x0 = column == 0   ? dst.x
                       : column == 1 ? dst.x + (dst.w - lineW) * 0.5f
                                     : dst.x + dst.w - lineW;
      DrawLine(line, x0, y, drawX, drawY, tint, alpha, backed);
      caretX = x0 + lineW;
      caretY = y;
      caretH = line.advance * drawY;
      y += line.advance * drawY;
    }
    if (caretText == &text && (frame / 30) % 2 == 0) {
      Color color = text.color() * tint;
      color.a *= alpha;
      const SDL_Color c = ToSdl(color);
      const SDL_FRect caret{caretX + 1.0f, caretY + caretH * 0.12f,
                            std::max(1.0f, 2.0f * view.scale), caretH * 0.76f};
      SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
      SDL_RenderFillRectF(renderer, &caret);
    }
  }

  // ---- controls ----------------------------------------------------------------------

  // A slider the screen gave no fill image: a track with its value drawn in.
  void DrawBareSlider(const Slider& slider, float alpha) {
    const RectTransform* rect = slider.gameObject().rectTransform();
    if (rect == nullptr) return;
    const CanvasRect r = RectInCanvas(*rect);
    const SDL_FRect dst = ToPixels(r);
    const Color track = kTheme.bar.bareTrack;
    DrawPanel(dst, r.scale, track.WithAlpha(track.a * alpha), nullptr);
    const float v = slider.normalizedValue();
    SDL_FRect part = dst;
    switch (slider.direction()) {
      case SliderDirection::LeftToRight:
        part.w *= v;
        break;
      case SliderDirection::RightToLeft:
        part.x += dst.w * (1 - v);
        part.w *= v;
        break;
      case SliderDirection::BottomToTop:
        part.y += dst.h * (1 - v);
        part.h *= v;
        break;
      case SliderDirection::TopToBottom:
        part.h *= v;
        break;
    }
    if (part.w >= 1.0f && part.h >= 1.0f) {
      DrawPanel(part, r.scale, kTheme.bar.bareFill.WithAlpha(alpha) * slider.CurrentTint(),
                nullptr);
    }
  }

  // The drop-down's mark: a small triangle at its right end, pointing where the list opens.
  void DrawDropdownArrow(const Dropdown& dropdown, float alpha) {
    const RectTransform* rect = dropdown.gameObject().rectTransform();
    if (rect == nullptr || dropdown.options().empty()) return;
    const SDL_FRect dst = ToPixels(RectInCanvas(*rect));
    const float size = std::min(dst.h * 0.22f, dst.w * 0.1f);
    const float cx = dst.x + dst.w - size * 2.2f;
    const float cy = dst.y + dst.h * 0.5f;
    Color color = dropdown.captionText() ? dropdown.captionText()->color() : kTheme.text.normal;
    color = color * dropdown.CurrentTint();
    color.a *= alpha;
    const SDL_Color c = ToSdl(color);
    const float flip = dropdown.IsExpanded() ? -1.0f : 1.0f;
    const SDL_Vertex v[3] = {{{cx - size, cy - size * 0.5f * flip}, c, {0, 0}},
                             {{cx + size, cy - size * 0.5f * flip}, c, {0, 0}},
                             {{cx, cy + size * 0.6f * flip}, c, {0, 0}}};
    SDL_RenderGeometry(renderer, nullptr, v, 3, nullptr, 0);
  }

  // ---- the tree ----------------------------------------------------------------------

  // Draws `node` and below in the order the pointer is routed in, reversed: parents
  // before children, earlier siblings before later ones. `backed` says an opaque panel
  // lies behind, so labels need no shadow.
  void DrawTree(const GameObject& node, float alpha, const SDL_Rect& clip, bool backed,
                bool isTreeRoot) {
    if (!node.activeInHierarchy() || node.IsDestroyed()) return;
    if (!isTreeRoot) {
      if (const Canvas* canvas = node.GetComponent<Canvas>(); canvas && canvas->overrideSorting()) {
        return;
      }
    }
    if (const CanvasGroup* group = node.GetComponent<CanvasGroup>(); group && group->enabled()) {
      alpha = group->ignoreParentGroups() ? group->alpha() : alpha * group->alpha();
    }
    if (alpha <= 0.002f) return;
    if (const Graphic* graphic = node.GetComponent<Graphic>(); graphic && graphic->enabled()) {
      if (const auto* image = dynamic_cast<const Image*>(graphic)) {
        backed = DrawImage(*image, alpha) || backed;
      } else if (const auto* text = dynamic_cast<const Text*>(graphic)) {
        DrawText(*text, alpha, backed);
      }
    }
    if (const auto* slider = node.GetComponent<Slider>();
        slider && slider->enabled() && slider->fillImage() == nullptr) {
      DrawBareSlider(*slider, alpha);
    }
    if (const auto* dropdown = node.GetComponent<Dropdown>(); dropdown && dropdown->enabled()) {
      DrawDropdownArrow(*dropdown, alpha);
    }
    if (const auto* field = node.GetComponent<InputField>();
        field && field->enabled() && field->isFocused()) {
      caretText = field->textComponent();
    }
    SDL_Rect inner = clip;
    if (const ScrollView* scroll = node.GetComponent<ScrollView>(); scroll && scroll->enabled()) {
      const RectTransform* viewRect = scroll->viewRect();
      if (viewRect == nullptr) return;
      const SDL_FRect v = ToPixels(RectInCanvas(*viewRect));
      const SDL_Rect pixels{static_cast<int>(std::floor(v.x)), static_cast<int>(std::floor(v.y)),
                            static_cast<int>(std::ceil(v.x + v.w) - std::floor(v.x)),
                            static_cast<int>(std::ceil(v.y + v.h) - std::floor(v.y))};
      inner = Intersect(clip, pixels);
      if (inner.w <= 0 || inner.h <= 0) return;
      SDL_RenderSetClipRect(renderer, &inner);
    }
    for (size_t i = 0; i < node.childCount(); ++i) {
      DrawTree(*node.GetChild(i), alpha, inner, backed, false);
    }
    if (inner.x != clip.x || inner.y != clip.y || inner.w != clip.w || inner.h != clip.h) {
      SDL_RenderSetClipRect(renderer, &clip);
    }
  }

  void Draw(const Viewport& viewport) {
    ++frame;
    drawnTexts.clear();
    missing.clear();
    overflowing.clear();
    cramped.clear();
    caretText = nullptr;
    textScale = AccessibilitySettings::TextScale();
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(renderer, &outW, &outH);
    Canvas::CollectScreenCanvases(canvases);
    for (Canvas* canvas : canvases) {
      // A canvas whose scaler changed its resolution is fitted into the same frame.
      const Vector2 resolution = canvas->rootCanvas()->referenceResolution();
      view = viewport;
      if (!(resolution == viewport.canvas)) {
        view.canvas = resolution;
        view.scale =
            std::min(viewport.WidthPixels() / resolution.x, viewport.HeightPixels() / resolution.y);
        view.left = viewport.left + (viewport.WidthPixels() - resolution.x * view.scale) * 0.5f;
        view.top = viewport.top + (viewport.HeightPixels() - resolution.y * view.scale) * 0.5f;
      }
      // Nothing spills into the bars beside the design canvas.
      const SDL_Rect frameRect{static_cast<int>(std::floor(viewport.left)),
                               static_cast<int>(std::floor(viewport.top)),
                               static_cast<int>(std::ceil(viewport.WidthPixels())),
                               static_cast<int>(std::ceil(viewport.HeightPixels()))};
      const SDL_Rect clip = Intersect(frameRect, SDL_Rect{0, 0, outW, outH});
      if (clip.w <= 0 || clip.h <= 0) continue;
      frameClip = clip;
      SDL_RenderSetClipRect(renderer, &clip);
      const GameObject& root = canvas->gameObject();
      const float alpha = root.parent() ? CanvasGroup::EffectiveAlpha(*root.parent()) : 1.0f;
      DrawTree(root, alpha, clip, false, true);
    }
    SDL_RenderSetClipRect(renderer, nullptr);
    std::erase_if(layouts, [&](const auto& e) { return frame - e.second.lastUsed > kIdleFrames; });
    std::erase_if(panelAlphas, [&](const auto& e) { return frame - e.second.frame > kIdleFrames; });
    for (auto it = panels.begin(); it != panels.end();) {
      if (frame - it->second.lastUsed > kIdleFrames) {
        SDL_DestroyTexture(it->second.texture);
        it = panels.erase(it);
      } else {
        ++it;
      }
    }
    stretched.EndFrame();
  }
};

CanvasRenderer::CanvasRenderer(SDL_Renderer* renderer, GlyphCache& glyphs, SDL_Surface* output)
    : impl_(std::make_unique<Impl>(renderer, glyphs, output)) {}

CanvasRenderer::~CanvasRenderer() = default;

void CanvasRenderer::Draw(const Viewport& viewport) {
  impl_->Draw(viewport);
}

const std::vector<std::string>& CanvasRenderer::DrawnTexts() const {
  return impl_->drawnTexts;
}

const std::vector<std::string>& CanvasRenderer::MissingGlyphs() const {
  return impl_->missing;
}

const std::vector<std::string>& CanvasRenderer::OverflowingTexts() const {
  return impl_->overflowing;
}

const std::vector<std::string>& CanvasRenderer::CrampedTexts() const {
  return impl_->cramped;
}

}  // namespace vanguard
