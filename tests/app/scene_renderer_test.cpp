#include "app/scene_renderer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/game_scene.h"
#include "app/glyph_cache.h"
#include "app/offscreen_target.h"
#include "app/sdl_color.h"
#include "presentation/theme.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

// Wider than the design canvas: bars to the left and right of the frame.
constexpr int kWidth = 800;
constexpr int kHeight = 960;
// What the last frame left behind, in a colour no frame paints.
constexpr uint32_t kStale = 0xFF01FE02u;

class SceneRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string problem;
    auto fonts = GlyphCache::FindFonts(&problem);
    ASSERT_TRUE(fonts.has_value()) << problem;
    glyphs_ = std::make_unique<GlyphCache>(target_.renderer(), *fonts);
    scene_ = std::make_unique<SceneRenderer>(target_.renderer(), *glyphs_, target_.surface());
  }

  // A frame drawn over a stale one.
  std::vector<uint32_t> Draw() {
    SDL_SetRenderDrawColor(target_.renderer(), 0x01, 0xFE, 0x02, 0xFF);
    SDL_RenderClear(target_.renderer());
    scene_->Draw(kWidth, kHeight);
    return target_.ReadPixels();
  }

  static uint32_t Letterbox() {
    const SDL_Color c = ToSdl(kTheme.world.letterbox);
    return static_cast<uint32_t>(c.a) << 24 | static_cast<uint32_t>(c.r) << 16 |
           static_cast<uint32_t>(c.g) << 8 | c.b;
  }

  TestWorld world_;
  OffscreenTarget target_{kWidth, kHeight};
  std::unique_ptr<GlyphCache> glyphs_;
  std::unique_ptr<SceneRenderer> scene_;
};

// Nothing is cleared under the battle, so the battle and the screens must paint the whole
// output: over a stale frame, not one pixel of it may show, on the first frame or later
// ones. Beside the frame the battle's field goes on, where bars used to be.
TEST_F(SceneRendererTest, EveryFramePaintsTheWholeOutputAndTheFieldGoesOnBesideTheFrame) {
  GameScene::Register(world_.world().sceneManager());
  world_.world().sceneManager().LoadScene(GameScene::sceneName);
  world_.Step(3, 1.0f / 60.0f);
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    const std::vector<uint32_t> pixels = Draw();
    int stale = 0;
    for (uint32_t p : pixels) stale += p == kStale ? 1 : 0;
    EXPECT_EQ(stale, 0);
    const int left = static_cast<int>(std::lround(scene_->viewport().left));
    ASSERT_GT(left, 2);
    for (int y : {0, kHeight / 2, kHeight - 1}) {
      for (int x : {0, left - 1, kWidth / 2, kWidth - 1}) {
        EXPECT_NE(pixels[static_cast<size_t>(y * kWidth + x)], Letterbox()) << x << "," << y;
      }
    }
    world_.Step(30, 1.0f / 60.0f);
  }
}

// With no battle camera (a scene with no field), the whole output is the letterbox's colour.
TEST_F(SceneRendererTest, WithoutABattleTheFrameIsDark) {
  for (uint32_t p : Draw()) ASSERT_EQ(p, Letterbox());
}

}  // namespace
}  // namespace vanguard
