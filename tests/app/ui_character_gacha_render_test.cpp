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
#include "engine/rect_transform.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "progress/user_data.h"
#include "screens/collection/ui_character_gacha.h"
#include "screens/collection/ui_character_gacha_cell.h"
#include "screens/collection/ui_character_gacha_result.h"
#include "screens/collection/ui_character_gacha_result_cell.h"
#include "screens/play/ui_main.h"
#include "screens/shop/ui_shop.h"
#include "support/rendered_game.h"

namespace vanguard {
namespace {

// Takes three pictures of the summon screens in each language: the tab alone, a ten-card style
// result with some cards opened, and a single result. Each picture gets its own game, brought to
// the wanted state by taps and wheel scrolls. The drawn texts are then checked for the labels that
// belong to that state and for the absence of the others.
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
      // Looks among inactive children too, so a shop that exists but is hidden is used instead of
      // creating a second one.
      UIShop* shop = main.GetComponentInChildren<UIShop>(true);
      if (shop == nullptr) shop = &UIShop::Create(main);
      // Everything below is the player's taps (and a wheel, for offers further down).
      EventSystem& input = EventSystem::Current();
      const auto tap = [&input](GameObject& object) {
        return input.Click(*object.GetComponent<Button>());
      };
      ASSERT_TRUE(tap(*main.Find("ButtonShop")));
      ASSERT_TRUE(tap(*shop->gameObject().Find("TabCharacter")));
      world.Step(2);
      UICharacterGacha& tab = *shop->characterGacha;
      UICharacterGachaResult& result = *tab.resultView;

      if (shot != Shot::Tab) {
        const std::string offer = shot == Shot::Multi ? "02_normal_multi" : "07_heroic_ticket";
        // Found by asset name, so the order of the offers in the list does not matter.
        const auto cell = std::ranges::find_if(tab.cells, [&offer](const UICharacterGachaCell* c) {
          return c->data->assetName == offer;
        });
        ASSERT_NE(cell, tab.cells.end()) << offer;
        GameObject& buy = *(*cell)->gameObject().Find("ButtonGacha");
        const Vector2 list = RectInCanvas(*tab.gameObject().rectTransform()).center();
        // The tap comes first in the condition, so the list scrolls only after a tap that did not
        // land. At most 40 scrolls and 41 taps are made; the check after the loop tells success
        // from giving up.
        for (int steps = 0; !tap(buy) && steps < 40; ++steps) {
          input.Scroll(list, {0.0f, -1.0f});
          world.Step();
        }
        ASSERT_TRUE(result.gameObject().activeSelf()) << offer << " could not be reached";
        // The cap of 600 frames keeps a draw that never finishes from hanging the test.
        for (int i = 0; i < 600 && result.IsDrawing(); ++i) world.Step();
        if (shot == Shot::Multi) {
          // Opens cards 0, 2, 4 and so on, so the picture holds both opened and unopened cards and
          // the open-all label is still expected.
          for (std::size_t i = 0; i < result.cells.size(); i += 2)
            ASSERT_TRUE(input.Click(*result.cells[i]->button)) << "card " << i;
        } else {
          ASSERT_TRUE(input.Click(*result.cell->button));
        }
        world.Step(30);
      }

      const std::vector<std::string> texts =
          game.DrawAndCheck(RenderedGame::PngFile("VANGUARD_GACHA_PNG", language + "-" + name));
      const auto drawn = [&](const std::string& text) { return RenderedGame::Drawn(texts, text); };
      // The tab stays drawn under the result screen.
      EXPECT_TRUE(drawn(Localize("gacha.normal10.name")));
      // Equality checks both directions: the label must appear in the multi picture and be missing
      // from the other two.
      EXPECT_EQ(drawn(Localize("ui.gacha.openall")), shot == Shot::Multi);
      EXPECT_EQ(drawn(Localize("ui.gacha.close")), shot == Shot::Single);
    }
  }
}

}  // namespace
}  // namespace vanguard
