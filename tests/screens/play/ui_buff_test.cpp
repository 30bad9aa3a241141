/*
 * Checks the popup that shows stat bonuses as a grid of stat rows and scope columns. The first
 * fixture places a PassiveMaster and the popup on a bare canvas, so a test can add passives, open
 * the popup by its screen name and compare cell texts with CommonLogic's formatting of the same
 * totals. The second runs the whole game scene in a given language, opens the popup with the main
 * screen's button and reads captions by object path. In both, totals and language have to be set
 * before the popup is opened, because the tests expect it to show the state of that moment.
 */
#include "screens/play/ui_buff.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "battle/game_scene_fixture.h"
#include "definitions/common_logic.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"
#include "progress/passive_master.h"
#include "screens/common/escape_action.h"
#include "screens/common/screen_layout.h"
#include "screens/common/screen_names.h"
#include "screens/common/screen_openers.h"
#include "screens/play/ui_main.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

class UIBuffTest : public ::testing::Test {
 protected:
  // The member world is constructed before this body runs, so the objects are created inside a
  // live test world. The PassiveMaster has to exist before a test reads PassiveMaster::instance.
  UIBuffTest() {
    GameObject::Create("PassiveMaster").AddComponent<PassiveMaster>();
    Canvas& canvas = ScreenLayout::CreateCanvas("PlayCanvas", 10);
    popup = &UIBuff::Create(canvas.gameObject());
  }

  // The popup keeps its texts row by row in one flat list. With twelve columns, row 3 and column 6
  // is index 3 * 12 + 6 = 42.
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
  // The expected numbers follow 7 + 12 * row + column: (3, 6) gives 7 + 36 + 6 = 49 and (5, 11)
  // gives 78. The odd spellings are part of the object names and have to match letter for letter.
  const Case cases[] = {
      {0, 0, 7, "textAllAttackPower"},      {3, 6, 49, "textTheifCriticalDamage"},
      {5, 10, 77, "textGrade3Regist"},      {5, 11, 78, "textGrade4Regist"},
      {1, 1, 20, "textFighterAttackSpeed"}, {4, 7, 62, "textLancerMoveSpeed"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int32_t>(UIBuff::CellType(c.row, c.column)), c.type);
    EXPECT_EQ(UIBuff::CellName(c.row, c.column), c.name);
    // The two checks above ask static functions. This one looks at the built object, so a grid
    // filled in another order than CellName assumes fails here.
    EXPECT_EQ(Cell(c.row, c.column).gameObject().name(), c.name);
  }
}

TEST_F(UIBuffTest, ShowsEveryTotalAsItWasWhenOpened) {
  PassiveMaster& passives = *PassiveMaster::instance;
  passives.AddPassive("a", PassiveType::AttackRate_Total, 12.5f);
  passives.AddPassive("b", static_cast<PassiveType>(49), 30.0f);
  passives.AddPassive("c", static_cast<PassiveType>(78), 4.0f);

  // Opened by name, as other screens do it, so the popup has to be registered although it is not
  // on show yet.
  ASSERT_TRUE(ScreenOpeners::Open(ScreenNames::buffScreen));
  ASSERT_TRUE(popup->gameObject().activeSelf());
  for (int32_t row = 0; row < UIBuff::rowCount; ++row) {
    for (int32_t column = 0; column < UIBuff::columnCount; ++column) {
      const PassiveType type = UIBuff::CellType(row, column);
      EXPECT_EQ(Cell(row, column).text(),
                CommonLogic::GetBuffString(type, passives.GetBuffValue(type)));
    }
  }
  // The loop takes its expected value from the same totals, so a passive that was lost would still
  // match there. The literal 12.5 rules that out, and the next line shows that a cell without a
  // passive reads differently.
  EXPECT_EQ(Cell(0, 0).text(), CommonLogic::GetBuffString(PassiveType::AttackRate_Total, 12.5f));
  EXPECT_NE(Cell(0, 0).text(), Cell(0, 1).text());

  // The text is a snapshot: the open popup keeps showing 30 after 20 more is added, and the second
  // opening below reads 30 + 20 = 50.
  const std::string before = Cell(3, 6).text();
  passives.AddPassive("d", static_cast<PassiveType>(49), 20.0f);
  EXPECT_EQ(Cell(3, 6).text(), before);

  // Opening adds exactly one escape action. The back key has to hide the popup and take that
  // action away as well, or a later press would be spent on a closed popup.
  EXPECT_TRUE(EscapeAction::Instance().escapeActionList.size() == 1);
  EventSystem::Current().PressBackKey();
  EXPECT_FALSE(popup->gameObject().activeSelf());
  EXPECT_TRUE(EscapeAction::Instance().escapeActionList.empty());

  ASSERT_TRUE(ScreenOpeners::Open(ScreenNames::buffScreen));
  EXPECT_EQ(Cell(3, 6).text(), CommonLogic::GetBuffString(static_cast<PassiveType>(49), 50.0f));
  ASSERT_TRUE(
      EventSystem::Current().Click(*popup->gameObject().Find("Box/Close")->GetComponent<Button>()));
  EXPECT_FALSE(popup->gameObject().activeSelf());
}

// The popup as the player opens it from the main screen, in both languages.
class UIBuffOnMainScreenTest : public GameSceneTest,
                               public ::testing::WithParamInterface<const char*> {};

TEST_P(UIBuffOnMainScreenTest, CaptionsComeFromTheLanguagesTablesNeverTheEnumeratorNames) {
  // Set before the scene starts, so that the screens are built with this language.
  Localization::Instance().SetLanguage(GetParam());
  StartGame();
  ASSERT_NE(UIMain::instance, nullptr);
  GameObject& main = UIMain::instance->gameObject();
  ASSERT_TRUE(EventSystem::Current().Click(*main.Find("ButtonBuff")->GetComponent<Button>()));
  UIBuff& popup = *UIMain::instance->buffSummary;
  ASSERT_TRUE(popup.gameObject().activeInHierarchy());
  GameObject& box = *popup.gameObject().Find("Box");
  // A missing object gives a text that names its path, so the failed comparison says which caption
  // is absent.
  const auto text = [&box](const std::string& path) {
    const GameObject* object = box.Find(path);
    return object != nullptr ? object->GetComponent<Text>()->text() : "(missing " + path + ")";
  };
  EXPECT_EQ(text("Title"), Localize("ui.buff.title"));

  // Names and keys are parallel lists in the popup's row order, since the index also goes to
  // CellName as the row.
  const std::string statNames[] = {"AttackPower",    "AttackSpeed", "CriticalChance",
                                   "CriticalDamage", "MoveSpeed",   "Regist"};
  const std::string statKeys[] = {"ui.buff.attackpower",    "ui.buff.attackspeed",
                                  "ui.buff.criticalchance", "ui.buff.criticaldamage",
                                  "ui.buff.movespeed",      "ui.buff.regist"};
  struct Scope {
    std::string name;
    std::string caption;
  };
  // The order is that of the popup's columns, for example Theif at index 6. The captions are
  // looked up here, after the language was set.
  const std::vector<Scope> scopes = {
      {"All", Localize("ui.buff.all")},
      {"Fighter", CommonLogic::GetClassString(ClassType::Fighter)},
      {"Knight", CommonLogic::GetClassString(ClassType::Knight)},
      {"Witch", CommonLogic::GetClassString(ClassType::Witch)},
      {"Archer", CommonLogic::GetClassString(ClassType::Archer)},
      {"Priest", CommonLogic::GetClassString(ClassType::Priest)},
      {"Theif", CommonLogic::GetClassString(ClassType::Theif)},
      {"Lancer", CommonLogic::GetClassString(ClassType::Lancer)},
      {"Grade1", CommonLogic::GetGradeString(1)},
      {"Grade2", CommonLogic::GetGradeString(2)},
      {"Grade3", CommonLogic::GetGradeString(3)},
      {"Grade4", CommonLogic::GetGradeString(4)},
  };
  std::set<std::string> shown;
  // Wrapped after the sixth scope.
  for (const std::string band : {"BandAll", "BandTheif"}) {
    SCOPED_TRACE(band);
    // BandAll holds columns 0 to 5, All to Priest, and BandTheif holds columns 6 to 11, Theif to
    // Grade4.
    const size_t first = band == "BandAll" ? 0 : 6;
    const size_t end = first + 6;
    for (size_t column = first; column < end; ++column) {
      EXPECT_EQ(text(band + "/Caption" + scopes[column].name), scopes[column].caption);
      shown.insert(scopes[column].caption);
    }
    for (size_t row = 0; row < 6; ++row) {
      // Both bands repeat the six stat captions, so each band can be read alone. The set merges
      // the duplicates.
      EXPECT_EQ(text(band + "/Caption" + statNames[row]), Localize(statKeys[row]));
      shown.insert(Localize(statKeys[row]));
      // Every cell of the row sits in the band that has its column's caption.
      for (size_t column = first; column < end; ++column) {
        EXPECT_NE(
            box.Find(band + "/" +
                     UIBuff::CellName(static_cast<int32_t>(row), static_cast<int32_t>(column))),
            nullptr);
      }
    }
  }
  // The label-name parts are not for the player; the class names happen to read the same
  // in English, all but the misspelt one.
  for (const std::string& name : statNames) EXPECT_FALSE(shown.contains(name)) << name;
  EXPECT_FALSE(shown.contains("Theif"));
  // The comparisons above take both sides from the same tables. These fixed words catch a table
  // that holds the wrong text.
  if (std::string(GetParam()) == "ko") {
    EXPECT_EQ(text("Title"), "보너스 현황");
    EXPECT_EQ(text("BandTheif/CaptionTheif"), "도적");
  } else {
    EXPECT_EQ(text("BandTheif/CaptionTheif"), "Thief");
    EXPECT_EQ(text("BandAll/CaptionCriticalDamage"), "Critical damage");
  }

  EventSystem::Current().PressBackKey();
  EXPECT_FALSE(popup.gameObject().activeSelf());
}

// Each value becomes GetParam() in a run of its own, so a failure in one language does not hide
// the other.
INSTANTIATE_TEST_SUITE_P(BothLanguages, UIBuffOnMainScreenTest, ::testing::Values("en", "ko"));

}  // namespace
}  // namespace vanguard
