// The hero details screen drawn offscreen as the window draws it. Set
// VANGUARD_DETAILS_PNG to a file name prefix to keep the pictures ("<prefix>-en.png").
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/ui/text.h"
#include "progress/character_info.h"
#include "progress/user_data.h"
#include "screens/collection/ui_character_details.h"
#include "screens/play/ui_main.h"
#include "support/rendered_game.h"

namespace vanguard {
namespace {

TEST(UICharacterDetailsRenderTest, AHeroReadyToAwakenDrawsWithItsGlyphsAndNoRawKeys) {
  for (const std::string language : {"en", "ko"}) {
    SCOPED_TRACE(language);
    RenderedGame game(language);
    TestWorld& world = game.world();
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

    const std::vector<std::string> texts =
        game.DrawAndCheck(RenderedGame::PngFile("VANGUARD_DETAILS_PNG", language));
    for (const std::string& shown :
         {screen.textName->text(), std::string("20/20"), std::string("3,150"), std::string("2,000"),
          Localize("ui.details.baseattack"), Localize("ui.details.attackdelay")}) {
      EXPECT_TRUE(RenderedGame::Drawn(texts, shown)) << shown;
    }
  }
}

}  // namespace
}  // namespace vanguard
