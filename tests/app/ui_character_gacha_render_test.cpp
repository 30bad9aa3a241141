// The summon tab and its result screen drawn offscreen as the window draws them. Set
// VANGUARD_GACHA_PNG to a file name prefix to keep the pictures ("<prefix>-en-tab.png",
// "-multi.png", "-single.png").
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "definitions/character_drop_data.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "progress/user_data.h"
#include "screens/collection/ui_character_gacha.h"
#include "screens/collection/ui_character_gacha_cell.h"
#include "screens/collection/ui_character_gacha_result.h"
#include "screens/collection/ui_character_gacha_result_cell.h"
#include "screens/play/screen_openers.h"
#include "screens/play/ui_main.h"
#include "screens/shop/ui_shop.h"
#include "support/rendered_game.h"

namespace vanguard {
namespace {

enum class Shot { Tab, Multi, Single };

TEST(UICharacterGachaRenderTest, TabAndResultsDrawWithTheirGlyphsAndNoRawKeys) {
  for (const std::string language : {"en", "ko"}) {
    for (const Shot shot : {Shot::Tab, Shot::Multi, Shot::Single}) {
      const char* name = shot == Shot::Tab ? "tab" : shot == Shot::Multi ? "multi" : "single";
      SCOPED_TRACE(language + " " + name);
      RenderedGame game(language);
      TestWorld& world = game.world();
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

      const std::vector<std::string> texts =
          game.DrawAndCheck(RenderedGame::PngFile("VANGUARD_GACHA_PNG", language + "-" + name));
      const auto drawn = [&](const std::string& text) { return RenderedGame::Drawn(texts, text); };
      // The tab stays drawn under the result screen.
      EXPECT_TRUE(drawn(Localize("gacha.normal10.name")));
      EXPECT_EQ(drawn(Localize("ui.gacha.openall")), shot == Shot::Multi);
      EXPECT_EQ(drawn(Localize("ui.gacha.close")), shot == Shot::Single);
    }
  }
}

}  // namespace
}  // namespace vanguard
