/*
 * Compares SurfaceBlender, which writes straight into the target's surface, with SDL's renderer,
 * for fills and for unscaled copies. Over restores the same background, sets the clip on the
 * renderer, runs one draw and reads the frame back; each case does this once per side and expects
 * equal pixels. The renderer copies from texture_ and the blender from picture_, which hold the
 * same pixels. The last test covers the situations in which the blender must answer false and
 * leave the drawing to the caller.
 */
#include "app/surface_blender.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "app/offscreen_target.h"

namespace vanguard {
namespace {

constexpr int kSurfaceWidth = 160;
constexpr int kSurfaceHeight = 120;
constexpr int kPictureWidth = 53;
constexpr int kPictureHeight = 41;
// As a texture's colour and alpha mod this changes nothing, since every channel is multiplied by
// 255 / 255.
constexpr SDL_Color kPlain{255, 255, 255, 255};

// Each draw is made twice over the same noisy background, by the renderer and by the
// blender, and the two frames must match to the bit.
class SurfaceBlenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::mt19937 random(11);
    background_.resize(kSurfaceWidth * kSurfaceHeight);
    for (uint32_t& p : background_) p = random();
    picture_.resize(kPictureWidth * kPictureHeight);
    for (size_t i = 0; i < picture_.size(); ++i) {
      // Clear, opaque and everything between, as a panel's rim and a glyph's edge have,
      // and a clear margin as glyphs have above and beside their strokes.
      const uint32_t p = random();
      // The margin is the top 4 rows and the left 9 columns.
      const bool margin = i / kPictureWidth < 4 || i % kPictureWidth < 9;
      // Clear pixels keep their random colour, so a blend that ignores alpha is noticed. In row 9,
      // pixel 500 is clear (divisible by 5), 497 is opaque (divisible by 7) and 498 keeps its
      // random alpha. A pixel divisible by both, such as 525, is clear, because that test comes
      // first.
      picture_[i] = margin || i % 5 == 0 ? p & 0x00FFFFFFu : i % 7 == 0 ? p | 0xFF000000u : p;
    }
    texture_ = SDL_CreateTexture(target_.renderer(), SDL_PIXELFORMAT_ARGB8888,
                                 SDL_TEXTUREACCESS_STATIC, kPictureWidth, kPictureHeight);
    ASSERT_NE(texture_, nullptr);
    SDL_UpdateTexture(texture_, nullptr, picture_.data(), kPictureWidth * 4);
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
  }
  void TearDown() override { SDL_DestroyTexture(texture_); }

  template <typename DrawFn>
  std::vector<uint32_t> Over(const SDL_Rect* clip, DrawFn draw) {
    SDL_Surface* surface = target_.surface();
    for (int y = 0; y < kSurfaceHeight; ++y) {
      // Copied row by row because the surface's pitch may be larger than the 160 * 4 bytes of a
      // row.
      std::memcpy(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch,
                  &background_[static_cast<size_t>(y * kSurfaceWidth)], kSurfaceWidth * 4);
    }
    // Fill and Copy take no clip, so the blender has to follow the one set on the renderer.
    SDL_RenderSetClipRect(target_.renderer(), clip);
    draw();
    SDL_RenderSetClipRect(target_.renderer(), nullptr);
    return target_.ReadPixels();
  }

  // target_ must stay ahead of blender_, which is built from its renderer and surface and must not
  // outlive them.
  OffscreenTarget target_{kSurfaceWidth, kSurfaceHeight};
  SurfaceBlender blender_{target_.renderer(), target_.surface()};
  std::vector<uint32_t> background_;
  std::vector<uint32_t> picture_;
  SDL_Texture* texture_ = nullptr;
};

TEST_F(SurfaceBlenderTest, FillsBlendAsTheRendererDoes) {
  struct Case {
    SDL_FRect rect;
    SDL_Color color;
    SDL_Rect clip;
  };
  // The edges of the range: alpha 0, 1, 254 and 255, the whole surface, a rectangle smaller than a
  // pixel, and one reaching past the left, right and bottom sides.
  const Case cases[] = {
      {{10.7f, 5.2f, 60.6f, 36.9f}, {10, 200, 30, 128}, {}},
      {{0.0f, 0.0f, 160.0f, 120.0f}, {0, 0, 0, 1}, {}},
      {{20.5f, 30.5f, 0.4f, 0.2f}, {255, 255, 255, 254}, {}},
      {{-10.5f, 90.5f, 200.0f, 80.0f}, {90, 15, 240, 77}, {}},
      {{5.0f, 5.0f, 150.0f, 110.0f}, {200, 100, 50, 255}, {30, 20, 50, 40}},
      {{5.0f, 5.0f, 150.0f, 110.0f}, {1, 2, 3, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rect.x << "," << c.rect.y << " a=" << int(c.color.a));
    const SDL_Rect* clip = c.clip.w > 0 ? &c.clip : nullptr;
    const std::vector<uint32_t> expected = Over(clip, [&] {
      SDL_SetRenderDrawColor(target_.renderer(), c.color.r, c.color.g, c.color.b, c.color.a);
      SDL_RenderFillRectF(target_.renderer(), &c.rect);
    });
    // The assertion leaves only the lambda, so the frames are still compared. It is needed as
    // well: a fill with alpha 0 changes nothing, so a refusal would pass the comparison.
    EXPECT_EQ(Over(clip, [&] { ASSERT_TRUE(blender_.Fill(c.rect, c.color)); }), expected);
  }
}

// Plain, and tinted or faded as labels, their shadows and fading panels are: the renderer
// blends those two ways, and each is matched.
TEST_F(SurfaceBlenderTest, CopiesBlendAsTheRendererDoes) {
  struct Case {
    SDL_Rect source;
    int x, y;
    SDL_Rect clip;
    SDL_Color mod;
  };
  const SDL_Rect whole{0, 0, kPictureWidth, kPictureHeight};
  // At (-20, -15) only the right 33 columns and lower 26 rows of the picture are visible; at (130,
  // 100) only the left 30 columns and upper 20 rows.
  const Case cases[] = {
      {whole, 7, 9, {}, kPlain},
      {whole, -20, -15, {}, kPlain},
      {whole, 130, 100, {}, kPlain},
      {{5, 3, 30, 21}, 40, 50, {}, kPlain},
      {whole, 10, 10, {25, 20, 30, 15}, kPlain},
      {whole, 7, 9, {}, {200, 120, 40, 255}},
      {whole, 11, 3, {}, {255, 255, 255, 90}},
      {whole, 60, 61, {}, {0, 0, 0, 140}},
      {{2, 2, 45, 30}, 100, 80, {}, {17, 250, 128, 201}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " tint " << int(c.mod.r) << ","
                                    << int(c.mod.g) << "," << int(c.mod.b) << "," << int(c.mod.a));
    const SDL_Rect* clip = c.clip.w > 0 ? &c.clip : nullptr;
    const std::vector<uint32_t> expected = Over(clip, [&] {
      // The same size as the source, so the renderer does not scale; the blender takes only a
      // position.
      const SDL_Rect at{c.x, c.y, c.source.w, c.source.h};
      // Both mods stay on the texture after the draw, so every case sets them, the plain ones too.
      SDL_SetTextureColorMod(texture_, c.mod.r, c.mod.g, c.mod.b);
      SDL_SetTextureAlphaMod(texture_, c.mod.a);
      SDL_RenderCopy(target_.renderer(), texture_, &c.source, &at);
    });
    EXPECT_EQ(Over(clip,
                   [&] {
                     // The row length is given in pixels, 53, whereas SDL_UpdateTexture took it as
                     // 212 bytes.
                     ASSERT_TRUE(
                         blender_.Copy(picture_.data(), kPictureWidth, c.source, c.x, c.y, c.mod));
                   }),
              expected);
  }
}

// Where it cannot stand in for the renderer it draws nothing and says so.
TEST_F(SurfaceBlenderTest, DeclinesWhatOnlyTheRendererCanDraw) {
  const SDL_FRect rect{0.0f, 0.0f, 20.0f, 20.0f};
  const SDL_Rect whole{0, 0, kPictureWidth, kPictureHeight};
  // With no surface there is nothing to write into, so both kinds of draw are refused.
  SurfaceBlender without(target_.renderer(), nullptr);
  EXPECT_FALSE(without.Fill(rect, {1, 2, 3, 100}));
  EXPECT_FALSE(without.Copy(picture_.data(), kPictureWidth, whole, 0, 0, kPlain));

  SDL_SetRenderDrawBlendMode(target_.renderer(), SDL_BLENDMODE_NONE);
  EXPECT_FALSE(blender_.Fill(rect, {1, 2, 3, 100}));
  // Blending is switched back on so that the next refusals can come only from the changed render
  // target.
  SDL_SetRenderDrawBlendMode(target_.renderer(), SDL_BLENDMODE_BLEND);

  SDL_Texture* other = SDL_CreateTexture(target_.renderer(), SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_TARGET, 8, 8);
  // The renderer now draws into another texture, so pixels written to the blender's surface would
  // land in the wrong picture.
  SDL_SetRenderTarget(target_.renderer(), other);
  EXPECT_FALSE(blender_.Fill(rect, {1, 2, 3, 100}));
  EXPECT_FALSE(blender_.Copy(picture_.data(), kPictureWidth, whole, 0, 0, kPlain));
  SDL_SetRenderTarget(target_.renderer(), nullptr);
  SDL_DestroyTexture(other);
}

}  // namespace
}  // namespace vanguard
