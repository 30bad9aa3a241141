/*
 * Drives the hero collection screen through a running game scene and checks rows, party slots,
 * toasts, stored values and the battle party together. Each test sets up hero records through
 * user(), opens the screen by name, taps buttons through the event system and reads the result
 * back from widgets. The screen, the stage and the save store each hold a view of the same party,
 * so a join or take-out is checked in several of them. Ownership gained while the list is open
 * reaches its rows only after Refresh or a reopening, which is why the tests order those steps
 * with care.
 */
#include "screens/collection/ui_character_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "battle/character.h"
#include "battle/character_idle_state.h"
#include "battle/game_scene_fixture.h"
#include "definitions/character_data.h"
#include "definitions/enums.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "progress/character_info.h"
#include "progress/save_keys.h"
#include "screens/collection/ui_character_details.h"
#include "screens/collection/ui_character_info_cell.h"
#include "screens/collection/ui_character_party_slot.h"
#include "screens/common/screen_names.h"
#include "screens/common/screen_openers.h"
#include "screens/common/ui_toast_message.h"
#include "screens/play/ui_main.h"

namespace vanguard {
namespace {

// The starters (party slots 1 to 3 of a fresh save): 51001 and 41002 are grade 1, 33002 is
// the grade-3 witch Ilsa (attack 190 + 4.4 a level, 1.2 seconds between attacks).
constexpr int32_t priest = 51001;
constexpr int32_t archer = 41002;
constexpr int32_t witch = 33002;
// Not owned on a fresh save: grade-4 heroes, the lowest ids first, and a grade-2 fighter.
constexpr int32_t gradeFourFighter = 14001;
constexpr int32_t gradeFourKnight = 24001;
constexpr int32_t gradeFourWitch = 34001;
constexpr int32_t gradeTwoFighter = 12001;

// SetUp must start the game before it creates the screen, because the screen is attached to the
// main UI's game object, which is reached through UIMain::Instance(). The helpers read live
// objects and cache nothing, so they can be called again after each tap.
class UICharacterInfoTest : public GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    StartGame();
    screen = &UICharacterInfo::Create(UIMain::Instance()->gameObject());
  }

  // Searches the user's list by id and returns the live record, so a test can edit it in place. A
  // missing id records a failure and falls back to the first hero, which keeps the reference valid
  // as long as the list is not empty.
  CharacterInfo& Info(int32_t id) {
    for (CharacterInfo* info : user().Characters()) {
      if (info->id == id) return *info;
    }
    ADD_FAILURE() << "no hero " << id;
    return *user().Characters().front();
  }

  // The assertion ends only this helper when opening fails; the calling test runs on with its next
  // line.
  void Open() { ASSERT_TRUE(ScreenOpeners::Open(ScreenNames::characterInfoScreen)); }

  // Finds a row by hero instead of position, since the sort can move a hero to another index. As
  // with Info, an unknown id fails the test but still yields a usable reference, provided there is
  // a row at all.
  UICharacterInfoCell& Cell(int32_t id) {
    for (UICharacterInfoCell* cell : screen->cells) {
      if (cell->id == id) return *cell;
    }
    ADD_FAILURE() << "no row of " << id;
    return *screen->cells.front();
  }
  // The index is not checked, so count must not exceed the number of rows.
  std::vector<int32_t> RowIds(size_t count) {
    std::vector<int32_t> ids;
    for (size_t i = 0; i < count; ++i) ids.push_back(screen->cells[i]->id);
    return ids;
  }

  // Reads the heroes standing on the stage, in their order there, so it shows what the battle uses
  // and not what the screen displays.
  std::vector<int32_t> Party() {
    std::vector<int32_t> ids;
    for (const Character* hero : stage().characters) ids.push_back(hero->info->id);
    return ids;
  }
  // Reads ten stored party positions although the screen has five slots, so values left behind
  // further down would show up. A position without a hero reads as 0.
  std::vector<int32_t> SavedParty() {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < 10; ++i) ids.push_back(test().store().GetInt(SaveKeys::PartyMember(i)));
    return ids;
  }
  // The hero each slot shows, 0 for a free one.
  std::vector<int32_t> SlotIds() {
    // Checks each slot's widgets against its info pointer while collecting the ids. Every call
    // therefore also proves that the take-out mark and the model appear with a hero and the empty
    // picture without one.
    std::vector<int32_t> ids;
    for (const UICharacterPartySlot* slot : screen->partySlots) {
      EXPECT_TRUE(slot->gameObject().activeSelf());
      const bool shown = slot->info != nullptr;
      EXPECT_EQ(slot->imageUnequip->gameObject().activeSelf(), shown);
      EXPECT_EQ(slot->imageEmpty->gameObject().activeSelf(), !shown);
      EXPECT_FALSE(slot->imageAdd->gameObject().activeSelf());
      EXPECT_EQ(slot->model != nullptr, shown);
      ids.push_back(shown ? slot->info->id : 0);
    }
    return ids;
  }

  // Looks at the button's own flag and ignores its parents, so the answer is the same whether or
  // not the screen around it is open.
  static bool Shown(const Button* button) { return button->gameObject().activeSelf(); }
  // True means that the button took the tap, not that the action went through: a refused join or
  // an unpaid level-up still returns true.
  static bool Click(Button* button) { return EventSystem::Current().Click(*button); }
  // The text stays after a toast has been shown, so a test that expects no new toast has to clear
  // it first.
  std::string LastToast() { return UIToastMessage::instance->textNormal->text(); }

  UICharacterInfo* screen = nullptr;
};

TEST_F(UICharacterInfoTest, AFreshGameListsTheStartersFirstAndEveryOtherHeroWithoutButtons) {
  Open();
  // The rows are compared with the user's own list by index below, so the sort is expected in that
  // list too and not just on the screen.
  const auto& characters = user().Characters();
  ASSERT_EQ(screen->cells.size(), characters.size());
  ASSERT_EQ(screen->cells.size(), user().CharacterDataDict().size());
  // Owned first, then the higher grade, then the lower id.
  EXPECT_EQ(RowIds(5),
            (std::vector<int32_t>{witch, archer, priest, gradeFourFighter, gradeFourKnight}));
  for (size_t i = 0; i < screen->cells.size(); ++i) {
    const UICharacterInfoCell& cell = *screen->cells[i];
    SCOPED_TRACE(cell.id);
    EXPECT_EQ(cell.id, characters[i]->id);
    EXPECT_EQ(cell.info, characters[i]);
    EXPECT_EQ(cell.sorting, static_cast<int32_t>(i));
    EXPECT_EQ(cell.gameObject().GetSiblingIndex(), static_cast<int>(i));
    // The three starters are the only owned heroes and sort to the top, so the index alone tells
    // ownership here.
    const bool owned = i < 3;
    EXPECT_EQ(cell.textLevel->text(), "Lv.1");
    EXPECT_EQ(Shown(cell.buttonLevelUp), owned);
    EXPECT_EQ(Shown(cell.buttonOutGame), owned);  // the starters are all in the party
    EXPECT_FALSE(Shown(cell.buttonJoin));
    EXPECT_EQ(cell.objectAwaken->gameObject().activeSelf(), owned);
    EXPECT_EQ(cell.textNoCount->gameObject().activeSelf(), !owned);
    EXPECT_TRUE(Shown(cell.buttonInfo));
    // Asserted, because the next line dereferences the model.
    ASSERT_NE(cell.model, nullptr);
    EXPECT_EQ(cell.model->parent(), cell.parent);
  }
  EXPECT_EQ(screen->cells[3]->textNoCount->text(), "Not owned");

  const UICharacterInfoCell& ilsa = *screen->cells[0];
  EXPECT_EQ(ilsa.textName->text(), "Ilsa Tidecaller");
  EXPECT_EQ(ilsa.textGrade->text(), "Epic");
  EXPECT_EQ(ilsa.textPassiveSkill->text(), "Witch");
  EXPECT_EQ(ilsa.textAttackPower->text(), "190");
  // 100 / 1.2 is 83.33, and the label shows it without decimals.
  EXPECT_EQ(ilsa.textAttackSpeed->text(), "83");  // 100 / 1.2
  EXPECT_EQ(ilsa.textLevelCost->text(), "10");
  EXPECT_EQ(ilsa.textAwakenLevel->text(), "0");
  // One copy is held, and a grade-3 hero needs two for its first step.
  EXPECT_EQ(ilsa.textAwakenCount->text(), "1/2");
  EXPECT_EQ(ilsa.imageFace->sprite(), "hero_ilsa");
  // The grade list starts at grade 1, so grade 3 sits at index 2. The class list below is indexed
  // by the enum value itself.
  EXPECT_EQ(ilsa.imageGrade->sprite(), ilsa.spriteListGrade.at(2));
  EXPECT_EQ(ilsa.imageClass->sprite(),
            ilsa.spriteListClass.at(static_cast<size_t>(ClassType::Witch)));
  // The figure is a real battle character bound to the same record, so it is checked for the idle
  // state to show that it does not start fighting inside the list.
  const auto* figure = ilsa.model->GetComponent<Character>();
  ASSERT_NE(figure, nullptr);
  EXPECT_EQ(figure->info, ilsa.info);
  EXPECT_TRUE(figure->IsCurrentState<CharacterIdleState>());
  EXPECT_EQ(ilsa.model->layer(), ilsa.parent->layer());

  // Every refresh rebuilds a row's model; the one it replaces goes.
  GameObject* before = ilsa.model;
  screen->Refresh();
  // A step runs before the children are counted, so a replaced model whose removal waits for the
  // frame to end is not counted with the new one.
  test().Step(1);
  EXPECT_NE(ilsa.model, before);
  EXPECT_EQ(ilsa.parent->childCount(), 1u);
}

// Where nothing is drawn (a headless run) the rows are the same but carry no figure.
TEST_F(UICharacterInfoTest, UnpresentedRowsCarryNoFigure) {
  // Has to come before Open, because the rows build their models when the screen opens.
  test().world().SetPresented(false);
  Open();
  ASSERT_EQ(screen->cells.size(), user().Characters().size());
  EXPECT_EQ(RowIds(3), (std::vector<int32_t>{witch, archer, priest}));
  for (const UICharacterInfoCell* cell : screen->cells) {
    // Both the pointer and the child count are checked, so a figure created but not recorded in
    // the cell would be noticed as well.
    EXPECT_EQ(cell->model, nullptr) << cell->id;
    EXPECT_EQ(cell->parent->childCount(), 0u) << cell->id;
  }
  EXPECT_EQ(screen->cells[0]->textName->text(), "Ilsa Tidecaller");
}

TEST_F(UICharacterInfoTest, AHeroSummonedIntoOwnershipMovesUpAmongTheOwnedByGrade) {
  Open();
  user().AddCharacter(Info(gradeFourKnight), 1);
  // Nothing moves until the list is refreshed.
  EXPECT_EQ(RowIds(3), (std::vector<int32_t>{witch, archer, priest}));
  screen->Refresh();
  // Grade decides before id among the owned: the grade-4 knight passes the grade-3 witch, and the
  // two grade-1 starters stay last.
  EXPECT_EQ(RowIds(4), (std::vector<int32_t>{gradeFourKnight, witch, archer, priest}));
  UICharacterInfoCell& knight = *screen->cells[0];
  EXPECT_TRUE(Shown(knight.buttonJoin));
  EXPECT_TRUE(Shown(knight.buttonLevelUp));
  EXPECT_FALSE(Shown(knight.buttonOutGame));
  EXPECT_FALSE(knight.textNoCount->gameObject().activeSelf());
  // Layout follows the sibling order, so the object itself has to move and not just its entry in
  // the cells list.
  EXPECT_EQ(knight.gameObject().GetSiblingIndex(), 0);

  // Reopening sorts as well: a lower id of the same grade goes before it.
  screen->gameObject().SetActive(false);
  // Ownership changes while the screen is hidden and Refresh is not called, so the new order can
  // only come from opening.
  user().AddCharacter(Info(gradeFourFighter), 1);
  Open();
  EXPECT_EQ(RowIds(5),
            (std::vector<int32_t>{gradeFourFighter, gradeFourKnight, witch, archer, priest}));
}

TEST_F(UICharacterInfoTest, ARowShowsTheCopiesTowardsTheNextStepAndTheLimits) {
  Open();
  // Each case holds the record's three inputs followed by what the row should show for them.
  struct Case {
    int32_t count;
    int32_t awaken;
    int32_t level;
    const char* copies;
    float bar;
    bool upgrade;
    bool levelUp;
  };
  // A grade-2 hero needs 3 copies for step 1 (7 more for step 2).
  const Case cases[] = {
      {1, 0, 1, "1/3", 1.0f / 3.0f, false, true}, {3, 0, 1, "3/3", 1.0f, true, true},
      {5, 0, 99, "5/3", 1.0f, true, true},  // more than needed: the bar stops at full
      {5, 1, 1, "2/7", 2.0f / 7.0f, false, true}, {30, 6, 100, "MAX", 1.0f, false, false},
  };
  // Copies spent on earlier steps are taken off the count: with 5 copies at step 1 the first 3 are
  // gone, which leaves 2 of 7. At step 6 the row shows MAX with a full bar. Level 99 still offers
  // a level-up, level 100 does not.
  CharacterInfo& info = Info(gradeTwoFighter);
  UICharacterInfoCell& cell = *screen->cells[3];
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " copies, step " + std::to_string(c.awaken));
    info.count = c.count;
    info.awaken = c.awaken;
    info.level = c.level;
    // Draws the record straight into the fourth row, without a screen refresh. No sorting takes
    // place, so the cell reference stays on the same row through all cases.
    cell.SetCharacter(info, 3, false);
    EXPECT_EQ(cell.textAwakenCount->text(), c.copies);
    EXPECT_FLOAT_EQ(cell.objectAwaken->value(), c.bar);
    EXPECT_EQ(cell.buttonUpgrade->gameObject().activeSelf(), c.upgrade);
    EXPECT_EQ(Shown(cell.buttonLevelUp), c.levelUp);
    EXPECT_EQ(cell.textAwakenLevel->text(), std::to_string(c.awaken));
    EXPECT_EQ(cell.textLevel->text(), "Lv." + std::to_string(c.level));
    // The hero has copies but is not in the party, so joining is offered even at the limits.
    EXPECT_TRUE(Shown(cell.buttonJoin));
  }
}

TEST_F(UICharacterInfoTest, JoiningFillsThePartyToFiveAndASixthIsRefused) {
  // Granted before Open so that the opening already lists them as owned, with their join buttons.
  for (int32_t id : {gradeFourFighter, gradeFourKnight, gradeFourWitch}) {
    user().AddCharacter(Info(id), 1);
  }
  Open();
  EXPECT_EQ(SlotIds(), (std::vector<int32_t>{priest, archer, witch, 0, 0}));

  ASSERT_TRUE(Click(Cell(gradeFourFighter).buttonJoin));
  EXPECT_EQ(Party(), (std::vector<int32_t>{priest, archer, witch, gradeFourFighter}));
  EXPECT_EQ(SlotIds(), (std::vector<int32_t>{priest, archer, witch, gradeFourFighter, 0}));
  EXPECT_FALSE(Shown(Cell(gradeFourFighter).buttonJoin));
  EXPECT_TRUE(Shown(Cell(gradeFourFighter).buttonOutGame));

  ASSERT_TRUE(Click(Cell(gradeFourKnight).buttonJoin));
  const std::vector<int32_t> five{priest, archer, witch, gradeFourFighter, gradeFourKnight};
  EXPECT_EQ(Party(), five);
  EXPECT_EQ(SlotIds(), five);
  // Kept to compare with after the refused join, over all ten stored positions and not just the
  // five in use.
  const std::vector<int32_t> saved = SavedParty();
  EXPECT_EQ(std::vector<int32_t>(saved.begin(), saved.begin() + 5), five);

  // The row keeps its join button with a full party, so the tap is taken and the refusal has to
  // leave party, slots and save as they were.
  ASSERT_TRUE(Click(Cell(gradeFourWitch).buttonJoin));
  EXPECT_EQ(Party(), five);
  EXPECT_EQ(SlotIds(), five);
  EXPECT_EQ(SavedParty(), saved);
  EXPECT_FALSE(user().IsPartyMember(gradeFourWitch));
  EXPECT_TRUE(Shown(Cell(gradeFourWitch).buttonJoin));
  EXPECT_FALSE(Shown(Cell(gradeFourWitch).buttonOutGame));

  // A slot's hero is the battle's own figure copied, turned to face the list.
  const UICharacterPartySlot& slot = *screen->partySlots[4];
  EXPECT_EQ(slot.model->parent(), slot.parent);
  EXPECT_EQ(slot.model->transform().localScale(), UICharacterPartySlot::modelScale);
  EXPECT_EQ(slot.imageFace->sprite(), slot.data->faceSprite);
}

TEST_F(UICharacterInfoTest, AFreeSlotTappedShowsTheFirstOwnedHeroOnTheBenchOrSaysAllAreFielded) {
  // A fresh game fields all three of its heroes.
  Open();
  // Index 3 is the first free slot behind the three starters.
  UICharacterPartySlot& free = *screen->partySlots[3];
  ASSERT_TRUE(Shown(free.buttonAdd));
  ASSERT_TRUE(Click(free.buttonAdd));
  EXPECT_EQ(LastToast(), Localize("message.allheroesjoined"));

  // Two grade-1 heroes owned on the bench: they sort after the fielded starters.
  constexpr int32_t benchFirst = 61002;
  // Both ids are higher than the priest's 51001, the last starter in the list, so within grade 1
  // they come after it.
  constexpr int32_t benchSecond = 71002;
  user().AddCharacter(Info(benchFirst), 1);
  user().AddCharacter(Info(benchSecond), 1);
  // Closes the screen so that the next Open sorts the new heroes in.
  EventSystem::Current().PressBackKey();
  Open();
  EXPECT_EQ(RowIds(5), (std::vector<int32_t>{witch, archer, priest, benchFirst, benchSecond}));
  // Gives the top edge in canvas coordinates, so a row deep inside the scrolled content can be
  // compared directly with the view around it.
  const auto topOf = [](const GameObject& object) {
    return RectInCanvas(*object.rectTransform()).max.y;
  };
  const float viewTop = topOf(screen->scrollView->gameObject());
  // The player had scrolled far down the list.
  EventSystem& input = EventSystem::Current();
  const Vector2 list = RectInCanvas(*screen->scrollView->gameObject().rectTransform()).center();
  for (int i = 0; i < 40; ++i) input.Scroll(list, {0.0f, -1.0f});
  // Makes sure the row is well above the visible part. Without this the position check after the
  // tap could pass with no scrolling done by the slot.
  ASSERT_GT(topOf(Cell(benchFirst).gameObject()), viewTop + 1000.0f);

  // The message from the first half of the test is still in the label; clearing it lets the check
  // below notice a new toast.
  UIToastMessage::instance->textNormal->SetText("");
  ASSERT_TRUE(Click(free.buttonAdd));
  EXPECT_NEAR(topOf(Cell(benchFirst).gameObject()), viewTop, 0.5f);
  EXPECT_EQ(LastToast(), "");

  // Joined, the next one on the bench is the one shown.
  ASSERT_TRUE(Click(Cell(benchFirst).buttonJoin));
  // The hero who just joined took index 3, so index 4 is the slot left free.
  UICharacterPartySlot& last = *screen->partySlots[4];
  ASSERT_TRUE(Click(last.buttonAdd));
  EXPECT_NEAR(topOf(Cell(benchSecond).gameObject()), viewTop, 0.5f);

  // A full party has no free slot to tap, and a hero's slot answers nothing but take-out.
  ASSERT_TRUE(Click(Cell(benchSecond).buttonJoin));
  for (const UICharacterPartySlot* slot : screen->partySlots) EXPECT_FALSE(Shown(slot->buttonAdd));
  EXPECT_EQ(Party().size(), 5u);
}

TEST_F(UICharacterInfoTest, TakingHeroesOutClosesTheGapButNeverEmptiesTheParty) {
  Open();
  // The slot's take-out button, in the middle of three.
  ASSERT_TRUE(Click(screen->partySlots[1]->imageUnequip->gameObject().GetComponent<Button>()));
  // With the archer gone from the middle, the witch moves from the third place to the second.
  EXPECT_EQ(Party(), (std::vector<int32_t>{priest, witch}));
  EXPECT_EQ(SlotIds(), (std::vector<int32_t>{priest, witch, 0, 0, 0}));
  // The stored positions close up too, and the place behind the last hero is written back to 0, so
  // a reload would not bring the witch in twice.
  EXPECT_EQ(SavedParty(), (std::vector<int32_t>{priest, witch, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(Shown(Cell(archer).buttonJoin));
  EXPECT_FALSE(Shown(Cell(archer).buttonOutGame));

  // Takes the second hero out by the row's button, the other way to the same result.
  ASSERT_TRUE(Click(Cell(witch).buttonOutGame));
  EXPECT_EQ(Party(), (std::vector<int32_t>{priest}));
  EXPECT_EQ(SlotIds(), (std::vector<int32_t>{priest, 0, 0, 0, 0}));

  // The last hero stays, from the row and from the slot alike.
  ASSERT_TRUE(Click(Cell(priest).buttonOutGame));
  // Both taps are taken by their buttons; only the unchanged party below shows that they were
  // refused.
  ASSERT_TRUE(Click(screen->partySlots[0]->imageUnequip->gameObject().GetComponent<Button>()));
  EXPECT_EQ(Party(), (std::vector<int32_t>{priest}));
  EXPECT_EQ(SlotIds(), (std::vector<int32_t>{priest, 0, 0, 0, 0}));
  EXPECT_EQ(SavedParty(), (std::vector<int32_t>{priest, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(Shown(Cell(priest).buttonOutGame));
  EXPECT_FALSE(Shown(Cell(priest).buttonJoin));
}

TEST_F(UICharacterInfoTest, ALevelUpPaysItsGoldPriceAndShowsTheNewLevelAtOnce) {
  Open();
  UICharacterInfoCell& ilsa = Cell(witch);
  CharacterInfo& info = Info(witch);
  // The argument is the level being left, so this is the price from 1 to 2. Giving exactly that
  // much gold shows that an equal balance is enough and that nothing is left over.
  const int32_t price = CharacterData::GetLevelUpCost(1);
  const int32_t levelUps = user().QuestCount().at(QuestType::LevelUpCharacter);
  user().SetGold(price);

  ASSERT_TRUE(Click(ilsa.buttonLevelUp));
  EXPECT_EQ(user().Gold(), 0);
  EXPECT_EQ(test().store().GetInt(SaveKeys::gold), 0);
  EXPECT_EQ(info.level, 2);
  // The level and the gold are read from the store right after the tap, so both must be written at
  // once.
  EXPECT_EQ(test().store().GetInt(SaveKeys::Of(SaveKeys::levelKey, witch)), 2);
  EXPECT_EQ(user().QuestCount().at(QuestType::LevelUpCharacter), levelUps + 1);
  EXPECT_EQ(ilsa.textLevel->text(), "Lv.2");
  EXPECT_EQ(ilsa.textLevelCost->text(), std::to_string(CharacterData::GetLevelUpCost(2)));
  // The sum is 194.4, shown without its decimals.
  EXPECT_EQ(ilsa.textAttackPower->text(), "194");  // 190 + 4.4

  // Without the gold: the toast, and nothing changes.
  ASSERT_TRUE(Click(ilsa.buttonLevelUp));
  EXPECT_EQ(LastToast(), "Not enough Gold.");
  EXPECT_EQ(user().Gold(), 0);
  EXPECT_EQ(info.level, 2);
  EXPECT_EQ(ilsa.textLevel->text(), "Lv.2");
}

TEST_F(UICharacterInfoTest, TheInfoButtonOpensThatHerosDetailsAndTheBackKeyClosesBoth) {
  Open();
  ASSERT_NE(screen->details, nullptr);
  EXPECT_FALSE(screen->details->gameObject().activeSelf());
  ASSERT_TRUE(Click(Cell(archer).buttonInfo));
  EXPECT_TRUE(screen->details->gameObject().activeInHierarchy());
  // Compares addresses: the details work on the same record as the row, not on a copy.
  EXPECT_EQ(screen->details->info, &Info(archer));

  // The details came last, so the back key closes them first.
  EventSystem::Current().PressBackKey();
  EXPECT_FALSE(screen->details->gameObject().activeSelf());
  EXPECT_TRUE(screen->gameObject().activeSelf());
  EventSystem::Current().PressBackKey();
  EXPECT_FALSE(screen->gameObject().activeSelf());

  Open();
  // The close button is the other way out and is tried after a reopening, since the back key had
  // already hidden the screen.
  ASSERT_TRUE(Click(screen->gameObject().Find("Box/ButtonClose")->GetComponent<Button>()));
  EXPECT_FALSE(screen->gameObject().activeSelf());
}

TEST_F(UICharacterInfoTest, TheDetailsCaptionTheirAttackAndSpeedForWhatTheyAreBesideTheList) {
  // Rowan, the archer, at level 3: 105 at level 1 and 2.5 a level, 0.9 s between attacks.
  Info(archer).level = 3;
  // Opened after the level is set, so the rows draw level 3: 105 plus two steps of 2.5 is 110, and
  // 100 / 0.9 is 111.
  Open();
  UICharacterInfoCell& rowan = Cell(archer);
  EXPECT_EQ(rowan.textName->text(), "Rowan");
  EXPECT_EQ(rowan.textAttackPower->text(), "110");
  EXPECT_EQ(rowan.textAttackSpeed->text(), "111");  // attacks per 100 s
  ASSERT_TRUE(Click(rowan.buttonInfo));
  UICharacterDetails& details = *screen->details;
  ASSERT_TRUE(details.gameObject().activeInHierarchy());
  // Other numbers, so the captions say which: the level-1 base, and the delay, where
  // lower is faster.
  const auto caption = [](const Text* value) {
    // Goes from the value up to its parent and down to the child called Name, so each value needs
    // its caption beside it under the same parent.
    return value->gameObject().parent()->Find("Name")->GetComponent<Text>()->text();
  };
  // Stays at 105 although the hero is level 3 and his row says 110.
  EXPECT_EQ(details.textAttackPower->text(), "105");
  EXPECT_EQ(caption(details.textAttackPower), "Base attack (Lv.1)");
  // 0.9 seconds times 100, the delay itself where the row shows its inverse.
  EXPECT_EQ(details.textAttackSpeed->text(), "90");
  EXPECT_EQ(caption(details.textAttackSpeed), "Attack delay\n(lower is faster)");
}

TEST_F(UICharacterInfoTest, AnAwakeningRedrawsThatHerosRowWhileTheListIsOpen) {
  CharacterInfo& info = Info(witch);
  // Three copies are one more than the first step takes, so a remainder is left to check
  // afterwards.
  info.count = 3;
  Open();
  UICharacterInfoCell& ilsa = Cell(witch);
  EXPECT_EQ(ilsa.textAwakenCount->text(), "3/2");
  EXPECT_TRUE(ilsa.buttonUpgrade->gameObject().activeSelf());

  // Called on the user directly with no Refresh after it, so the open row has to pick up the
  // change by itself.
  user().AwakenCharacter(info, 1);
  // Grade 3: step 0 used 2 copies, step 1 needs 5.
  EXPECT_EQ(ilsa.textAwakenLevel->text(), "1");
  EXPECT_EQ(ilsa.textAwakenCount->text(), "1/5");
  EXPECT_FALSE(ilsa.buttonUpgrade->gameObject().activeSelf());
  EXPECT_TRUE(Shown(ilsa.buttonOutGame));
}

}  // namespace
}  // namespace vanguard
