// The hero list drawn offscreen as the window draws it. Set VANGUARD_HEROES_PNG to a file
// name prefix to keep the pictures ("<prefix>-en.png", "<prefix>-ko.png").
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "battle/stage_master.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "progress/character_info.h"
#include "progress/user_data.h"
#include "screens/collection/ui_character_info.h"
#include "screens/common/screen_names.h"
#include "screens/common/screen_openers.h"
#include "screens/play/ui_main.h"
#include "support/rendered_game.h"

namespace vanguard {
namespace {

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
    RenderedGame game(language);
    TestWorld& world = game.world();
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
    ASSERT_TRUE(ScreenOpeners::Open(ScreenNames::characterInfoScreen));
    world.Step(10);

    const std::vector<std::string> texts =
        game.DrawAndCheck(RenderedGame::PngFile("VANGUARD_HEROES_PNG", language));
    const std::string title = Localize("ui.characterinfo.title");
    EXPECT_TRUE(RenderedGame::Drawn(texts, title)) << title;
  }
}

}  // namespace
}  // namespace vanguard
