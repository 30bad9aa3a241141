// The summon tab and its result screen drawn offscreen as the window draws them. Set
// VANGUARD_GACHA_PNG to a file name prefix to keep the pictures ("<prefix>-en-tab.png",
// "-multi.png", "-single.png").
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
#include "definitions/character_drop_data.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/platform.h"
#include "progress/user_data.h"
#include "screens/collection/ui_character_gacha.h"
#include "screens/collection/ui_character_gacha_cell.h"
#include "screens/collection/ui_character_gacha_result.h"
#include "screens/collection/ui_character_gacha_result_cell.h"
#include "screens/play/screen_openers.h"
#include "screens/play/ui_main.h"
#include "screens/shop/ui_shop.h"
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

enum class Shot { Tab, Multi, Single };

TEST(UICharacterGachaRenderTest, TabAndResultsDrawWithTheirGlyphsAndNoRawKeys) {
  for (const std::string language : {"en", "ko"}) {
    for (const Shot shot : {Shot::Tab, Shot::Multi, Shot::Single}) {
      const char* name = shot == Shot::Tab ? "tab" : shot == Shot::Multi ? "multi" : "single";
      SCOPED_TRACE(language + " " + name);
      TestDevice device;
      device.screenWidth = kWidth;
      device.screenHeight = kHeight;
      device.safeArea = SafeArea::Whole(kWidth, kHeight);
      TestWorld world;
      Platform::SetDevice(&device);
      Localization::Instance().SetLanguage(language);
      HouseAdvertNetwork::Settings adverts;
      GameStartup::Begin(world.world(), adverts);
      world.Step(3);
      ASSERT_NE(UIMain::Instance(), nullptr);

      UserData& user = UserData::Instance();
      user.SetNCoupon(2'400);
      user.SetPremiumTicket(2);
      GameObject& main = UIMain::Instance()->gameObject();
      UIShop* shop = main.GetComponentInChildren<UIShop>(true);
      if (shop == nullptr) shop = &UIShop::Create(main);
      ASSERT_TRUE(ScreenOpeners::Open(UIMain::shopScreen));
      shop->OnClickTap(static_cast<int>(UIShop::TabType::Character));
      world.Step(2);
      UICharacterGacha& tab = *shop->characterGacha;
      UICharacterGachaResult& result = *tab.resultView;

      if (shot != Shot::Tab) {
        const std::string offer = shot == Shot::Multi ? "02_normal_multi" : "07_heroic_ticket";
        for (UICharacterGachaCell* cell : tab.cells)
          if (cell->data->assetName == offer) cell->OnClickGacha();
        ASSERT_TRUE(result.gameObject().activeSelf());
        for (int i = 0; i < 600 && result.IsDrawing(); ++i) world.Step();
        if (shot == Shot::Multi) {
          for (std::size_t i = 0; i < result.cells.size(); i += 2)
            result.OpenCell(static_cast<int>(i));
        } else {
          result.OpenOneCell();
        }
        world.Step(30);
      }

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
      const auto drawn = [&](const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
      };
      // The tab stays drawn under the result screen.
      EXPECT_TRUE(drawn(Localize("gacha.normal10.name")));
      EXPECT_EQ(drawn(Localize("ui.gacha.openall")), shot == Shot::Multi);
      EXPECT_EQ(drawn(Localize("ui.gacha.close")), shot == Shot::Single);
      if (const char* prefix = std::getenv("VANGUARD_GACHA_PNG"))
        target.SavePng(std::string(prefix) + "-" + language + "-" + name + ".png");
    }
  }
}

}  // namespace
}  // namespace vanguard
