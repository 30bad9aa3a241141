// The hero details screen drawn offscreen as the window draws it. Set
// VANGUARD_DETAILS_PNG to a file name prefix to keep the pictures ("<prefix>-en.png").
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/game_startup.h"
#include "app/glyph_cache.h"
#include "app/offscreen_target.h"
#include "app/scene_renderer.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/platform.h"
#include "engine/ui/text.h"
#include "progress/character_info.h"
#include "progress/user_data.h"
#include "screens/collection/ui_character_details.h"
#include "screens/play/ui_main.h"
#include "support/test_device.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;

bool LooksLikeKey(const std::string& text) {
  static const std::regex key("^[a-z]+(\\.[a-z0-9_]+)+$");
  return std::regex_match(text, key);
}

TEST(UICharacterDetailsRenderTest, AHeroReadyToAwakenDrawsWithItsGlyphsAndNoRawKeys) {
  for (const std::string language : {"en", "ko"}) {
    SCOPED_TRACE(language);
    TestDevice device;
    device.screenWidth = kWidth;
    device.screenHeight = kHeight;
    TestWorld world;
    Platform::SetDevice(&device);
    Localization::Instance().SetLanguage(language);
    HouseAdvertNetwork::Settings adverts;
    GameStartup::Begin(world.world(), adverts);
    world.Step(3);
    ASSERT_NE(UIMain::Instance(), nullptr);

    // A grade-1 fighter at step 2 holding the twenty copies step 2 takes.
    UserData& user = UserData::Instance();
    user.SetResetPoint(3'150);
    user.SetGem(1'200);
    constexpr int32_t heroId = 11001;
    CharacterInfo* info = nullptr;
    for (CharacterInfo* entry : user.Characters()) {
      if (entry->id == heroId) info = entry;
    }
    ASSERT_NE(info, nullptr);
    info->count = 34;
    info->awaken = 2;

    UICharacterDetails& screen = UICharacterDetails::Create(UIMain::Instance()->gameObject());
    screen.SetCharacterInfo(*info, *user.CharacterDataDict().at(heroId));
    screen.gameObject().SetActive(true);
    world.Step(10);

    std::string problem;
    const auto fonts = GlyphCache::FindFonts(&problem);
    ASSERT_TRUE(fonts.has_value()) << problem;
    OffscreenTarget target(kWidth, kHeight);
    GlyphCache glyphs(target.renderer(), *fonts);
    SceneRenderer scene(target.renderer(), glyphs);
    scene.Draw(kWidth, kHeight);
    const std::vector<uint32_t> pixels = target.ReadPixels();
    EXPECT_GT(std::set<uint32_t>(pixels.begin(), pixels.end()).size(), 50u);
    EXPECT_TRUE(scene.MissingGlyphs().empty()) << ::testing::PrintToString(scene.MissingGlyphs());
    const std::vector<std::string> texts = scene.DrawnTexts();
    for (const std::string& text : texts)
      EXPECT_FALSE(LooksLikeKey(text)) << "unlocalized key on screen: " << text;
    for (const std::string& shown : {screen.textName->text(), std::string("20/20"),
                                     std::string("3,150"), std::string("2,000")}) {
      EXPECT_NE(std::find(texts.begin(), texts.end(), shown), texts.end()) << shown;
    }
    if (const char* prefix = std::getenv("VANGUARD_DETAILS_PNG")) {
      target.SavePng(std::string(prefix) + "-" + language + ".png");
    }
  }
}

}  // namespace
}  // namespace vanguard
