#include "screens/play/ui_buff.h"

#include <gtest/gtest.h>

#include "definitions/common_logic.h"
#include "engine/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "progress/passive_master.h"
#include "screens/play/escape_action.h"
#include "screens/play/screen_layout.h"
#include "screens/play/screen_openers.h"
#include "screens/play/ui_main.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

class UIBuffTest : public ::testing::Test {
 protected:
  UIBuffTest() {
    GameObject::Create("PassiveMaster").AddComponent<PassiveMaster>();
    Canvas& canvas = ScreenLayout::CreateCanvas("PlayCanvas", 10);
    popup = &UIBuff::Create(canvas.gameObject());
  }

  const Text& Cell(int32_t row, int32_t column) const {
    return *popup->texts[static_cast<size_t>(row * UIBuff::columnCount + column)];
  }

  TestWorld world;
  UIBuff* popup = nullptr;
};

TEST_F(UIBuffTest, CellsFollowTheStatRowsAndScopeColumns) {
  struct Case {
    int32_t row;
    int32_t column;
    int32_t type;
    const char* name;
  };
  const Case cases[] = {
      {0, 0, 7, "textAllAttackPower"},      {3, 6, 49, "textTheifCriticalDamage"},
      {5, 10, 77, "textGrade3Regist"},      {5, 11, 78, "textGrade4Regist"},
      {1, 1, 20, "textFighterAttackSpeed"}, {4, 7, 62, "textLancerMoveSpeed"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int32_t>(UIBuff::CellType(c.row, c.column)), c.type);
    EXPECT_EQ(UIBuff::CellName(c.row, c.column), c.name);
    EXPECT_EQ(Cell(c.row, c.column).gameObject().name(), c.name);
  }
}

TEST_F(UIBuffTest, ShowsEveryTotalAsItWasWhenOpened) {
  PassiveMaster& passives = *PassiveMaster::instance;
  passives.AddPassive("a", PassiveType::AttackRate_Total, 12.5f);
  passives.AddPassive("b", static_cast<PassiveType>(49), 30.0f);
  passives.AddPassive("c", static_cast<PassiveType>(78), 4.0f);

  ASSERT_TRUE(ScreenOpeners::Open(UIMain::buffScreen));
  ASSERT_TRUE(popup->gameObject().activeSelf());
  for (int32_t row = 0; row < UIBuff::rowCount; ++row) {
    for (int32_t column = 0; column < UIBuff::columnCount; ++column) {
      const PassiveType type = UIBuff::CellType(row, column);
      EXPECT_EQ(Cell(row, column).text(),
                CommonLogic::GetBuffString(type, passives.GetBuffValue(type)));
    }
  }
  EXPECT_EQ(Cell(0, 0).text(), CommonLogic::GetBuffString(PassiveType::AttackRate_Total, 12.5f));
  EXPECT_NE(Cell(0, 0).text(), Cell(0, 1).text());

  const std::string before = Cell(3, 6).text();
  passives.AddPassive("d", static_cast<PassiveType>(49), 20.0f);
  EXPECT_EQ(Cell(3, 6).text(), before);

  EXPECT_TRUE(EscapeAction::Instance().escapeActionList.size() == 1);
  EscapeAction::Instance().OnBackKey();
  EXPECT_FALSE(popup->gameObject().activeSelf());
  EXPECT_TRUE(EscapeAction::Instance().escapeActionList.empty());

  popup->Show();
  EXPECT_EQ(Cell(3, 6).text(), CommonLogic::GetBuffString(static_cast<PassiveType>(49), 50.0f));
  popup->OnClickClose();
  EXPECT_FALSE(popup->gameObject().activeSelf());
}

}  // namespace
}  // namespace vanguard
