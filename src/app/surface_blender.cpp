#include "app/surface_blender.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vanguard {
namespace {

// x * y / 255 for bytes, exactly, without a division.
constexpr uint32_t MulDiv255(uint32_t x, uint32_t y) {
  const uint32_t v = x * y;
  return (v + 1 + (v >> 8)) >> 8;
}

// The renderer's blend of a straight-alpha pixel over another: each colour channel weighs
// the source by its alpha and the destination by the rest, each part cut to a whole
// number on its own, the alpha channel the same with the source's at full weight.
// A transparent source leaves the destination, an opaque one replaces it.
uint32_t BlendPixel(uint32_t s, uint32_t d) {
  const uint32_t a = s >> 24;
  if (a == 0) return d;
  if (a == 255) return s;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t weight = shift == 24 ? 255 : a;
    out |= ((((s >> shift) & 0xFFu) * weight >> 8) + (((d >> shift) & 0xFFu) * (255 - a) >> 8))
           << shift;
  }
  return out;
}

void BlendRow(const uint32_t* source, uint32_t* dst, int count) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(255);
  const __m128i alphaWeight = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
  const __m128i opaque = _mm_set1_epi32(255);
  for (; i + 4 <= count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
    const __m128i alpha = _mm_srli_epi32(s, 24);
    // Four clear pixels (a glyph's margin) leave the output as it is.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF) continue;
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    // Each pixel's alpha in all four of its 16-bit lanes.
    const __m128i pairs =
        _mm_unpacklo_epi16(_mm_packs_epi32(alpha, alpha), _mm_packs_epi32(alpha, alpha));
    const __m128i alphaLo = _mm_unpacklo_epi32(pairs, pairs);
    const __m128i alphaHi = _mm_unpackhi_epi32(pairs, pairs);
    const auto blend = [&](__m128i sv, __m128i dv, __m128i av) {
      const __m128i weight = _mm_or_si128(av, alphaWeight);
      return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(sv, weight), 8),
                           _mm_srli_epi16(_mm_mullo_epi16(dv, _mm_sub_epi16(full, av)), 8));
    };
    __m128i out =
        _mm_packus_epi16(blend(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), alphaLo),
                         blend(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), alphaHi));
    const __m128i isOpaque = _mm_cmpeq_epi32(alpha, opaque);
    const __m128i isClear = _mm_cmpeq_epi32(alpha, zero);
    out = _mm_or_si128(_mm_and_si128(isOpaque, s), _mm_andnot_si128(isOpaque, out));
    out = _mm_or_si128(_mm_and_si128(isClear, d), _mm_andnot_si128(isClear, out));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
  }
#endif
  for (; i < count; ++i) dst[i] = BlendPixel(source[i], dst[i]);
}

// The renderer's blend of a tinted or faded pixel: the source's channels scaled by the
// tint, its colour by its alpha, then the destination by the rest, each product divided
// by 255 on its own.
uint32_t ModulatedPixel(uint32_t s, uint32_t d, uint32_t mod) {
  const uint32_t a = MulDiv255(s >> 24, mod >> 24);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t v = MulDiv255((s >> shift) & 0xFFu, (mod >> shift) & 0xFFu);
    if (shift < 24) v = MulDiv255(v, a);
    out |= (v + MulDiv255(255 - a, (d >> shift) & 0xFFu)) << shift;
  }
  return out;
}

#if defined(__SSE2__)
// x * y / 255 in each 16-bit lane, for bytes, exactly.
__m128i MulDiv255x8(__m128i x, __m128i y) {
  const __m128i v = _mm_mullo_epi16(x, y);
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, _mm_set1_epi16(1)), _mm_srli_epi16(v, 8)),
                        8);
}
#endif

void ModulatedRow(const uint32_t* source, uint32_t* dst, int count, uint32_t mod) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(255);
  const __m128i tint = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(mod)), zero);
  // The alpha lanes keep their alpha: multiplied by 255 and divided by 255.
  const __m128i alphaLanes = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
  const auto blend = [&](__m128i sv, __m128i dv) {
    const __m128i tinted = MulDiv255x8(sv, tint);
    // Each pixel's alpha in its four lanes.
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(tinted, 0xFF), 0xFF);
    const __m128i colour = MulDiv255x8(tinted, _mm_or_si128(alpha, alphaLanes));
    return _mm_add_epi16(colour, MulDiv255x8(_mm_sub_epi16(full, alpha), dv));
  };
  for (; i + 4 <= count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
    // Clear pixels stay clear however they are tinted, and leave the output as it is.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), zero)) == 0xFFFF) continue;
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    const __m128i out =
        _mm_packus_epi16(blend(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero)),
                         blend(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
  }
#endif
  for (; i < count; ++i) dst[i] = ModulatedPixel(source[i], dst[i], mod);
}

// The renderer's blend of a constant colour: the colour weighed by its alpha and the
// destination by the rest, each product divided by 255 on its own.
void FillRow(uint32_t* dst, int count, uint32_t premultiplied, uint32_t rest) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i add = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(premultiplied)), zero);
  const __m128i weight = _mm_set1_epi16(static_cast<int16_t>(rest));
  const __m128i one = _mm_set1_epi16(1);
  const auto scale = [&](__m128i dv) {
    const __m128i v = _mm_mullo_epi16(dv, weight);
    const __m128i q = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, one), _mm_srli_epi16(v, 8)), 8);
    return _mm_add_epi16(q, add);
  };
  for (; i + 4 <= count; i += 4) {
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    const __m128i out =
        _mm_packus_epi16(scale(_mm_unpacklo_epi8(d, zero)), scale(_mm_unpackhi_epi8(d, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
  }
#endif
  for (; i < count; ++i) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      out |= (MulDiv255(rest, (dst[i] >> shift) & 0xFFu) + ((premultiplied >> shift) & 0xFFu))
             << shift;
    }
    dst[i] = out;
  }
}

}  // namespace

SurfaceBlender::SurfaceBlender(SDL_Renderer* renderer, SDL_Surface* output)
    : renderer_(renderer), output_(output) {}

bool SurfaceBlender::Writable(SDL_Rect& rect) {
  if (output_ == nullptr || output_->format->format != SDL_PIXELFORMAT_ARGB8888 ||
      SDL_MUSTLOCK(output_) || SDL_GetRenderTarget(renderer_) != nullptr) {
    return false;
  }
  SDL_Rect viewport;
  SDL_RenderGetViewport(renderer_, &viewport);
  float scaleX = 1.0f, scaleY = 1.0f;
  SDL_RenderGetScale(renderer_, &scaleX, &scaleY);
  const SDL_Rect whole{0, 0, output_->w, output_->h};
  if (!SDL_RectEquals(&viewport, &whole) || scaleX != 1.0f || scaleY != 1.0f) return false;
  // What the renderer has queued lands first.
  SDL_RenderFlush(renderer_);
  SDL_Rect clip = whole;
  if (SDL_RenderIsClipEnabled(renderer_) == SDL_TRUE) {
    SDL_Rect set;
    SDL_RenderGetClipRect(renderer_, &set);
    if (!SDL_IntersectRect(&set, &whole, &clip)) clip = {0, 0, 0, 0};
  }
  if (!SDL_IntersectRect(&rect, &clip, &rect)) rect = {0, 0, 0, 0};
  return true;
}

bool SurfaceBlender::Fill(const SDL_FRect& rect, SDL_Color color) {
  // The renderer drops the fractions, and fills at least one pixel each way.
  SDL_Rect at{static_cast<int>(rect.x), static_cast<int>(rect.y),
              std::max(static_cast<int>(rect.w), 1), std::max(static_cast<int>(rect.h), 1)};
  SDL_BlendMode mode = SDL_BLENDMODE_NONE;
  SDL_GetRenderDrawBlendMode(renderer_, &mode);
  if (mode != SDL_BLENDMODE_BLEND || !Writable(at)) return false;
  const uint32_t a = color.a;
  const uint32_t premultiplied =
      a << 24 | MulDiv255(color.r, a) << 16 | MulDiv255(color.g, a) << 8 | MulDiv255(color.b, a);
  auto* row =
      static_cast<uint8_t*>(output_->pixels) + static_cast<ptrdiff_t>(at.y) * output_->pitch;
  for (int y = 0; y < at.h; ++y, row += output_->pitch) {
    FillRow(reinterpret_cast<uint32_t*>(row) + at.x, at.w, premultiplied, 255 - a);
  }
  return true;
}

bool SurfaceBlender::Copy(const uint32_t* pixels, int pitch, const SDL_Rect& source, int x, int y,
                          SDL_Color mod) {
  SDL_Rect at{x, y, source.w, source.h};
  if (!Writable(at)) return false;
  const uint32_t* from =
      pixels + static_cast<ptrdiff_t>(source.y + at.y - y) * pitch + (source.x + at.x - x);
  auto* row =
      static_cast<uint8_t*>(output_->pixels) + static_cast<ptrdiff_t>(at.y) * output_->pitch;
  // Without a tint the renderer blends by its own shortcut, with one by the exact sums.
  const bool plain = mod.r == 255 && mod.g == 255 && mod.b == 255 && mod.a == 255;
  const uint32_t packed = static_cast<uint32_t>(mod.a) << 24 | static_cast<uint32_t>(mod.r) << 16 |
                          static_cast<uint32_t>(mod.g) << 8 | mod.b;
  for (int i = 0; i < at.h; ++i, row += output_->pitch, from += pitch) {
    auto* out = reinterpret_cast<uint32_t*>(row) + at.x;
    if (plain) {
      BlendRow(from, out, at.w);
    } else {
      ModulatedRow(from, out, at.w, packed);
    }
  }
  return true;
}

}  // namespace vanguard
