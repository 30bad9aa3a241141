// Grades told by shape as well as by colour: wherever a screen paints a grade's colour
// (hero rows, party slots, hero details, summoned cards, treasures), a mark of as many
// diamonds as the grade stands beside it, drawn in that colour, and it follows the hero or
// treasure the cell shows now.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "app/game_scene.h"
#include "battle/game_scene_fixture.h"
#include "definitions/character_data.h"
#include "definitions/character_drop_data.h"
#include "definitions/treasure_data.h"
#include "engine/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"
#include "presentation/sprite_master.h"
#include "progress/character_info.h"
#include "progress/user_data.h"
#include "screens/collection/ui_character_details.h"
#include "screens/collection/ui_character_gacha.h"
#include "screens/collection/ui_character_gacha_cell.h"
#include "screens/collection/ui_character_gacha_result.h"
#include "screens/collection/ui_character_gacha_result_cell.h"
#include "screens/collection/ui_character_info.h"
#include "screens/collection/ui_character_info_cell.h"
#include "screens/collection/ui_character_party_slot.h"
#include "screens/collection/ui_treasure.h"
#include "screens/collection/ui_treasure_cell.h"
#include "screens/common/grade_mark.h"
#include "screens/play/ui_main.h"

namespace vanguard {
namespace {

// Searching on from at + 1 lands inside the three UTF-8 bytes of the diamond just found, but no
// match can begin there, so none is counted twice: "◆◆" matches at 0 and 3 and gives 2.
int Diamonds(std::string_view text) {
  int count = 0;
  for (size_t at = text.find("◆"); at != std::string_view::npos; at = text.find("◆", at + 1)) {
    ++count;
  }
  return count;
}

// The mark is shown and reads `grade` by its count and by its colour.
::testing::AssertionResult Marks(const GradeMark* mark, int32_t grade) {
  // Looks at the whole hierarchy: a mark that is itself active under a hidden parent is not on
  // screen.
  if (mark == nullptr || !mark->gameObject().activeInHierarchy()) {
    return ::testing::AssertionFailure() << "no mark shown";
  }
  const std::string& text = mark->text->text();
  // The count alone would accept "◆◆◆ x" for grade 3; the size, 9 bytes for three diamonds, rules
  // out any other character.
  if (Diamonds(text) != grade || text.size() != grade * std::string_view("◆").size()) {
    return ::testing::AssertionFailure() << "\"" << text << "\" for grade " << grade;
  }
  if (mark->text->color() != SpriteMaster::instance->GetGradeColor(grade)) {
    return ::testing::AssertionFailure() << "not in the colour of grade " << grade;
  }
  return ::testing::AssertionSuccess();
}

// Opens screens by tapping their real buttons through the event system. StartMain has to come
// first, because hub() reads UIMain::instance.
class GradeMarksTest : public GameSceneTest {
 protected:
  void StartMain() { StartWithMainScreen(); }
  GameObject& hub() { return UIMain::instance->gameObject(); }
  // The overloads chain from path to object to button. A missing path, object or button comes out
  // as false, so ASSERT_TRUE(Tap(...)) fails the test instead of following a null pointer.
  bool Tap(Button* button) { return button != nullptr && EventSystem::Current().Click(*button); }
  bool Tap(GameObject* object) { return object != nullptr && Tap(object->GetComponent<Button>()); }
  bool Tap(std::string_view path) { return Tap(hub().Find(path)); }
  // The first hero of `grade` in the definitions' order.
  CharacterInfo& HeroOfGrade(int32_t grade) {
    for (CharacterInfo* info : user().Characters()) {
      if (user().CharacterDataDict().at(info->id)->grade == grade) return *info;
    }
    // ADD_FAILURE marks the test failed but does not leave the function, and a reference must be
    // returned, so the first hero stands in. The list must therefore not be empty.
    ADD_FAILURE() << "no hero of grade " << grade;
    return *user().Characters().front();
  }
  void ExpectHeroRowsMarked(UICharacterInfo& heroes) {
    int shown = 0;
    for (UICharacterInfoCell* cell : heroes.cells) {
      // Inactive cells show no hero, so they are passed over; the count of shown rows keeps a list
      // with no active cell from passing.
      if (!cell->gameObject().activeSelf()) continue;
      ++shown;
      EXPECT_TRUE(Marks(cell->gradeMark, cell->data->grade)) << "row of hero " << cell->id;
    }
    EXPECT_GT(shown, 0);
  }
};

TEST_F(GradeMarksTest, HeroRowsPartySlotsAndDetailsMarkTheGradeOfTheHeroTheyShowNow) {
  StartMain();
  ASSERT_TRUE(Tap("ButtonCharacterInfo"));
  // The argument false leaves out inactive objects, so finding the component also shows that the
  // tap opened the screen.
  auto* heroes = hub().GetComponentInChildren<UICharacterInfo>(false);
  ASSERT_NE(heroes, nullptr);
  ExpectHeroRowsMarked(*heroes);

  // A legendary hero joins: the list is sorted anew, and every row shows another hero than
  // before, each with its own mark; the slot it takes is marked, the empty ones are not.
  CharacterInfo& legend = HeroOfGrade(4);
  user().AddCharacter(legend, 1);
  EventSystem::Current().PressBackKey();
  ASSERT_FALSE(heroes->gameObject().activeInHierarchy());
  ASSERT_TRUE(Tap("ButtonCharacterInfo"));
  // The row is looked up by hero id, because sorting decides which cell shows the legendary hero.
  UICharacterInfoCell* legendRow = nullptr;
  for (UICharacterInfoCell* cell : heroes->cells) {
    if (cell->gameObject().activeSelf() && cell->id == legend.id) legendRow = cell;
  }
  ASSERT_NE(legendRow, nullptr);
  ASSERT_TRUE(Tap(legendRow->buttonJoin));
  // Checked again after joining, since a change of party may also change what the rows show.
  ExpectHeroRowsMarked(*heroes);
  int filled = 0;
  for (UICharacterPartySlot* slot : heroes->partySlots) {
    if (!slot->gameObject().activeSelf()) continue;
    // An empty slot must hide its mark, or the grade of a hero who is no longer there could stay
    // on screen.
    if (slot->data == nullptr) {
      EXPECT_FALSE(slot->gradeMark->gameObject().activeSelf()) << "an empty slot";
      continue;
    }
    ++filled;
    EXPECT_TRUE(Marks(slot->gradeMark, slot->data->grade)) << "slot of hero " << slot->data->id;
  }
  // The exact count matters: a slot that wrongly lost its data would otherwise pass as an empty
  // one.
  EXPECT_EQ(filled, 4);

  // The details of the legendary hero, then of a common one: the mark follows.
  ASSERT_TRUE(Tap(legendRow->buttonInfo));
  ASSERT_TRUE(heroes->details->gameObject().activeInHierarchy());
  EXPECT_TRUE(Marks(heroes->details->gradeMark, 4));
  // Back must close the details alone, since the rows of the list beneath are tapped next.
  EventSystem::Current().PressBackKey();
  ASSERT_FALSE(heroes->details->gameObject().activeInHierarchy());
  for (UICharacterInfoCell* cell : heroes->cells) {
    if (cell->gameObject().activeSelf() && cell->data->grade == 1) {
      ASSERT_TRUE(Tap(cell->buttonInfo));
      break;
    }
  }
  // If no common hero was found above, nothing reopened the details; the mark is then not active
  // in the hierarchy and this fails too.
  EXPECT_TRUE(Marks(heroes->details->gradeMark, 1));
}

TEST_F(GradeMarksTest, SummonedCardsAndTreasuresMarkTheirGrades) {
  StartMain();
  ASSERT_TRUE(Tap("ButtonShop"));
  ASSERT_TRUE(Tap("UIShop/TabCharacter"));
  auto* summons = hub().GetComponentInChildren<UICharacterGacha>(false);
  ASSERT_NE(summons, nullptr);
  UICharacterGachaCell* offer = nullptr;
  for (UICharacterGachaCell* cell : summons->cells) {
    // Takes the offer with the highest grade_4 among those that give more than one card; on a tie
    // the earlier cell stays.
    if (cell->data->count > 1 && (offer == nullptr || cell->data->grade_4 > offer->data->grade_4)) {
      offer = cell;
    }
  }
  ASSERT_NE(offer, nullptr);
  // Adds the offer's full price in its own currency, so the purchase does not depend on what a new
  // save holds.
  user().AddCost(offer->data->costType, offer->data->price);
  ASSERT_TRUE(Tap(offer->gameObject().Find("ButtonGacha")));
  UICharacterGachaResult& result = *summons->resultView;
  // The open-all button is not there at once after the purchase, so frames are run until it shows.
  ASSERT_TRUE(RunUntil([&] { return result.objectAllOpenButton->activeInHierarchy(); }));
  ASSERT_TRUE(Tap(result.objectAllOpenButton));
  // Gives the opened cards time to show before their marks are read.
  Seconds(0.5f);
  int cards = 0;
  for (UICharacterGachaResultCell* cell : result.cells) {
    if (!cell->gameObject().activeSelf()) continue;
    ++cards;
    EXPECT_TRUE(Marks(cell->gradeMark, cell->data->grade)) << "card " << cards;
  }
  // Must match exactly: for an offer of 10, a card left hidden gives 9 and a spare cell left
  // active gives 11.
  EXPECT_EQ(cards, offer->data->count);
  // The result view is closed by its own button and the summons by Back; the treasure button on
  // the main screen is tapped only after that.
  ASSERT_TRUE(Tap(result.closeButton));
  EventSystem::Current().PressBackKey();
  ASSERT_FALSE(summons->gameObject().activeInHierarchy());

  ASSERT_TRUE(Tap("ButtonTreasure"));
  auto* treasures = hub().GetComponentInChildren<UITreasure>(false);
  ASSERT_NE(treasures, nullptr);
  int shown = 0;
  for (UITreasureCell* cell : treasures->cells) {
    if (!cell->gameObject().activeSelf()) continue;
    ++shown;
    EXPECT_TRUE(Marks(cell->gradeMark, cell->data->grade)) << cell->data->assetName;
  }
  EXPECT_GT(shown, 0);
  // The screen's own mark belongs to the selected treasure, so it is checked only when there is a
  // selection.
  if (treasures->selectedData != nullptr) {
    EXPECT_TRUE(Marks(treasures->gradeMark, treasures->selectedData->grade));
  }
}

}  // namespace
}  // namespace vanguard
