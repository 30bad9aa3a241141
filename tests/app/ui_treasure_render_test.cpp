// The treasures screen drawn offscreen as the window draws it. Set VANGUARD_TREASURE_PNG
// to a file name prefix to keep the pictures ("<prefix>-en-gem.png" and so on).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/localization.h"
#include "progress/treasure_info.h"
#include "progress/user_data.h"
#include "screens/collection/ui_treasure.h"
#include "screens/common/screen_names.h"
#include "screens/common/screen_openers.h"
#include "screens/play/ui_main.h"
#include "support/rendered_game.h"

namespace vanguard {
namespace {

// Draws the treasures screen once for each language and tab, with a new game each time. The
// player's currencies and treasures are set up before the screen opens, then the tab is chosen and
// a few frames run before drawing. The expected name comes from the item the screen has selected,
// so it follows the tab.
TEST(UITreasureRenderTest, EveryTabDrawsWithItsGlyphsAndNoRawKeys) {
  for (const std::string language : {"en", "ko"}) {
    for (const auto tab : {UITreasure::TabType::Gold, UITreasure::TabType::RebirthPoint,
                           UITreasure::TabType::Amethyst}) {
      SCOPED_TRACE(language + " tab " + std::to_string(static_cast<int32_t>(tab)));
      RenderedGame game(language);
      TestWorld& world = game.world();
      ASSERT_NE(UIMain::Instance(), nullptr);

      // A player some way in: a few treasures owned, one of them levelled.
      UserData& user = UserData::Instance();
      user.SetGold(48'200);
      user.SetResetPoint(3'150);
      user.SetGem(1'200);
      for (const TreasureInfo* info : user.Treasures()) {
        if (info->id == 101 || info->id == 104 || info->id == 201 || info->id == 309 ||
            info->id == 402)
          user.AddTreasure(*user.TreasureInfoDict().at(info->id));
      }
      // Treasure 101 is among those added just above, so it is owned before it is levelled.
      user.LevelUpTreasure(*user.TreasureInfoDict().at(101), 6);

      GameObject& main = UIMain::Instance()->gameObject();
      UITreasure* screen = main.GetComponentInChildren<UITreasure>(true);
      // The screen is created if the main UI has none, before the opener is asked to show it by
      // name.
      if (screen == nullptr) screen = &UITreasure::Create(main);
      ASSERT_TRUE(ScreenOpeners::Open(ScreenNames::treasureScreen));
      screen->ChangeTab(tab);
      world.Step(10);

      // The suffix follows the tab, not the enum's name: the Gold tab in English is kept as
      // "<prefix>-en-drop.png".
      const std::vector<std::string> texts = game.DrawAndCheck(
          RenderedGame::PngFile("VANGUARD_TREASURE_PNG",
                                language + (tab == UITreasure::TabType::Gold           ? "-drop"
                                            : tab == UITreasure::TabType::RebirthPoint ? "-rp"
                                                                                       : "-gem")));
      // Read after the tab change, so it names that tab's selection. The icon string doubles as
      // the localization key.
      const std::string name = Localize(screen->selectedData->icon);
      EXPECT_TRUE(RenderedGame::Drawn(texts, name)) << name;
    }
  }
}

}  // namespace
}  // namespace vanguard
