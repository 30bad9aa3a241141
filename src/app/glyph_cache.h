#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace vanguard {

// Text and colour-emoji glyphs rendered once into textures and kept while they are used.
// Text comes from Noto Sans CJK (Latin and Hangul), emoji from Noto Color Emoji; a code
// point that neither font has is reported, never drawn as a box without a word.
class GlyphCache final {
 public:
  struct Fonts {
    std::filesystem::path text;   // e.g. NotoSansCJK-Regular.ttc
    std::filesystem::path bold;   // may equal text
    std::filesystem::path emoji;  // NotoColorEmoji.ttf
  };
  // The fonts at their Debian paths (fonts-noto-cjk, fonts-noto-color-emoji); nothing,
  // with `problem` saying which file is missing and which package provides it.
  static std::optional<Fonts> FindFonts(std::string* problem);

  // Throws std::runtime_error naming the font that cannot be opened.
  GlyphCache(SDL_Renderer* renderer, const Fonts& fonts);
  ~GlyphCache();
  GlyphCache(const GlyphCache&) = delete;
  GlyphCache& operator=(const GlyphCache&) = delete;

  struct Rendered {
    SDL_Texture* texture = nullptr;  // owned by the cache; white text, colour by colour mod
    int width = 0;
    int height = 0;
    // The texture's pixels (straight-alpha ARGB, `pitch` pixels a row), kept beside it for
    // blending straight into a software renderer's output; null when not kept.
    const uint32_t* pixels = nullptr;
    int pitch = 0;
  };
  // One line of UTF-8 text at a pixel size; emoji inside it come from the emoji font.
  Rendered Text(std::string_view utf8, int pixelSize, bool bold = false);
  // The width in pixels that Text would have.
  int TextWidth(std::string_view utf8, int pixelSize, bool bold = false);
  int LineHeight(int pixelSize) const;
  // One emoji (a code point with its variation selector or joiner sequence) in colour at
  // the emoji font's own size; the caller scales it.
  Rendered Emoji(std::string_view glyph);
  // The same emoji resampled to `pixelHeight` (its width in proportion): sharper and cheaper
  // to draw than scaling the full strike every frame.
  Rendered Emoji(std::string_view glyph, int pixelHeight);
  // The code points of `utf8` that no font provides (a box on screen), as "U+XXXX".
  std::vector<std::string> MissingGlyphs(std::string_view utf8);

  // Called once per frame: frees what was not drawn for a while.
  void EndFrame();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vanguard
