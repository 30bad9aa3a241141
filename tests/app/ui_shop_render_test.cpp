// The shop drawn offscreen as the window draws it. Set VANGUARD_SHOP_PNG to a file name
// prefix to keep the pictures ("<prefix>-en-main.png" and so on).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "progress/server_time.h"
#include "progress/user_data.h"
#include "screens/play/ui_main.h"
#include "screens/shop/ui_shop.h"
#include "support/rendered_game.h"

namespace vanguard {
namespace {

TEST(UIShopRenderTest, BothTabsDrawWithTheirGlyphsAndNoRawKeys) {
  for (const std::string language : {"en", "ko"}) {
    for (const auto tab : {UIShop::TabType::MainShop, UIShop::TabType::Character}) {
      const bool mainTab = tab == UIShop::TabType::MainShop;
      SCOPED_TRACE(language + (mainTab ? " main" : " character"));
      RenderedGame game(language);
      TestWorld& world = game.world();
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
      // Opened and switched as the player does, by taps.
      EventSystem& input = EventSystem::Current();
      ASSERT_TRUE(input.Click(*main.Find("ButtonShop")->GetComponent<Button>()));
      ASSERT_TRUE(shop->gameObject().activeInHierarchy());
      if (!mainTab) {
        ASSERT_TRUE(input.Click(*shop->gameObject().Find("TabCharacter")->GetComponent<Button>()));
      }
      world.Step(10);

      const std::vector<std::string> texts = game.DrawAndCheck(RenderedGame::PngFile(
          "VANGUARD_SHOP_PNG", language + (mainTab ? "-main" : "-character")));
      const auto drawn = [&](const std::string& text) { return RenderedGame::Drawn(texts, text); };
      EXPECT_TRUE(drawn("48,200"));
      EXPECT_TRUE(drawn(Localize("ui.shop")));
      EXPECT_EQ(drawn("01 : 59"), mainTab);
      EXPECT_EQ(drawn(Localize("store.adnotice")), mainTab);
    }
  }
}

}  // namespace
}  // namespace vanguard
