/*
 * Draws lines of text and emoji into SDL textures and keeps them, so a string drawn frame after
 * frame is rendered once. A request becomes a string key; on a miss the line is decoded, split
 * into text and emoji runs, rendered run by run, joined into one surface and uploaded. Fonts,
 * full-size emoji surfaces and textures live in Impl, which all the methods share. EndFrame
 * advances the frame counter by which idle textures are found, so it belongs once after each drawn
 * frame.
 */
#include "app/glyph_cache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace vanguard {
namespace {

// The emoji font is a bitmap font with a single strike; any other size fails to open.
constexpr int kEmojiStrike = 109;
// A texture not drawn for this many frames is freed: long enough that a panel flicking
// between two texts keeps both, short enough that counting numbers do not pile up.
constexpr uint64_t kGlyphIdleFrames = 90;

// A decoded character with the half-open byte range [begin, end) it came from, so that runs can be
// cut out of the original string without encoding again.
struct CodePoint {
  char32_t value = 0;
  size_t begin = 0;
  size_t end = 0;
};

// Decodes UTF-8 without ever failing: malformed input yields U+FFFD and decoding goes on. The
// ranges follow one another without gaps, and each covers at least one byte, which is what ends
// the loop.
std::vector<CodePoint> Decode(std::string_view s) {
  std::vector<CodePoint> out;
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    int length = c < 0x80           ? 1
                 : (c >> 5) == 0x6  ? 2
                 : (c >> 4) == 0xE  ? 3
                 : (c >> 3) == 0x1E ? 4
                                    : 0;
    char32_t value = 0xFFFD;
    if (length == 0 || i + static_cast<size_t>(length) > s.size()) {
      length = 1;  // a stray byte: shown as the replacement character, never skipped silently
    } else {
      // The mask keeps the payload bits of the lead byte, and each continuation byte adds six
      // more. For E2 82 AC the lead gives 0x2, the next byte makes it 0x82 and the last 0x20AC,
      // the euro sign.
      value = length == 1 ? c : static_cast<char32_t>(c & (0x7F >> length));
      for (int k = 1; k < length; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((cc & 0xC0) != 0x80) {
          value = 0xFFFD;
          // Only the bytes before the offending one are consumed, so that byte is decoded afresh.
          // In E2 41 the E2 becomes U+FFFD and the 41 is still read as "A".
          length = k;
          break;
        }
        value = (value << 6) | (cc & 0x3F);
      }
    }
    out.push_back({value, i, i + static_cast<size_t>(length)});
    i += static_cast<size_t>(length);
  }
  return out;
}

// The emoji and text variation selectors and the zero-width joiner: they shape their neighbours
// and have no picture of their own, so they neither start an emoji nor count as missing.
bool IsJoinerOrSelector(char32_t c) {
  return c == 0xFE0F || c == 0xFE0E || c == 0x200D;
}
bool IsSpace(char32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xA0 || c == 0x3000;
}
// Characters that attach to the emoji before them: skin tones, the enclosing keycap and the tag
// characters of subdivision flags.
bool IsModifier(char32_t c) {
  return (c >= 0x1F3FB && c <= 0x1F3FF) || c == 0x20E3 || (c >= 0xE0020 && c <= 0xE007F);
}
bool IsRegionalIndicator(char32_t c) {
  return c >= 0x1F1E6 && c <= 0x1F1FF;
}

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// One cached texture. A null texture records that rendering gave nothing, so the attempt is not
// repeated each frame. The texture is a raw pointer: whoever removes an entry has to destroy it
// first, as EndFrame and ~Impl do.
struct Entry {
  SDL_Texture* texture = nullptr;
  int width = 0;
  int height = 0;
  uint64_t lastUsed = 0;
  SurfacePtr pixels;  // what the texture holds, when it holds it as it is
};

// Takes ownership of s in every case: it is returned as it is or freed after conversion, so the
// caller must not touch it again. Null in, or a failed conversion, gives null.
SurfacePtr ToArgb(SDL_Surface* s) {
  if (s == nullptr) return nullptr;
  if (s->format->format == SDL_PIXELFORMAT_ARGB8888) return SurfacePtr(s);
  SurfacePtr converted(SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0));
  SDL_FreeSurface(s);
  return converted;
}

// Area-averaged resize with premultiplied colour: the emoji strike is five or more times the
// size it is shown at, and nearest or bilinear sampling at that ratio leaves ragged edges.
SurfacePtr Resample(SDL_Surface* src, int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  SurfacePtr dst(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888));
  if (dst == nullptr) return nullptr;
  SDL_LockSurface(src);
  const double sx = static_cast<double>(src->w) / width;
  const double sy = static_cast<double>(src->h) / height;
  for (int y = 0; y < height; ++y) {
    const int y0 = static_cast<int>(y * sy);
    // Each target row averages the source rows [y0, y1), and columns work the same way. Shrinking
    // 100 rows to 20 gives sy = 5, so row 3 covers rows 15 to 19. The range holds at least one row
    // even when enlarging, which keeps n above zero.
    const int y1 = std::max(y0 + 1, std::min(src->h, static_cast<int>((y + 1) * sy)));
    auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + y * dst->pitch);
    for (int x = 0; x < width; ++x) {
      const int x0 = static_cast<int>(x * sx);
      const int x1 = std::max(x0 + 1, std::min(src->w, static_cast<int>((x + 1) * sx)));
      uint64_t a = 0, r = 0, g = 0, b = 0, n = 0;
      for (int yy = y0; yy < y1; ++yy) {
        const auto* row =
            reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(src->pixels) + yy * src->pitch);
        for (int xx = x0; xx < x1; ++xx) {
          const uint32_t p = row[xx];
          const uint32_t pa = p >> 24;
          a += pa;
          r += ((p >> 16) & 0xFF) * pa;
          g += ((p >> 8) & 0xFF) * pa;
          b += (p & 0xFF) * pa;
          ++n;
        }
      }
      // Alpha is averaged over all pixels, but colour is divided by the summed alpha, which
      // returns it to straight alpha. One opaque red and one clear pixel give alpha 255 / 2 = 127
      // with red still 255, so edges do not darken. A fully clear block stays 0 and avoids
      // dividing by zero.
      uint32_t pixel = 0;
      if (a > 0) {
        pixel = static_cast<uint32_t>(a / n) << 24 | static_cast<uint32_t>(r / a) << 16 |
                static_cast<uint32_t>(g / a) << 8 | static_cast<uint32_t>(b / a);
      }
      out[x] = pixel;
    }
  }
  SDL_UnlockSurface(src);
  return dst;
}

}  // namespace

// The state behind the public class. Textures and fonts are raw handles released in the
// destructor, while the emoji surfaces free themselves.
struct GlyphCache::Impl {
  SDL_Renderer* renderer = nullptr;
  Fonts fonts;
  int textFace = 0;
  int boldFace = 0;
  TTF_Font* emoji = nullptr;
  std::map<std::pair<int, bool>, TTF_Font*> textFonts;
  std::unordered_map<std::string, Entry> textures;
  std::unordered_map<std::string, SurfacePtr> emojiSurfaces;
  uint64_t frame = 0;
  std::string key;

  // Must run while the renderer and SDL_ttf are still up: destroying the renderer already frees
  // its textures, and fonts cannot be closed after TTF_Quit.
  ~Impl() {
    for (auto& [k, e] : textures) SDL_DestroyTexture(e.texture);
    for (auto& [k, f] : textFonts) TTF_CloseFont(f);
    if (emoji != nullptr) TTF_CloseFont(emoji);
  }

  // Noto Sans CJK's collection starts with the Japanese face; the Korean one shapes Hangul
  // and Latin the way our Korean texts were written for.
  static int KoreanFace(const std::filesystem::path& path) {
    for (int index = 0; index < 10; ++index) {
      TTF_Font* f = TTF_OpenFontIndex(path.c_str(), 12, index);
      // An index past the last face fails to open, which ends the search; without a Korean face
      // the first one is used.
      if (f == nullptr) break;
      const char* family = TTF_FontFaceFamilyName(f);
      const bool korean = family != nullptr && std::string_view(family).ends_with(" KR");
      TTF_CloseFont(f);
      if (korean) return index;
    }
    return 0;
  }

  // Opens each size and weight once and keeps it until the cache goes. The size is clamped before
  // it becomes the key, so 600 and 512 share one font. Never answers null: it throws instead.
  TTF_Font* TextFont(int size, bool bold) {
    size = std::clamp(size, 1, 512);
    auto [it, inserted] = textFonts.try_emplace({size, bold}, nullptr);
    if (inserted) {
      const auto& path = bold ? fonts.bold : fonts.text;
      it->second = TTF_OpenFontIndex(path.c_str(), size, bold ? boldFace : textFace);
      if (it->second == nullptr) {
        // The empty placeholder has to go before the throw, or the next call would find it and
        // return a null font.
        textFonts.erase(it);
        throw std::runtime_error("cannot open font " + path.string() + ": " + TTF_GetError());
      }
      TTF_SetFontHinting(it->second, TTF_HINTING_LIGHT);
    }
    return it->second;
  }

  // Which characters a face provides does not depend on its size, so one fixed size serves every
  // check.
  bool TextHas(char32_t c) { return TTF_GlyphIsProvided32(TextFont(24, false), c) != 0; }
  bool EmojiHas(char32_t c) { return TTF_GlyphIsProvided32(emoji, c) != 0; }

  // The text is a view into the string given to Runs, which has to outlive the run.
  struct Run {
    std::string_view text;
    bool emoji = false;
  };
  // Text split into runs for the text font and single emoji clusters for the emoji font.
  std::vector<Run> Runs(std::string_view s) {
    std::vector<Run> runs;
    const auto cps = Decode(s);
    size_t textStart = 0;
    for (size_t i = 0; i < cps.size();) {
      const char32_t c = cps[i].value;
      const bool presentation = i + 1 < cps.size() && cps[i + 1].value == 0xFE0F;
      // ASCII stays with the text font, even where the emoji font also has digits. Above that the
      // emoji font needs the glyph and a reason to win: a code point from U+1F000 up, an emoji
      // selector right behind, or no glyph in the text font. So U+2764 is drawn as text when that
      // font has it, but as an emoji when U+FE0F follows.
      const bool isEmoji = c >= 0x80 && !IsJoinerOrSelector(c) && EmojiHas(c) &&
                           (c >= 0x1F000 || presentation || !TextHas(c));
      if (!isEmoji) {
        ++i;
        continue;
      }
      if (cps[i].begin > textStart)
        runs.push_back({s.substr(textStart, cps[i].begin - textStart), false});
      size_t j = i + 1;
      // Two regional indicators make one flag. Only one partner is taken, so four in a row become
      // two flags.
      if (IsRegionalIndicator(c) && j < cps.size() && IsRegionalIndicator(cps[j].value)) ++j;
      while (j < cps.size()) {
        const char32_t n = cps[j].value;
        // A joiner pulls in the character after it, so a family joined from several people stays
        // one cluster. A joiner at the very end has nothing to join and is left to the text that
        // follows.
        if (n == 0x200D && j + 1 < cps.size()) {
          j += 2;
        } else if (n == 0xFE0F || n == 0xFE0E || IsModifier(n)) {
          ++j;
        } else {
          break;
        }
      }
      const size_t end = cps[j - 1].end;
      runs.push_back({s.substr(cps[i].begin, end - cps[i].begin), true});
      // Text resumes right after the cluster, so the runs together cover the string in order, with
      // no byte lost or repeated.
      textStart = end;
      i = j;
    }
    if (textStart < s.size()) runs.push_back({s.substr(textStart), false});
    return runs;
  }

  // Renders a cluster at the strike's full size once and keeps it. The map owns the surface:
  // callers must copy it rather than free it, and may not hold it past EndFrame, which can clear
  // the map. A failed rendering is kept as null too.
  SDL_Surface* EmojiSurface(std::string_view glyph) {
    auto [it, inserted] = emojiSurfaces.try_emplace(std::string(glyph), nullptr);
    if (inserted) {
      it->second =
          ToArgb(TTF_RenderUTF8_Blended(emoji, it->first.c_str(), SDL_Color{255, 255, 255, 255}));
    }
    return it->second.get();
  }

  // The size an emoji takes inside a line of text: a little above the cap height so that it
  // reads as a word of the line, not as a picture beside it.
  static int EmojiHeightIn(int pixelSize) { return std::max(1, pixelSize * 6 / 5); }

  int EmojiWidthIn(std::string_view glyph, int pixelSize) {
    SDL_Surface* s = EmojiSurface(glyph);
    if (s == nullptr || s->h == 0) return 0;
    // Keeps the proportions: a 136 by 128 surface at pixelSize 20 is 24 high and 136 * 24 / 128 =
    // 25 wide.
    return std::max(1, s->w * EmojiHeightIn(pixelSize) / s->h);
  }

  // Measures with the same runs and emoji sizes that RenderLine draws with, so layout and drawing
  // agree. No line surface or texture is made.
  int Width(std::string_view s, int size, bool bold) {
    int width = 0;
    for (const auto& run : Runs(s)) {
      if (run.emoji) {
        width += EmojiWidthIn(run.text, size);
      } else {
        int w = 0;
        const std::string text(run.text);
        if (TTF_SizeUTF8(TextFont(size, bold), text.c_str(), &w, nullptr) == 0) width += w;
      }
    }
    return width;
  }

  // Renders the runs one by one, then lays them side by side. Text is rendered white. Null means
  // that nothing with a width could be rendered.
  SurfacePtr RenderLine(std::string_view s, int size, bool bold) {
    TTF_Font* font = TextFont(size, bold);
    const auto runs = Runs(s);
    std::vector<std::pair<SurfacePtr, bool>> pieces;
    int width = 0;
    const int lineHeight = TTF_FontHeight(font);
    for (const auto& run : runs) {
      SurfacePtr piece;
      if (run.emoji) {
        if (SDL_Surface* e = EmojiSurface(run.text)) {
          piece = Resample(e, EmojiWidthIn(run.text, size), EmojiHeightIn(size));
        }
      } else {
        const std::string text(run.text);
        piece = ToArgb(TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255}));
      }
      // A run that fails to render is left out and the rest of the line is still drawn.
      if (piece == nullptr) continue;
      width += piece->w;
      pieces.emplace_back(std::move(piece), run.emoji);
    }
    if (width == 0) return nullptr;
    // A lone text run is already the line and needs no copy. A lone emoji still goes through the
    // line surface, which gives it the line's height and centres it.
    if (pieces.size() == 1 && !pieces[0].second) return std::move(pieces[0].first);
    SurfacePtr line(
        SDL_CreateRGBSurfaceWithFormat(0, width, lineHeight, 32, SDL_PIXELFORMAT_ARGB8888));
    if (line == nullptr) return nullptr;
    SDL_FillRect(line.get(), nullptr, 0);
    int x = 0;
    for (auto& [piece, isEmoji] : pieces) {
      // Runs never overlap, so copying keeps their straight alpha instead of blending it
      // against the transparent background.
      SDL_SetSurfaceBlendMode(piece.get(), SDL_BLENDMODE_NONE);
      SDL_Rect at{x, isEmoji ? (lineHeight - piece->h) / 2 : 0, piece->w, piece->h};
      SDL_BlitSurface(piece.get(), nullptr, line.get(), &at);
      x += piece->w;
    }
    return line;
  }

  // Calls make only when the key is new, and stamps the entry on every request, which keeps it
  // from being freed as idle. The pointers in the answer belong to the entry and last only as long
  // as it does.
  Rendered Cached(const std::string& k, const std::function<SurfacePtr()>& make) {
    auto it = textures.find(k);
    if (it == textures.end()) {
      Entry entry;
      if (SurfacePtr surface = make()) {
        entry.texture = SDL_CreateTextureFromSurface(renderer, surface.get());
        if (entry.texture != nullptr) {
          SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
          SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
          entry.width = surface->w;
          entry.height = surface->h;
          Uint32 format = 0;
          SDL_QueryTexture(entry.texture, &format, nullptr, nullptr, nullptr);
          // The pixels are kept only if the texture has the same format and they can be read
          // without locking; otherwise the answer carries no pixels.
          if (format == SDL_PIXELFORMAT_ARGB8888 &&
              surface->format->format == SDL_PIXELFORMAT_ARGB8888 && !SDL_MUSTLOCK(surface)) {
            entry.pixels = std::move(surface);
          }
        }
      }
      it = textures.emplace(k, std::move(entry)).first;
    }
    Entry& entry = it->second;
    entry.lastUsed = frame;
    if (entry.pixels == nullptr) return {entry.texture, entry.width, entry.height};
    // SDL's pitch is in bytes; divided by 4 it counts 32-bit pixels.
    return {entry.texture, entry.width, entry.height,
            static_cast<const uint32_t*>(entry.pixels->pixels), entry.pixels->pitch / 4};
  }
};

// Only the regular text font and the emoji font are required; without the bold file, bold text
// uses the regular one. problem may be null and is written only on failure.
std::optional<GlyphCache::Fonts> GlyphCache::FindFonts(std::string* problem) {
  struct Wanted {
    std::filesystem::path path;
    const char* package;
  };
  const Wanted text{"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "fonts-noto-cjk"};
  const Wanted bold{"/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc", "fonts-noto-cjk"};
  const Wanted emoji{"/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf", "fonts-noto-color-emoji"};
  for (const Wanted* w : {&text, &emoji}) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(w->path, ec)) {
      if (problem != nullptr) {
        *problem = "font " + w->path.string() + " is missing (install the Debian package " +
                   w->package + ")";
      }
      return std::nullopt;
    }
  }
  std::error_code ec;
  Fonts fonts{text.path, std::filesystem::is_regular_file(bold.path, ec) ? bold.path : text.path,
              emoji.path};
  return fonts;
}

// Throws when SDL_ttf or a font cannot be opened; impl_ is complete by then, so whatever was
// already opened is released.
GlyphCache::GlyphCache(SDL_Renderer* renderer, const Fonts& fonts)
    : impl_(std::make_unique<Impl>()) {
  if (TTF_WasInit() == 0 && TTF_Init() != 0) {
    throw std::runtime_error(std::string("text rendering cannot start: ") + TTF_GetError());
  }
  impl_->renderer = renderer;
  impl_->fonts = fonts;
  // Opened just to fail early with the path: KoreanFace answers 0 for a file it cannot open and
  // would hide the error.
  for (const auto* path : {&fonts.text, &fonts.bold}) {
    TTF_Font* probe = TTF_OpenFont(path->c_str(), 12);
    if (probe == nullptr) {
      throw std::runtime_error("cannot open font " + path->string() + ": " + TTF_GetError());
    }
    TTF_CloseFont(probe);
  }
  impl_->textFace = Impl::KoreanFace(fonts.text);
  impl_->boldFace = Impl::KoreanFace(fonts.bold);
  impl_->emoji = TTF_OpenFont(fonts.emoji.c_str(), kEmojiStrike);
  if (impl_->emoji == nullptr) {
    throw std::runtime_error("cannot open emoji font " + fonts.emoji.string() + ": " +
                             TTF_GetError());
  }
}

GlyphCache::~GlyphCache() = default;

GlyphCache::Rendered GlyphCache::Text(std::string_view utf8, int pixelSize, bool bold) {
  if (utf8.empty() || pixelSize <= 0) return {};
  // The buffer is reused between calls, so looking up a cached line need not allocate a new
  // string. Weight and size lead the key and the colon ends the number: "T1:2" is the text "2" at
  // size 1, never the start of size 12.
  auto& key = impl_->key;
  key.assign(bold ? "B" : "T");
  key += std::to_string(pixelSize);
  key += ':';
  key += utf8;
  return impl_->Cached(key, [&] { return impl_->RenderLine(utf8, pixelSize, bold); });
}

int GlyphCache::TextWidth(std::string_view utf8, int pixelSize, bool bold) {
  if (utf8.empty() || pixelSize <= 0) return 0;
  return impl_->Width(utf8, pixelSize, bold);
}

// Measured on the regular face; sizes below 1 count as 1.
int GlyphCache::LineHeight(int pixelSize) const {
  return TTF_FontHeight(impl_->TextFont(std::max(1, pixelSize), false));
}

GlyphCache::Rendered GlyphCache::Emoji(std::string_view glyph) {
  if (glyph.empty()) return {};
  std::string key = "E:";
  key += glyph;
  return impl_->Cached(key, [&]() -> SurfacePtr {
    SDL_Surface* s = impl_->EmojiSurface(glyph);
    // Cached takes over the surface it is given, while this one belongs to emojiSurfaces, so a
    // copy is handed on; sharing it would free it twice.
    return s == nullptr ? nullptr : SurfacePtr(SDL_DuplicateSurface(s));
  });
}

// Scaled to exactly pixelHeight, with the width following the proportions. The height is part of
// the key, so each size has its own texture.
GlyphCache::Rendered GlyphCache::Emoji(std::string_view glyph, int pixelHeight) {
  if (glyph.empty() || pixelHeight <= 0) return {};
  std::string key = "E" + std::to_string(pixelHeight) + ":";
  key += glyph;
  return impl_->Cached(key, [&]() -> SurfacePtr {
    SDL_Surface* s = impl_->EmojiSurface(glyph);
    if (s == nullptr || s->h == 0) return nullptr;
    return Resample(s, std::max(1, s->w * pixelHeight / s->h), pixelHeight);
  });
}

// Lists each character that neither font can draw once, as "U+XXXX" in order of first appearance.
// Spaces, control characters, joiners and selectors are passed over, as they need no glyph.
std::vector<std::string> GlyphCache::MissingGlyphs(std::string_view utf8) {
  std::vector<std::string> missing;
  for (const auto& cp : Decode(utf8)) {
    const char32_t c = cp.value;
    if (IsJoinerOrSelector(c) || IsSpace(c) || c < 0x20) continue;
    if (impl_->TextHas(c) || impl_->EmojiHas(c)) continue;
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    if (std::find(missing.begin(), missing.end(), name) == missing.end())
      missing.emplace_back(name);
  }
  return missing;
}

void GlyphCache::EndFrame() {
  ++impl_->frame;
  auto& textures = impl_->textures;
  for (auto it = textures.begin(); it != textures.end();) {
    // An entry last used in frame 10 survives through frame 100 and is freed when the counter
    // reaches 101.
    if (impl_->frame - it->second.lastUsed > kGlyphIdleFrames) {
      SDL_DestroyTexture(it->second.texture);
      it = textures.erase(it);
    } else {
      ++it;
    }
  }
  // The full-size emoji strikes are only a source for scaled copies; keep the few in use.
  if (impl_->emojiSurfaces.size() > 256) impl_->emojiSurfaces.clear();
}

}  // namespace vanguard
