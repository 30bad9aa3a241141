// The treasures screen drawn offscreen as the window draws it. Set VANGUARD_TREASURE_PNG
// to a file name prefix to keep the pictures ("<prefix>-en-gem.png" and so on).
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
#include "progress/treasure_info.h"
#include "progress/user_data.h"
#include "screens/collection/ui_treasure.h"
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

TEST(UITreasureRenderTest, EveryTabDrawsWithItsGlyphsAndNoRawKeys) {
  for (const std::string language : {"en", "ko"}) {
    for (const auto tab : {UITreasure::TabType::Gold, UITreasure::TabType::Amethyst}) {
      SCOPED_TRACE(language + " tab " + std::to_string(static_cast<int32_t>(tab)));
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

      // A player some way in: a few treasures owned, one of them levelled.
      UserData& user = UserData::Instance();
      user.SetGold(48'200);
      user.SetResetPoint(3'150);
      user.SetGem(1'200);
      for (const TreasureInfo* info : user.Treasures()) {
        if (info->id == 101 || info->id == 104 || info->id == 201 || info->id == 402)
          user.AddTreasure(*user.TreasureInfoDict().at(info->id));
      }
      user.LevelUpTreasure(*user.TreasureInfoDict().at(101), 6);

      GameObject& main = UIMain::Instance()->gameObject();
      UITreasure* screen = main.GetComponentInChildren<UITreasure>(true);
      if (screen == nullptr) screen = &UITreasure::Create(main);
      ASSERT_TRUE(ScreenOpeners::Open(UIMain::treasureScreen));
      screen->ChangeTab(tab);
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
      const std::string name = Localize(screen->selectedData->icon);
      EXPECT_NE(std::find(texts.begin(), texts.end(), name), texts.end()) << name;
      if (const char* prefix = std::getenv("VANGUARD_TREASURE_PNG")) {
        target.SavePng(std::string(prefix) + "-" + language + "-" +
                       (tab == UITreasure::TabType::Gold ? "drop" : "gem") + ".png");
      }
    }
  }
}

}  // namespace
}  // namespace vanguard
