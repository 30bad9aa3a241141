/*
 * Runs the glyph cache against real fonts and an offscreen renderer. The tests follow a string
 * from its first rendering through reuse to eviction, compare measured with rendered widths, and
 * check which code points are reported as missing. That report is then applied to the authored
 * models, so a figure without a picture fails here. The last test builds a cache on font paths
 * that do not exist and expects an exception.
 */
#include "app/glyph_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/offscreen_target.h"
#include "definitions/game_definitions.h"
#include "definitions/model_template.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

// Finds the fonts and builds a new cache for each test. A failed assertion in SetUp keeps the test
// body from running, so the tests may use glyphs_ without a null check.
class GlyphCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string problem;
    auto fonts = GlyphCache::FindFonts(&problem);
    ASSERT_TRUE(fonts.has_value()) << problem;
    glyphs_ = std::make_unique<GlyphCache>(target_.renderer(), *fonts);
  }

  // Declared before the cache, and so destroyed after it: the cache is built on this target's
  // renderer.
  OffscreenTarget target_{64, 64};
  std::unique_ptr<GlyphCache> glyphs_;
};

TEST_F(GlyphCacheTest, TextIsCachedByStringSizeAndWeight) {
  const auto first = glyphs_->Text("Gold 1,234", 24);
  ASSERT_NE(first.texture, nullptr);
  EXPECT_GT(first.width, 40);
  EXPECT_GE(first.height, 24);
  // The same pointer shows that the second call rendered nothing new; weight is part of the key,
  // so bold gets a texture of its own.
  EXPECT_EQ(glyphs_->Text("Gold 1,234", 24).texture, first.texture);
  EXPECT_NE(glyphs_->Text("Gold 1,234", 24, true).texture, first.texture);
  const auto larger = glyphs_->Text("Gold 1,234", 48);
  EXPECT_GT(larger.width, first.width * 3 / 2);
  EXPECT_EQ(glyphs_->TextWidth("Gold 1,234", 24), first.width);
  EXPECT_EQ(glyphs_->Text("", 24).texture, nullptr);
}

TEST_F(GlyphCacheTest, UnusedTexturesAreFreedAfterSomeFrames) {
  const auto kept = glyphs_->Text("kept", 20);
  const auto dropped = glyphs_->Text("dropped", 20);
  ASSERT_NE(dropped.texture, nullptr);
  // Asking for "kept" in each frame keeps its texture in use, while "dropped" goes unasked for 200
  // EndFrame calls.
  for (int frame = 0; frame < 200; ++frame) {
    EXPECT_EQ(glyphs_->Text("kept", 20).texture, kept.texture);
    glyphs_->EndFrame();
  }
  // Re-rendered after eviction: a fresh texture of the same size, never a dangling one.
  const auto again = glyphs_->Text("dropped", 20);
  ASSERT_NE(again.texture, nullptr);
  // Only the size is compared: a new texture may be given the address of the freed one, so
  // different pointers would prove nothing.
  EXPECT_EQ(again.width, dropped.width);
}

TEST_F(GlyphCacheTest, EmojiComeFromTheColourFontAlsoInsideText) {
  const auto wizard = glyphs_->Emoji("🧙");
  ASSERT_NE(wizard.texture, nullptr);
  EXPECT_GT(wizard.height, 90);  // the font's own strike; callers scale it
  const auto caption = glyphs_->Text("🧙", 24);
  ASSERT_NE(caption.texture, nullptr);
  // Inside text the emoji is scaled to the text size: at 24 it is under 60 wide, though the glyph
  // from Emoji is over 90 high.
  EXPECT_GT(caption.width, 20);
  EXPECT_LT(caption.width, 60);
  const int plain = glyphs_->TextWidth("Hero ", 24);
  EXPECT_GT(glyphs_->TextWidth("Hero 🧙", 24), plain + 20);
  EXPECT_EQ(glyphs_->Text("Hero 🧙", 24).width, glyphs_->TextWidth("Hero 🧙", 24));
}

// Joiners, variation selectors and flag pairs inside emoji are not reported as missing. A code
// point that occurs twice is named once: the last case holds U+10FFFD two times and lists it a
// single time.
TEST_F(GlyphCacheTest, MissingGlyphsNamesCodePointsNoFontHas) {
  struct Case {
    const char* text;
    std::vector<std::string> missing;
  } cases[] = {
      {"Stage 12", {}},
      {"용사 레벨 업", {}},
      {"❤️ 👨‍👩‍👧 🇰🇷", {}},
      {"bad \U0010FFFD here", {"U+10FFFD"}},
      {"\U000E0001x\U0010FFFD\U0010FFFD", {"U+E0001", "U+10FFFD"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(glyphs_->MissingGlyphs(c.text), c.missing) << c.text;
  }
}

// A figure whose glyph the colour font lacks would fight invisibly: every model of the
// content, a boss's own figure and a hero's weapon included, has its picture.
TEST_F(GlyphCacheTest, EveryAuthoredFigureHasItsPicture) {
  const TestWorld world;
  int bosses = 0;
  for (const ModelTemplate* model : GameDefinitions::Shared().Models()) {
    const ModelAppearance& look = model->appearance;
    for (const std::string& glyph : {look.glyph, look.weapon, look.bossGlyph}) {
      // An empty string means the model has no such figure, so there is no picture to look for.
      if (glyph.empty()) continue;
      EXPECT_TRUE(glyphs_->MissingGlyphs(glyph).empty()) << model->assetName << ": " << glyph;
      EXPECT_NE(glyphs_->Emoji(glyph).texture, nullptr) << model->assetName << ": " << glyph;
    }
    if (model->kind == ModelKind::monster) {
      EXPECT_NE(look.bossGlyph, look.glyph) << model->assetName << " has no boss figure";
      ++bosses;
    }
  }
  // Without a monster in the list, the boss check above would pass without having run.
  EXPECT_GT(bosses, 0);
}

// Needs no fixture, since it does not depend on finding installed fonts.
TEST(GlyphCacheFonts, MissingFontNamesTheFile) {
  OffscreenTarget target(8, 8);
  GlyphCache::Fonts fonts{"/nonexistent/font.ttc", "/nonexistent/font.ttc", "/nonexistent/e.ttf"};
  try {
    GlyphCache cache(target.renderer(), fonts);
    FAIL() << "a missing font must not give a cache";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/font.ttc"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace vanguard
