// The hero list drawn offscreen as the window draws it. Set VANGUARD_HEROES_PNG to a file
// name prefix to keep the pictures ("<prefix>-en.png", "<prefix>-ko.png").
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
#include "battle/stage_master.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/platform.h"
#include "progress/character_info.h"
#include "progress/user_data.h"
#include "screens/collection/ui_character_info.h"
#include "screens/play/screen_openers.h"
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

CharacterInfo& Hero(int32_t id) {
  for (CharacterInfo* info : UserData::Instance().Characters()) {
    if (info->id == id) return *info;
  }
  ADD_FAILURE() << "no hero " << id;
  return *UserData::Instance().Characters().front();
}

TEST(UICharacterInfoRenderTest, TheListAndPartyDrawWithTheirGlyphsAndNoRawKeys) {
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

    // A player some way in: two heroes summoned, one of them with copies to awaken and
    // fighting in the party, the starters levelled a little.
    UserData& user = UserData::Instance();
    user.SetGold(48'200);
    user.AddCharacter(Hero(24001), 3);
    user.AddCharacter(Hero(42001), 1);
    user.LevelUpCharacter(Hero(33002), 11);
    user.LevelUpCharacter(Hero(51001), 4);
    StageMaster::instance->JoinCharacter(Hero(24001), *user.CharacterDataDict().at(24001));

    GameObject& main = UIMain::Instance()->gameObject();
    UICharacterInfo* screen = main.GetComponentInChildren<UICharacterInfo>(true);
    if (screen == nullptr) screen = &UICharacterInfo::Create(main);
    ASSERT_TRUE(ScreenOpeners::Open(UIMain::characterInfoScreen));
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
    for (const std::string& text : texts) {
      EXPECT_FALSE(LooksLikeKey(text)) << "unlocalized key on screen: " << text;
    }
    const std::string title = Localize("ui.characterinfo.title");
    EXPECT_NE(std::find(texts.begin(), texts.end(), title), texts.end()) << title;
    if (const char* prefix = std::getenv("VANGUARD_HEROES_PNG")) {
      target.SavePng(std::string(prefix) + "-" + language + ".png");
    }
  }
}

}  // namespace
}  // namespace vanguard
