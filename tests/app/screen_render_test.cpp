// Every screen of the game scene drawn offscreen exactly as the window draws it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/game_startup.h"
#include "app/glyph_cache.h"
#include "app/offscreen_target.h"
#include "app/scene_renderer.h"
#include "app/screen_showcase.h"
#include "app/sdl_color.h"
#include "app/viewport.h"
#include "definitions/common_logic.h"
#include "definitions/enums.h"
#include "engine/localization.h"
#include "engine/platform.h"
#include "engine/text_format.h"
#include "engine/ui/canvas.h"
#include "engine/ui/dropdown.h"
#include "presentation/theme.h"
#include "progress/accessibility_settings.h"
#include "screens/shop/ui_logo.h"
#include "support/rendered_game.h"
#include "support/test_device.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

constexpr int kScreenWidth = 540;
constexpr int kScreenHeight = 960;

using TextSize = AccessibilitySettings::TextSize;

// A phone's portrait, a tall phone's and a desktop's landscape.
struct WindowSize {
  int width;
  int height;
};
constexpr WindowSize kWindowSizes[] = {{540, 960}, {720, 1600}, {1280, 720}};

struct Frame {
  std::vector<uint32_t> pixels;
  std::vector<std::string> texts;
  std::vector<std::string> missing;
  std::vector<std::string> overflowing;
  std::vector<std::string> cramped;
};

// The screen drawn once at each of `sizes`, the player's text size chosen in between as
// the settings popup chooses it: the scene is the same, only the drawing changes.
std::vector<Frame> RenderAtTextSizes(std::string_view screen, const std::string& language,
                                     int width, int height, const std::vector<TextSize>& sizes) {
  // Declared first so that it outlives the world that points to it.
  TestDevice device;
  device.screenWidth = width;
  device.screenHeight = height;
  device.safeArea = SafeArea::Whole(width, height);
  TestWorld world;
  Platform::SetDevice(&device);
  Localization::Instance().SetLanguage(language);
  HouseAdvertNetwork::Settings adverts;
  GameStartup::Begin(world.world(), adverts, ScreenShowcase::OnTitle(screen));
  world.Step(3);
  EXPECT_TRUE(ScreenShowcase::Open(screen)) << screen;
  // Enough for a requested advert to load and show, and for popups to finish opening.
  world.Step(30);
  // One target, glyph cache and renderer per window size for the whole run, as the window
  // keeps them from scene to scene: rasterizing every glyph and painting the backdrop again
  // for each of the many screens was most of the tests' time.
  struct Output {
    std::unique_ptr<OffscreenTarget> target;
    std::unique_ptr<GlyphCache> glyphs;
    std::unique_ptr<SceneRenderer> scene;
  };
  static std::map<std::pair<int, int>, Output> outputs;
  Output& output = outputs[{width, height}];
  std::vector<Frame> frames(sizes.size());
  if (!output.target) {
    std::string problem;
    const auto fonts = GlyphCache::FindFonts(&problem);
    EXPECT_TRUE(fonts.has_value()) << problem;
    if (!fonts) return frames;
    output.target = std::make_unique<OffscreenTarget>(width, height);
    output.glyphs = std::make_unique<GlyphCache>(output.target->renderer(), *fonts);
    output.scene = std::make_unique<SceneRenderer>(output.target->renderer(), *output.glyphs,
                                                   output.target->surface());
  }
  OffscreenTarget& target = *output.target;
  SceneRenderer& scene = *output.scene;
  for (size_t i = 0; i < sizes.size(); ++i) {
    AccessibilitySettings::SetTextSize(sizes[i]);
    scene.Draw(width, height);
    Frame& frame = frames[i];
    frame.pixels = target.ReadPixels();
    frame.texts = scene.DrawnTexts();
    frame.missing = scene.MissingGlyphs();
    frame.overflowing = scene.OverflowingTexts();
    frame.cramped = scene.CrampedTexts();
  }
  return frames;
}

Frame Render(std::string_view screen, const std::string& language, int width = kScreenWidth,
             int height = kScreenHeight) {
  return RenderAtTextSizes(screen, language, width, height, {TextSize::Normal}).front();
}

double ShareDiffering(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size() || a.empty()) return 1.0;
  size_t differing = 0;
  for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
  return static_cast<double>(differing) / static_cast<double>(a.size());
}

// The pixels of the room beside the design frame (a sliver at most in a window of the
// phone's shape).
std::vector<uint32_t> BesideTheFrame(const std::vector<uint32_t>& pixels, WindowSize size) {
  const Viewport frame = Viewport::Fit(size.width, size.height, Canvas::designResolution);
  const int left = static_cast<int>(std::floor(frame.left));
  const int right = static_cast<int>(std::ceil(frame.left + frame.WidthPixels()));
  const int top = static_cast<int>(std::floor(frame.top));
  const int bottom = static_cast<int>(std::ceil(frame.top + frame.HeightPixels()));
  std::vector<uint32_t> beside;
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      if (x >= left && x < right && y >= top && y < bottom) continue;
      beside.push_back(pixels[static_cast<size_t>(y * size.width + x)]);
    }
  }
  return beside;
}

double MeanBrightness(const std::vector<uint32_t>& pixels) {
  double sum = 0.0;
  for (const uint32_t p : pixels) sum += ((p >> 16) & 0xFFu) + ((p >> 8) & 0xFFu) + (p & 0xFFu);
  return pixels.empty() ? 0.0 : sum / (3.0 * static_cast<double>(pixels.size()));
}

double ShareOf(const std::vector<uint32_t>& pixels, Color colour) {
  const SDL_Color c = ToSdl(colour);
  const uint32_t rgb = static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 | c.b;
  const auto same = std::count_if(pixels.begin(), pixels.end(),
                                  [rgb](uint32_t p) { return (p & 0xFFFFFFu) == rgb; });
  return pixels.empty() ? 0.0 : static_cast<double>(same) / static_cast<double>(pixels.size());
}

class EveryScreenTest : public ::testing::TestWithParam<WindowSize> {};

// At the phone's shape and in a tall and a wide window: the battle's field fills the room
// beside the frame behind every screen, the title's included, and a screen that shades the
// battle shades that room too.
TEST_P(EveryScreenTest, DrawsItsOwnPictureWithEveryGlyphAndNoRawKeys) {
  const WindowSize size = GetParam();
  for (const std::string language : {"en", "ko"}) {
    SCOPED_TRACE("language " + language);
    const Frame main = Render("main", language, size.width, size.height);
    ASSERT_FALSE(main.pixels.empty());
    const std::vector<uint32_t> mainBeside = BesideTheFrame(main.pixels, size);
    for (std::string_view screen : ScreenShowcase::Names()) {
      SCOPED_TRACE(std::string("screen ") + std::string(screen));
      const Frame frame =
          screen == "main" ? main : Render(screen, language, size.width, size.height);
      ASSERT_EQ(frame.pixels.size(), static_cast<size_t>(size.width * size.height));
      // A blank or nearly flat image means nothing was drawn.
      EXPECT_GT(RenderedGame::DistinctColours(frame.pixels, 51), 50u);
      if (screen != "main") {
        EXPECT_GT(ShareDiffering(frame.pixels, main.pixels), 0.02);
      }
      EXPECT_TRUE(frame.missing.empty()) << ::testing::PrintToString(frame.missing);
      EXPECT_FALSE(frame.texts.empty());
      for (const std::string& text : frame.texts) {
        EXPECT_FALSE(RenderedGame::LooksLikeKey(text)) << "unlocalized key on screen: " << text;
      }
      const std::vector<uint32_t> beside = BesideTheFrame(frame.pixels, size);
      if (beside.size() < frame.pixels.size() / 10) continue;
      EXPECT_LT(ShareOf(beside, kTheme.world.letterbox), 0.01) << "bars beside the frame";
      if (screen == "settings" || screen == "alert") {
        EXPECT_LT(MeanBrightness(beside), 0.8 * MeanBrightness(mainBeside))
            << "the popup's shade stops at the frame";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, EveryScreenTest, ::testing::ValuesIn(kWindowSizes),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

bool Drawn(const Frame& frame, const std::string& text) {
  return std::find(frame.texts.begin(), frame.texts.end(), text) != frame.texts.end();
}

// What the player reads on the main screen, the lower panel and the bonus overview: every
// caption in the language's own words, and each inside its label.
TEST(ScreenRenderTest, PlayScreensShowTheirCaptionsLocalizedAndWithinTheirLabels) {
  const std::regex countdown("^[0-9]+:[0-9]{2}$");
  for (const std::string language : {"en", "ko"}) {
    SCOPED_TRACE("language " + language);
    for (const std::string screen : {"main", "low", "buff"}) {
      SCOPED_TRACE("screen " + screen);
      const Frame frame = Render(screen, language);
      Localization::Instance().SetLanguage(language);
      EXPECT_TRUE(frame.overflowing.empty()) << ::testing::PrintToString(frame.overflowing);
      if (screen == "main") {
        EXPECT_TRUE(Drawn(frame, std::string(UILogo::defaultNickname)));
      } else if (screen == "low") {
        for (const CostType type : {CostType::Gold, CostType::NCoupon, CostType::PCoupon}) {
          EXPECT_TRUE(Drawn(frame, CommonLogic::GetCostString(type))) << ToString(type);
        }
        EXPECT_TRUE(Drawn(frame, Localize("ui.treasure")));
        // The showcase opens it with a buff running.
        EXPECT_TRUE(
            std::any_of(frame.texts.begin(), frame.texts.end(),
                        [&](const std::string& text) { return std::regex_match(text, countdown); }))
            << ::testing::PrintToString(frame.texts);
      } else {
        EXPECT_TRUE(Drawn(frame, Localize("ui.buff.title")));
        EXPECT_TRUE(Drawn(frame, Localize("ui.buff.criticaldamage")));
        EXPECT_TRUE(Drawn(frame, CommonLogic::GetClassString(ClassType::Theif)));
        EXPECT_TRUE(Drawn(frame, CommonLogic::GetGradeString(4)));
        // The showcase's widest bonus, inside its cell like every other text here.
        EXPECT_TRUE(Drawn(frame, "1234.57%"));
        for (const char* internal : {"AttackPower", "CriticalDamage", "Regist", "Theif"}) {
          EXPECT_FALSE(Drawn(frame, internal)) << internal;
        }
      }
    }
  }
}

// The captions this game added where players were left to guess: the details' two stats,
// the rebirth payout, the locked restart stages and the summon offers, each in the
// language's own words and inside its label, as is every hero's name in the list.
TEST(ScreenRenderTest, CollectionShopAndRebirthCaptionsAreLocalizedAndWithinTheirLabels) {
  for (const std::string language : {"en", "ko"}) {
    SCOPED_TRACE("language " + language);
    for (const std::string screen : {"heroes", "details", "reset", "resetstages", "summons"}) {
      SCOPED_TRACE("screen " + screen);
      const Frame frame = Render(screen, language);
      Localization::Instance().SetLanguage(language);
      EXPECT_TRUE(frame.overflowing.empty()) << ::testing::PrintToString(frame.overflowing);
      std::vector<std::string> captions;
      if (screen == "heroes") {
        captions = {Localize("ui.characterinfo.party")};
      } else if (screen == "details") {
        captions = {Localize("ui.details.baseattack"), Localize("ui.details.attackdelay")};
      } else if (screen == "reset") {
        captions = {Localize("ui.reset.gold"), Localize("ui.reset.point")};
      } else if (screen == "resetstages") {
        captions = {std::string(Dropdown::lockMark) + Localize("ui.stage") + " 50"};
      } else {
        captions = {Localize("gacha.normal10.name"), Localize("gacha.premium10.name")};
      }
      for (const std::string& caption : captions) EXPECT_TRUE(Drawn(frame, caption)) << caption;
    }
  }
}

// Every hub button names what it opens under its icon, and every buff button what it
// raises under its figure, in each language and window shape.
TEST(ScreenRenderTest, NavigationAndBuffCaptionsFitTheirButtonsAtEveryWindowSize) {
  for (const WindowSize size : kWindowSizes) {
    for (const std::string language : {"en", "ko"}) {
      SCOPED_TRACE(language + " " + std::to_string(size.width) + "x" + std::to_string(size.height));
      const Frame frame = Render("main", language, size.width, size.height);
      Localization::Instance().SetLanguage(language);
      EXPECT_TRUE(frame.overflowing.empty()) << ::testing::PrintToString(frame.overflowing);
      for (const char* key :
           {"ui.nav.heroes", "ui.nav.treasures", "ui.nav.shop", "ui.nav.rebirth", "ui.nav.low",
            "ui.nav.ranking", "ui.nav.mail", "ui.nav.settings", "ui.nav.attendance",
            "ui.nav.bonuses", "ui.nav.chat", "ui.buffhint.gamespeed", "ui.buffhint.autoboss",
            "ui.buffhint.power"}) {
        EXPECT_TRUE(Drawn(frame, Localize(key))) << key;
      }
    }
  }
}

// The summon reveal's words and the buff buttons' icons, and a claim's icons in flight, in
// each language and window shape: inside their labels, with every glyph drawn.
TEST(ScreenRenderTest, SummonRevealsBuffIconsAndClaimFlightsFitAtEveryWindowSize) {
  for (const WindowSize size : kWindowSizes) {
    for (const std::string language : {"en", "ko"}) {
      for (const std::string screen :
           {"summonresult", "summonrarest", "summonopenall", "attendanceclaim", "low"}) {
        SCOPED_TRACE(screen + " " + language + " " + std::to_string(size.width) + "x" +
                     std::to_string(size.height));
        const Frame frame = Render(screen, language, size.width, size.height);
        Localization::Instance().SetLanguage(language);
        EXPECT_TRUE(frame.overflowing.empty()) << ::testing::PrintToString(frame.overflowing);
        EXPECT_TRUE(frame.missing.empty()) << ::testing::PrintToString(frame.missing);
        std::vector<std::string> shown;
        if (screen == "summonresult") {
          shown = {Localize("ui.gacha.taphint")};
        } else if (screen == "summonrarest") {
          shown = {Localize("ui.gacha.rarest"), Localize("ui.gacha.duplicate"),
                   Localize("ui.gacha.awakenready")};
        } else if (screen == "summonopenall") {
          shown = {Localize("ui.gacha.new"), Localize("ui.gacha.duplicate"),
                   Localize("ui.gacha.rarest")};
        } else if (screen == "low") {
          shown = {"⏩", "👹", "⚔️", "🎬"};
        }
        for (const std::string& text : shown) EXPECT_TRUE(Drawn(frame, text)) << text;
      }
    }
  }
}

// The first-start guide's words, its step and its skip button, at each of its steps, in
// each language and window shape, inside their labels.
TEST(ScreenRenderTest, GuideStepsFitTheirBubbleAtEveryWindowSize) {
  struct Shown {
    const char* screen;
    const char* message;
    int step;
  };
  constexpr Shown kSteps[] = {{"guide", "ui.guide.levelup", 1},
                              {"guideboss", "ui.guide.boss", 2},
                              {"guidesummons", "ui.guide.summons", 3}};
  for (const auto& [width, height] : kWindowSizes) {
    for (const std::string language : {"en", "ko"}) {
      for (const Shown& shown : kSteps) {
        SCOPED_TRACE(std::string(shown.screen) + " " + language + " " + std::to_string(width) +
                     "x" + std::to_string(height));
        const Frame frame = Render(shown.screen, language, width, height);
        Localization::Instance().SetLanguage(language);
        EXPECT_TRUE(frame.overflowing.empty()) << ::testing::PrintToString(frame.overflowing);
        EXPECT_TRUE(Drawn(frame, Localize(shown.message)));
        EXPECT_TRUE(Drawn(frame, Localize("ui.guide.skip")));
        EXPECT_TRUE(Drawn(frame, TextFormat::Format(Localize("ui.guide.step"),
                                                    {int64_t{shown.step}, int64_t{3}})));
      }
    }
  }
}

class ScreenTextSizeTest : public ::testing::TestWithParam<WindowSize> {};

// Every screen, in each language and at every text size the settings offer, keeps each
// of its texts inside its label; and the largest size really is larger wherever a label
// has the room, which is nearly all of them.
TEST_P(ScreenTextSizeTest, EveryScreenFitsItsTextsAtEveryTextSizeInBothLanguages) {
  const WindowSize size = GetParam();
  const std::vector<TextSize> steps{TextSize::Normal, TextSize::Large, TextSize::Largest};
  size_t drawn = 0;
  size_t cramped = 0;
  for (const std::string language : {"en", "ko"}) {
    for (std::string_view screen : ScreenShowcase::Names()) {
      SCOPED_TRACE(language + " " + std::string(screen));
      const std::vector<Frame> frames =
          RenderAtTextSizes(screen, language, size.width, size.height, steps);
      for (size_t i = 0; i < steps.size(); ++i) {
        const Frame& frame = frames[i];
        SCOPED_TRACE("text size " + std::to_string(i));
        ASSERT_FALSE(frame.texts.empty());
        EXPECT_TRUE(frame.overflowing.empty()) << ::testing::PrintToString(frame.overflowing);
        EXPECT_TRUE(frame.missing.empty()) << ::testing::PrintToString(frame.missing);
        // The same texts at every size: a larger size hides nothing and adds nothing.
        EXPECT_EQ(std::multiset<std::string>(frame.texts.begin(), frame.texts.end()),
                  std::multiset<std::string>(frames[0].texts.begin(), frames[0].texts.end()));
      }
      EXPECT_GT(ShareDiffering(frames[0].pixels, frames[2].pixels), 0.001);
      drawn += frames[2].texts.size();
      cramped += frames[2].cramped.size();
    }
  }
  std::cout << size.width << "x" << size.height << ": " << cramped << " of " << drawn
            << " texts drawn below the largest text size for want of room\n";
  // A few long words in tight boxes take less than the largest size; all but a tenth
  // of the texts take it whole.
  EXPECT_LT(cramped * 10, drawn);
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, ScreenTextSizeTest, ::testing::ValuesIn(kWindowSizes),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

// Moving the save between devices: the code, its entry and the comparison of both saves
// read in the language's own words and fit their labels in each window shape.
TEST(ScreenRenderTest, TransferScreensAreLocalizedAndFitAtEveryWindowSize) {
  for (const WindowSize size : kWindowSizes) {
    for (const std::string language : {"en", "ko"}) {
      for (const std::string screen : {"settings", "transfercode", "loaddata", "loadconfirm"}) {
        SCOPED_TRACE(screen + " " + language + " " + std::to_string(size.width) + "x" +
                     std::to_string(size.height));
        const Frame frame = Render(screen, language, size.width, size.height);
        Localization::Instance().SetLanguage(language);
        EXPECT_TRUE(frame.overflowing.empty()) << ::testing::PrintToString(frame.overflowing);
        std::vector<std::string> captions = {Localize("ui.setting.movedata"),
                                             Localize("ui.setting.loaddata")};
        if (screen == "transfercode") {
          captions.push_back("K7QM-3XRT-9WHB");
        } else if (screen == "loaddata") {
          captions.push_back(Localize("ui.transfer.placeholder"));
          captions.push_back(Localize("ui.transfer.redeem"));
        } else if (screen == "loadconfirm") {
          for (const char* key :
               {"ui.transfer.current", "ui.transfer.incoming", "ui.transfer.stage",
                "ui.transfer.best", "ui.transfer.heroes", "ui.transfer.gold",
                "ui.transfer.confirminfo", "ui.transfer.load", "ui.cancel"}) {
            captions.push_back(Localize(key));
          }
          captions.push_back("987,654");
        }
        for (const std::string& caption : captions) EXPECT_TRUE(Drawn(frame, caption)) << caption;
      }
    }
  }
}

}  // namespace
}  // namespace vanguard
