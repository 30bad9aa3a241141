/*
 * Checks that drawing a stretched texture through StretchedCopies gives the same pixels as
 * SDL_RenderCopyF, and that the copies it keeps are reused and later freed. Over lays down the
 * same noisy background, applies clip_ and runs one draw, so two results differ only if the draws
 * do. The first test compares frames and counts new copies for a cache with a blender and one
 * without. The second looks only at the counts, as names change and frames pass without a draw.
 */
#include "app/stretched_copies.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "app/offscreen_target.h"
#include "app/surface_blender.h"

namespace vanguard {
namespace {

constexpr int kCopiesWidth = 200;
constexpr int kCopiesHeight = 160;
// The case "at its own size" repeats these numbers as 61.0 by 37.0. Change them together, or that
// draw becomes a stretch and a copy is made for it.
constexpr int kTextureWidth = 61;
constexpr int kTextureHeight = 37;

class StretchedCopiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixed seed gives the same noise on every run. All 32 bits are random, alpha included, so
    // blending errors show as well as misplaced pixels.
    std::mt19937 random(7);
    std::vector<uint32_t> pixels(kTextureWidth * kTextureHeight);
    for (uint32_t& p : pixels) p = random();
    texture_ = SDL_CreateTexture(target_.renderer(), SDL_PIXELFORMAT_ARGB8888,
                                 SDL_TEXTUREACCESS_STATIC, kTextureWidth, kTextureHeight);
    ASSERT_NE(texture_, nullptr);
    SDL_UpdateTexture(texture_, nullptr, pixels.data(), kTextureWidth * 4);
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
    background_.resize(kCopiesWidth * kCopiesHeight);
    for (uint32_t& p : background_) p = random();
    // The surface borrows the memory of background_ instead of copying it. The texture made from
    // it has its own pixels, so the surface can be freed at once.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(background_.data(), kCopiesWidth, kCopiesHeight, 32,
                                           kCopiesWidth * 4, SDL_PIXELFORMAT_ARGB8888);
    backdrop_ = SDL_CreateTextureFromSurface(target_.renderer(), surface);
    SDL_FreeSurface(surface);
    // Without blending the backdrop replaces everything, alpha included, so nothing of the
    // previous frame shines through.
    SDL_SetTextureBlendMode(backdrop_, SDL_BLENDMODE_NONE);
  }
  void TearDown() override {
    // The textures belong to the renderer of target_, so they go here, before the fixture's
    // members are destroyed.
    SDL_DestroyTexture(texture_);
    SDL_DestroyTexture(backdrop_);
  }

  // The noisy background, then one draw over it.
  template <typename DrawFn>
  std::vector<uint32_t> Over(DrawFn draw) {
    // The clip of the previous draw is still set; left in place, it would keep the backdrop from
    // covering the old pixels outside it.
    SDL_RenderSetClipRect(target_.renderer(), nullptr);
    SDL_RenderCopy(target_.renderer(), backdrop_, nullptr, nullptr);
    SDL_RenderSetClipRect(target_.renderer(), clip_.w > 0 ? &clip_ : nullptr);
    draw();
    return target_.ReadPixels();
  }

  OffscreenTarget target_{kCopiesWidth, kCopiesHeight};
  SDL_Texture* texture_ = nullptr;
  SDL_Texture* backdrop_ = nullptr;
  std::vector<uint32_t> background_;
  // A width of 0 stands for no clip, which is what the empty braces in the cases give.
  SDL_Rect clip_{0, 0, 0, 0};
};

// Through the kept copies a texture lands pixel for pixel as the renderer draws it by
// itself: any place and size, part of the texture, colour and alpha, inside a clip or cut
// by it, copied by the renderer or blended straight into its output.
TEST_F(StretchedCopiesTest, DrawExactlyWhatTheRendererDraws) {
  struct Case {
    const char* what;
    SDL_FRect dst;
    SDL_Rect source;
    SDL_Color mod;
    SDL_Rect clip;
    bool stretched;  // a copy is kept for it
  };
  const SDL_Rect whole{0, 0, kTextureWidth, kTextureHeight};
  const Case cases[] = {
      {"a fraction narrower", {10.7f, 5.2f, 60.6f, 36.9f}, whole, {255, 255, 255, 255}, {}, true},
      {"grown", {0.3f, 0.9f, 130.2f, 90.7f}, whole, {255, 255, 255, 255}, {}, true},
      {"shrunk", {40.5f, 60.5f, 20.4f, 11.1f}, whole, {255, 255, 255, 255}, {}, true},
      {"part of it", {20.5f, 30.5f, 55.5f, 27.9f}, {5, 3, 40, 20}, {255, 255, 255, 255}, {}, true},
      {"tinted and faded", {12.2f, 50.8f, 99.9f, 50.1f}, whole, {200, 120, 255, 140}, {}, true},
      {"inside a clip",
       {30.5f, 30.5f, 70.5f, 40.5f},
       whole,
       {255, 255, 255, 255},
       {20, 20, 150, 100},
       true},
      {"cut by the clip",
       {10.5f, 10.5f, 120.5f, 80.5f},
       whole,
       {255, 255, 255, 255},
       {0, 0, 60, 60},
       false},
      {"past the edge", {150.5f, 100.5f, 90.5f, 70.5f}, whole, {255, 255, 255, 255}, {}, false},
      {"at its own size", {3.7f, 8.2f, 61.0f, 37.0f}, whole, {255, 255, 255, 255}, {}, false},
  };
  // The blender is declared before the cache that holds a pointer to it, so it is destroyed after
  // that cache.
  SurfaceBlender blender(target_.renderer(), target_.surface());
  StretchedCopies byRenderer(target_.renderer());
  StretchedCopies byBlender(target_.renderer(), &blender);
  for (const auto& [copies, how] :
       {std::pair{&byRenderer, "by the renderer"}, std::pair{&byBlender, "by the blender"}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << how);
      clip_ = c.clip;
      SDL_SetTextureColorMod(texture_, c.mod.r, c.mod.g, c.mod.b);
      SDL_SetTextureAlphaMod(texture_, c.mod.a);
      const std::vector<uint32_t> expected =
          Over([&] { SDL_RenderCopyF(target_.renderer(), texture_, &c.source, &c.dst); });
      // The count runs on over all cases, so only the difference belongs to this one. Every case
      // uses the name "noise", yet each stretched one must add a copy: the name alone does not
      // select it.
      const int madeBefore = copies->made();
      // The first frame may make the copy and the second has to reuse it; both must match the
      // renderer.
      for (int frame = 0; frame < 2; ++frame) {
        EXPECT_EQ(Over([&] { copies->Copy(texture_, c.source, c.dst, "noise"); }), expected);
        copies->EndFrame();
      }
      EXPECT_EQ(copies->made() - madeBefore, c.stretched ? 1 : 0) << "made once, then kept";
    }
  }
  SDL_SetTextureColorMod(texture_, 255, 255, 255);
  SDL_SetTextureAlphaMod(texture_, 255);
}

// Copies go by what the texture shows, and go when they have not been drawn for a while.
TEST_F(StretchedCopiesTest, CopiesAreKeptByWhatTheyShowAndFreedWhenIdle) {
  StretchedCopies copies(target_.renderer());
  const SDL_Rect whole{0, 0, kTextureWidth, kTextureHeight};
  const SDL_FRect dst{10.5f, 10.5f, 80.5f, 50.5f};
  copies.Copy(texture_, whole, dst, "noise");
  copies.Copy(texture_, whole, dst, "other noise");
  copies.Copy(texture_, whole, dst, "");
  EXPECT_EQ(copies.made(), 2);
  EXPECT_EQ(copies.cached(), 2);
  // "noise" is drawn in frames 0 to 99 and "other noise" not again, so both have been idle for
  // about 200 frames by the end. An idle limit longer than that would fail here. made() staying at
  // 2 shows that "noise" was not freed and rebuilt while in use.
  for (int frame = 0; frame < 300; ++frame) {
    if (frame < 100) copies.Copy(texture_, whole, dst, "noise");
    copies.EndFrame();
  }
  EXPECT_EQ(copies.cached(), 0);
  EXPECT_EQ(copies.made(), 2);
}

}  // namespace
}  // namespace vanguard
