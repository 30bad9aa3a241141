// The shop drawn offscreen as the window draws it. Set VANGUARD_SHOP_PNG to a file name
// prefix to keep the pictures ("<prefix>-en-main.png" and so on).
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
#include "progress/server_time.h"
#include "progress/user_data.h"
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

TEST(UIShopRenderTest, BothTabsDrawWithTheirGlyphsAndNoRawKeys) {
  for (const std::string language : {"en", "ko"}) {
    for (const auto tab : {UIShop::TabType::MainShop, UIShop::TabType::Character}) {
      const bool mainTab = tab == UIShop::TabType::MainShop;
      SCOPED_TRACE(language + (mainTab ? " main" : " character"));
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

      // Past stage 15, with a free-amethyst video watched a minute ago.
      UserData& user = UserData::Instance();
      user.SetLastClearedStage(32);
      user.SetGold(48'200);
      user.SetResetPoint(3'150);
      user.SetGem(1'200);
      user.SetNCoupon(2'400);
      user.SetPCoupon(150);
      user.SetPremiumTicket(2);
      user.SetLastADGemTime(ServerTime::Current().Time().AddSeconds(-61.0));
      user.SetTodayADGemCount(3);

      GameObject& main = UIMain::Instance()->gameObject();
      UIShop* shop = main.GetComponentInChildren<UIShop>(true);
      if (shop == nullptr) shop = &UIShop::Create(main);
      ASSERT_TRUE(ScreenOpeners::Open(UIMain::shopScreen));
      if (!mainTab) shop->OnClickTap(static_cast<int>(tab));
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
      const auto drawn = [&](const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
      };
      EXPECT_TRUE(drawn("48,200"));
      EXPECT_TRUE(drawn(Localize("ui.shop")));
      EXPECT_EQ(drawn("01 : 59"), mainTab);
      EXPECT_EQ(drawn(Localize("store.adnotice")), mainTab);
      if (const char* prefix = std::getenv("VANGUARD_SHOP_PNG")) {
        target.SavePng(std::string(prefix) + "-" + language + "-" +
                       (mainTab ? "main" : "character") + ".png");
      }
    }
  }
}

}  // namespace
}  // namespace vanguard
