// Every screen of the game scene drawn offscreen exactly as the window draws it.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/game_startup.h"
#include "app/glyph_cache.h"
#include "app/offscreen_target.h"
#include "app/scene_renderer.h"
#include "app/screen_showcase.h"
#include "engine/localization.h"
#include "engine/platform.h"
#include "support/test_device.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;

struct Frame {
  std::vector<uint32_t> pixels;
  std::vector<std::string> texts;
  std::vector<std::string> missing;
};

Frame Render(std::string_view screen, const std::string& language) {
  // Declared first so that it outlives the world that points to it.
  TestDevice device;
  device.screenWidth = kWidth;
  device.screenHeight = kHeight;
  device.safeArea = SafeArea::Whole(kWidth, kHeight);
  TestWorld world;
  Platform::SetDevice(&device);
  Localization::Instance().SetLanguage(language);
  HouseAdvertNetwork::Settings adverts;
  GameStartup::Begin(world.world(), adverts, ScreenShowcase::OnTitle(screen));
  world.Step(3);
  EXPECT_TRUE(ScreenShowcase::Open(screen)) << screen;
  // Enough for a requested advert to load and show, and for popups to finish opening.
  world.Step(30);
  std::string problem;
  const auto fonts = GlyphCache::FindFonts(&problem);
  EXPECT_TRUE(fonts.has_value()) << problem;
  Frame frame;
  if (!fonts) return frame;
  OffscreenTarget target(kWidth, kHeight);
  GlyphCache glyphs(target.renderer(), *fonts);
  SceneRenderer scene(target.renderer(), glyphs);
  scene.Draw(kWidth, kHeight);
  frame.pixels = target.ReadPixels();
  frame.texts = scene.DrawnTexts();
  frame.missing = scene.MissingGlyphs();
  return frame;
}

double ShareDiffering(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size() || a.empty()) return 1.0;
  size_t differing = 0;
  for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
  return static_cast<double>(differing) / static_cast<double>(a.size());
}

size_t DistinctColours(const std::vector<uint32_t>& pixels) {
  return std::set<uint32_t>(pixels.begin(), pixels.end()).size();
}

// A text key looks like "ui.tryboss" or "message.networkerror": lower case, dotted.
bool LooksLikeKey(const std::string& text) {
  static const std::regex key("^[a-z]+(\\.[a-z0-9_]+)+$");
  return std::regex_match(text, key);
}

TEST(ScreenRenderTest, EveryScreenDrawsItsOwnPictureWithEveryGlyphAndNoRawKeys) {
  for (const std::string language : {"en", "ko"}) {
    SCOPED_TRACE("language " + language);
    const Frame main = Render("main", language);
    ASSERT_FALSE(main.pixels.empty());
    for (std::string_view screen : ScreenShowcase::Names()) {
      SCOPED_TRACE(std::string("screen ") + std::string(screen));
      const Frame frame = screen == "main" ? main : Render(screen, language);
      ASSERT_EQ(frame.pixels.size(), static_cast<size_t>(kWidth * kHeight));
      // A blank or nearly flat image means nothing was drawn.
      EXPECT_GT(DistinctColours(frame.pixels), 50u);
      if (screen != "main") {
        EXPECT_GT(ShareDiffering(frame.pixels, main.pixels), 0.02);
      }
      EXPECT_TRUE(frame.missing.empty()) << ::testing::PrintToString(frame.missing);
      EXPECT_FALSE(frame.texts.empty());
      for (const std::string& text : frame.texts) {
        EXPECT_FALSE(LooksLikeKey(text)) << "unlocalized key on screen: " << text;
      }
    }
  }
}

}  // namespace
}  // namespace vanguard
