/*
 * Runs the treasure screen in a started game scene and follows each tap from the button to the
 * balance, the treasure record, the registered passive, the sound and the redrawn panel. A tab
 * chooses which open-cost kind fills the grid, a cell chooses the treasure, and the detail panel
 * offers a purchase, a level-up or a drop hint for it. Grid cells are shared between tabs, so
 * hidden ones have to be skipped when reading the grid. Changes made on the user directly reach
 * the panel here by tapping the cell again. The last fixture swaps in altered content before the
 * scene starts.
 */
#include "screens/collection/ui_treasure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "battle/game_scene_fixture.h"
#include "definitions/common_logic.h"
#include "definitions/game_definitions.h"
#include "definitions/treasure_data.h"
#include "engine/audio_clip.h"
#include "engine/audio_clip_library.h"
#include "engine/audio_output.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/rect_transform.h"
#include "engine/resources.h"
#include "engine/text_format.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "progress/passive_master.h"
#include "progress/treasure_info.h"
#include "screens/collection/ui_treasure_cell.h"
#include "screens/common/escape_action.h"
#include "screens/common/screen_names.h"
#include "screens/common/screen_openers.h"
#include "screens/common/ui_toast_message.h"
#include "screens/play/ui_main.h"
#include "support/recording_audio_output.h"

namespace vanguard {
namespace {

using TabType = UITreasure::TabType;

// Adds a recording audio output and the treasure screen to the game scene. The output is in place
// before the game starts, so sounds from the start onwards land in the recording and not in the
// output used before.
class UITreasureTest : public GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    // Adds the clips by name before the scene is built, so the screen's sounds can be found and
    // recorded.
    for (const char* clip : {"button", "popup", "gradeup", "levelup"}) AudioClipLibrary::Add(clip);
    // Register hands back the output it replaces, which is kept for TearDown.
    previousOutput_ = AudioOutput::Register(&audio);
    // Runs after the base set-up and before StartGame, the last point at which a derived fixture
    // can change the content the scene is built from.
    BeforeStart();
    StartGame();
    GameObject& main = UIMain::Instance()->gameObject();
    // The main screen may build the screen itself; a test then drives that one.
    screen = main.GetComponentInChildren<UITreasure>(true);
    if (screen == nullptr) screen = &UITreasure::Create(main);
  }
  void TearDown() override {
    // The recording output is a member of this fixture, so it must be unregistered before the
    // fixture is destroyed or the global registration would point to a dead object.
    AudioOutput::Register(previousOutput_);
    GameSceneTest::TearDown();
  }

  // Shapes the world before the scene is built.
  virtual void BeforeStart() {}

  void Open() { ASSERT_TRUE(ScreenOpeners::Open(ScreenNames::treasureScreen)); }
  // The object must carry a Button, as the component is dereferenced without a check.
  bool Click(GameObject* object) {
    return EventSystem::Current().Click(*object->GetComponent<Button>());
  }
  // The enum value is the index into the names, so their order has to follow TabType: gold,
  // rebirth points, amethyst.
  bool ClickTab(TabType tab) {
    static constexpr std::string_view names[] = {"Box/TabGold", "Box/TabRebirthPoint",
                                                 "Box/TabAmethyst"};
    return Click(screen->gameObject().Find(names[static_cast<int32_t>(tab)]));
  }
  // The cell button may lie below the visible part of the grid; the player scrolls first.
  bool ClickCell(std::size_t index) {
    // An index beyond the cells made so far throws here instead of reading past the list.
    UITreasureCell& cell = *screen->cells.at(index);
    // Integer division gives the row: with four columns, for example, index 9 lies in row 2.
    const float rows = static_cast<float>(index / UITreasure::columnCount);
    // ScrollBy moves relative to the current place, so the list goes to the top first; otherwise
    // the result would depend on earlier taps.
    screen->scrollView->SetVerticalNormalizedPosition(1.0f);
    // Each row takes a cell's height plus 8, so this puts the wanted row at the top, or as near as
    // the end of the list allows.
    screen->scrollView->ScrollBy({0.0f, rows * (UITreasureCell::cellSize.y + 8.0f)});
    return EventSystem::Current().Click(*cell.button);
  }
  // Returns false when the button is hidden, which the tests use to show that an offer is really
  // gone. A purchase refused for lack of money still returns true.
  bool ClickBuy() { return Click(screen->objectOpen); }
  bool ClickLevelUp() { return Click(screen->objectPrice); }

  // Returns the list by reference, so its entries are the same objects the screen's selectedData
  // points to and can be compared by address.
  const std::vector<const TreasureData*>& Listed(TreasureOpenCost kind) {
    return user().TreasureDataCostDict().at(kind);
  }
  // The ids the grid shows, in order.
  std::vector<int32_t> ShownIds() {
    // A tab with fewer treasures than an earlier one leaves spare cells inactive; those still hold
    // old data and are left out.
    std::vector<int32_t> ids;
    for (UITreasureCell* cell : screen->cells)
      if (cell->gameObject().activeSelf()) ids.push_back(cell->data->id);
    return ids;
  }
  std::vector<int32_t> Ids(const std::vector<const TreasureData*>& list) {
    std::vector<int32_t> ids;
    for (const TreasureData* data : list) ids.push_back(data->id);
    return ids;
  }
  // Skips inactive cells like ShownIds does, so position i here and there means the same treasure.
  std::vector<bool> SelectionFrames() {
    std::vector<bool> frames;
    for (UITreasureCell* cell : screen->cells)
      if (cell->gameObject().activeSelf())
        frames.push_back(cell->imageSelected->gameObject().activeSelf());
    return frames;
  }
  // Where a treasure stands in the list of its kind.
  std::size_t IndexOf(TreasureOpenCost kind, int32_t id) {
    const auto ids = Ids(Listed(kind));
    // When the id is missing the failure is recorded, but the returned index equals the list's
    // size and names no entry.
    const auto found = std::find(ids.begin(), ids.end(), id);
    EXPECT_NE(found, ids.end()) << "treasure " << id << " is not listed";
    return static_cast<std::size_t>(found - ids.begin());
  }
  // Gives the live record for editing. The lookup throws for an unknown id instead of creating an
  // entry.
  TreasureInfo& Info(int32_t id) { return *user().TreasureInfoDict().at(id); }
  // The registered amount under the treasure's instance id, or -1 when there is none.
  float Registered(const TreasureData& data) {
    // Passives are grouped by type, so the treasure's own type picks the group and the instance id
    // built from its asset name picks the entry.
    for (const Passive& passive : PassiveMaster::instance->passives.at(data.type))
      if (passive.instanceId == "t_" + data.assetName) return passive.amount;
    return -1.0f;
  }
  // The game scene shows toasts on the main screen's own presenter.
  std::string LastToast() { return UIToastMessage::instance->textNormal->text(); }
  // Takes the parents into account, so an offer counts as hidden when the whole detail panel is
  // off, even if its own flag is still set.
  bool Shown(GameObject* object) { return object->activeInHierarchy(); }
  bool Shown(Text* text) { return text->gameObject().activeInHierarchy(); }

  // Keeps the names of the clips started, in order; back() is the latest one.
  RecordingAudioOutput audio;
  UITreasure* screen = nullptr;

 private:
  AudioOutput* previousOutput_ = nullptr;
};

TEST_F(UITreasureTest, OpensOnTheDropTabWithTheFirstDropSelectedAndClosesByBackOrButton) {
  user().SetGold(1234567);
  user().SetResetPoint(4200);
  user().SetGem(75);
  EXPECT_FALSE(screen->gameObject().activeSelf());
  Open();
  ASSERT_TRUE(screen->gameObject().activeInHierarchy());
  EXPECT_EQ(screen->currentTab, TabType::Gold);
  EXPECT_TRUE(screen->tabHighlightList[0]->gameObject().activeSelf());
  EXPECT_FALSE(screen->tabHighlightList[1]->gameObject().activeSelf());
  EXPECT_FALSE(screen->tabHighlightList[2]->gameObject().activeSelf());
  const TreasureData& first = *Listed(TreasureOpenCost::Drop).front();
  // An address comparison: the screen has to hold the definition itself, and the next line asks
  // the same of the player's record.
  EXPECT_EQ(screen->selectedData, &first);
  EXPECT_EQ(screen->selectedInfo, &Info(first.id));
  EXPECT_EQ(screen->selectedCellIndex, 0);
  EXPECT_EQ(screen->textName->text(), Localize(first.icon));
  const std::vector<bool> frames = SelectionFrames();
  ASSERT_FALSE(frames.empty());
  EXPECT_TRUE(frames.front());
  // Together with the check on the front this proves that the first cell is framed and no other.
  EXPECT_EQ(std::count(frames.begin(), frames.end(), true), 1);
  EXPECT_THAT(audio.started, ::testing::Contains("popup"));
  // Gold is capped at a million.
  EXPECT_EQ(screen->textGold->text(), "1,000,000");
  EXPECT_EQ(screen->textRebirthPoint->text(), "4,200");
  EXPECT_EQ(screen->textAmethyst->text(), "75");

  // Balances follow while it is open.
  user().AddCost(CostType::Gem, 1000);
  user().UseCost(CostType::ResetPoint, 200);
  EXPECT_EQ(screen->textAmethyst->text(), "1,075");
  EXPECT_EQ(screen->textRebirthPoint->text(), "4,000");

  EventSystem::Current().PressBackKey();
  EXPECT_FALSE(screen->gameObject().activeSelf());
  // Hidden, it no longer listens; reopened, it shows the balances as they are.
  user().SetGem(5);
  // The label still holds the old amount although the balance is already 5; opening again must
  // read it afresh.
  EXPECT_EQ(screen->textAmethyst->text(), "1,075");
  Open();
  EXPECT_EQ(screen->textAmethyst->text(), "5");
  EXPECT_TRUE(Click(screen->gameObject().Find("Box/ButtonClose")));
  EXPECT_FALSE(screen->gameObject().activeSelf());
  // Nothing of it is left on the back stack: the back key closes nothing more.
  EXPECT_TRUE(EscapeAction::Instance().IsMainView());
}

TEST_F(UITreasureTest, EachTabListsExactlyItsOpenCostKindAndSelectsItsFirst) {
  Open();
  struct Case {
    TabType tab;
    TreasureOpenCost kind;
  };
  // The screen opens on the gold tab, so with this order each tap really changes the tab, and the
  // loop ends back where it started.
  const Case cases[] = {{TabType::Amethyst, TreasureOpenCost::Gem},
                        {TabType::RebirthPoint, TreasureOpenCost::ResetPoint},
                        {TabType::Gold, TreasureOpenCost::Drop}};
  // Holds the highest cell count seen so far, which may grow with a longer tab but must not
  // shrink.
  std::size_t cellsMade = screen->cells.size();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int32_t>(c.tab));
    ASSERT_FALSE(Listed(c.kind).empty());
    ASSERT_TRUE(ClickTab(c.tab));
    EXPECT_EQ(screen->currentTab, c.tab);
    // The gold tab lists drops and not treasures sold for gold; this overload turns the tab into
    // the kind it lists.
    EXPECT_EQ(UITreasure::ConvertCostType(c.tab), c.kind);
    // Compares the order as well as the content, and fails if a spare cell from the previous tab
    // is still active.
    EXPECT_EQ(ShownIds(), Ids(Listed(c.kind)));
    EXPECT_EQ(screen->selectedData, Listed(c.kind).front());
    // Goes through all highlights, so one left on from the previous tab is caught too.
    for (int32_t i = 0; i < UITreasure::tabCount; ++i)
      EXPECT_EQ(screen->tabHighlightList[static_cast<std::size_t>(i)]->gameObject().activeSelf(),
                i == static_cast<int32_t>(c.tab));
    // Cells are reused across tabs, never removed.
    EXPECT_GE(screen->cells.size(), cellsMade);
    cellsMade = screen->cells.size();
  }
  // Treasures sold for gold or adverts have no tab.
  std::vector<int32_t> everyShown;
  for (TabType tab : {TabType::Gold, TabType::RebirthPoint, TabType::Amethyst}) {
    EXPECT_TRUE(ClickTab(tab));
    for (int32_t id : ShownIds()) everyShown.push_back(id);
  }
  for (TreasureOpenCost hidden : {TreasureOpenCost::Gold, TreasureOpenCost::AD}) {
    // With an empty list the loop below would check nothing and pass.
    ASSERT_FALSE(Listed(hidden).empty()) << "the content should have one to hide";
    for (const TreasureData* data : Listed(hidden))
      EXPECT_EQ(std::count(everyShown.begin(), everyShown.end(), data->id), 0) << data->id;
  }
}

TEST_F(UITreasureTest, ConvertsOpenCostsToTheirPurchaseCurrency) {
  EXPECT_EQ(UITreasure::ConvertCostType(TreasureOpenCost::Gem), CostType::Gem);
  EXPECT_EQ(UITreasure::ConvertCostType(TreasureOpenCost::ResetPoint), CostType::ResetPoint);
  EXPECT_EQ(UITreasure::ConvertCostType(TreasureOpenCost::Gold), CostType::Gold);
  // Adverts and drops are not paid in a currency, yet the conversion still has to return one, and
  // gold is what it gives for both.
  EXPECT_EQ(UITreasure::ConvertCostType(TreasureOpenCost::AD), CostType::Gold);
  EXPECT_EQ(UITreasure::ConvertCostType(TreasureOpenCost::Drop), CostType::Gold);
}

TEST_F(UITreasureTest, BuysAGemTreasureWithExactlyItsPriceAndRefusesOneShort) {
  Open();
  ASSERT_TRUE(ClickTab(TabType::Amethyst));
  // Binds to the definition itself, so the address can be compared after the purchase to show that
  // the selection did not move.
  const TreasureData& data = *screen->selectedData;
  ASSERT_EQ(data.openCostType, TreasureOpenCost::Gem);
  // With a single level there would be no level-up and no next level to look for after the
  // purchase.
  ASSERT_GT(data.maxLevel, 1);
  TreasureInfo& info = Info(data.id);
  ASSERT_EQ(info.level, 0);

  // Not obtained: the offer to buy, the level-1 bonus, no next level, dimmed.
  EXPECT_TRUE(Shown(screen->objectOpen));
  EXPECT_FALSE(Shown(screen->objectPrice));
  EXPECT_FALSE(Shown(screen->objectNextLevel));
  EXPECT_FALSE(Shown(screen->textRootTip));
  // The price is formatted with thousands separators and no decimals, the same way as the screen
  // does it.
  EXPECT_EQ(screen->textOpen->text(), TextFormat::Format("{0:n0}", {int64_t{data.openCost}}));
  EXPECT_EQ(screen->imageOpen->sprite(), "cost_gem");
  EXPECT_EQ(screen->textDescription->text(), CommonLogic::GetPassiveString(data.type, data.value));
  EXPECT_EQ(screen->textLevel->text(), "");
  EXPECT_EQ(screen->textMaxLevel->text(),
            TextFormat::Format(Localize("ui.treasuremaxlevel"), {int64_t{data.maxLevel}}));
  EXPECT_FLOAT_EQ(screen->imageIcon->color().a, 0.5f);
  EXPECT_FLOAT_EQ(screen->imageBackground->color().a, 0.5f);

  // One below the price is the nearest balance that must still be refused.
  user().SetGem(data.openCost - 1);
  ASSERT_TRUE(ClickBuy());
  EXPECT_EQ(LastToast(), TextFormat::Format(Localize("message.notenoughcosttype"),
                                            {CommonLogic::GetCostString(CostType::Gem)}));
  EXPECT_EQ(user().Gem(), data.openCost - 1);
  EXPECT_EQ(info.level, 0);
  // Compared exactly, since -1 is the helper's mark for no entry and not a calculated amount.
  EXPECT_EQ(Registered(data), -1.0f);
  EXPECT_THAT(audio.started, ::testing::Not(::testing::Contains("gradeup")));

  // Read after the refused attempt, so the comparison below counts the successful purchase alone.
  const int32_t quests = user().GetQuestCount(QuestType::GetTreasure);
  // Exactly the price: the purchase must go through and leave 0.
  user().SetGem(data.openCost);
  ASSERT_TRUE(ClickBuy());
  EXPECT_EQ(user().Gem(), 0);
  EXPECT_EQ(screen->textAmethyst->text(), "0");
  EXPECT_EQ(info.level, 1);
  EXPECT_EQ(user().GetQuestCount(QuestType::GetTreasure), quests + 1);
  EXPECT_FLOAT_EQ(Registered(data), data.value);
  EXPECT_EQ(audio.started.back(), "gradeup");
  // The same treasure stays selected, now with its level-up and next level.
  EXPECT_EQ(screen->selectedData, &data);
  EXPECT_FALSE(Shown(screen->objectOpen));
  EXPECT_TRUE(Shown(screen->objectPrice));
  EXPECT_EQ(screen->imagePrice->sprite(), "cost_gem");
  // The first level-up costs the plain base price; the per-level increase has not been added yet.
  EXPECT_EQ(screen->textPrice->text(), TextFormat::Format("{0:n0}", {int64_t{data.levelUpCost}}));
  EXPECT_TRUE(Shown(screen->objectNextLevel));
  EXPECT_EQ(screen->textNextLevel->text(),
            TextFormat::Format(Localize("ui.treasurenextlevel"), {int64_t{2}}));
  EXPECT_EQ(screen->textLevel->text(), "Lv.1");
  EXPECT_FLOAT_EQ(screen->imageIcon->color().a, 1.0f);
  // The tab selected its first treasure, so the front cell is the one that was bought. It has to
  // brighten without a new tap on it.
  EXPECT_FLOAT_EQ(screen->cells.front()->imageIcon->color().a, 1.0f);
  EXPECT_EQ(screen->cells.front()->textLevel->text(), "Lv.1");
}

TEST_F(UITreasureTest, LevelUpRaisesTheBonusShownAndReRegistersThePassive) {
  // A rebirth-point treasure owned at level 1.
  const TreasureData& data = *Listed(TreasureOpenCost::ResetPoint).front();
  // The test climbs to level 5 and then to one below the top, which needs this much room above it.
  ASSERT_GT(data.maxLevel, 6);
  // A price that never grows could not show whether the level is counted in.
  ASSERT_GT(data.levelUpCost_add, 0);
  TreasureInfo& info = Info(data.id);
  // Added before opening, so the panel draws it as owned at level 1 from the start.
  user().AddTreasure(info);
  Open();
  ASSERT_TRUE(ClickTab(TabType::RebirthPoint));
  ASSERT_EQ(screen->selectedData, &data);
  // Worked out before the level-up: the same text must first stand as the preview and afterwards
  // as the current bonus.
  const std::string levelTwo = CommonLogic::GetPassiveString(data.type, data.GetValue(2));
  EXPECT_EQ(screen->textNextLevelDescription->text(), levelTwo);
  EXPECT_EQ(screen->imagePrice->sprite(), "cost_resetpoint");

  user().SetResetPoint(data.levelUpCost - 1);
  ASSERT_TRUE(ClickLevelUp());
  EXPECT_EQ(info.level, 1);
  EXPECT_EQ(user().ResetPoint(), data.levelUpCost - 1);
  EXPECT_EQ(LastToast(), TextFormat::Format(Localize("message.notenoughcosttype"),
                                            {CommonLogic::GetCostString(CostType::ResetPoint)}));

  // Taken after the treasure was added above, so that gain is not counted against the level-up.
  const int32_t quests = user().GetQuestCount(QuestType::GetTreasure);
  user().SetResetPoint(data.levelUpCost);
  ASSERT_TRUE(ClickLevelUp());
  EXPECT_EQ(info.level, 2);
  EXPECT_EQ(user().ResetPoint(), 0);
  EXPECT_EQ(screen->textDescription->text(), levelTwo);
  EXPECT_EQ(screen->textNextLevel->text(),
            TextFormat::Format(Localize("ui.treasurenextlevel"), {int64_t{3}}));
  // The amount under the same instance id has to be the new level's value, not the one from level
  // 1.
  EXPECT_FLOAT_EQ(Registered(data), data.GetValue(2));
  EXPECT_EQ(audio.started.back(), "levelup");
  // Buying levels is no treasure gained.
  EXPECT_EQ(user().GetQuestCount(QuestType::GetTreasure), quests);

  // At level 5 the price has grown by four steps.
  user().LevelUpTreasure(info, 3);
  ClickCell(0);
  // The price is the base plus the increase times (level - 1): with a base of 10 and an increase
  // of 5, level 5 would cost 10 + 4 * 5 = 30.
  EXPECT_EQ(screen->textPrice->text(),
            TextFormat::Format("{0:n0}", {int64_t{data.levelUpCost} + 4 * data.levelUpCost_add}));

  // At the top level there is nothing more to offer here.
  user().LevelUpTreasure(info, data.maxLevel - info.level - 1);
  user().SetResetPoint(1000000);
  ClickCell(0);
  ASSERT_TRUE(ClickLevelUp());
  EXPECT_EQ(info.level, data.maxLevel);
  EXPECT_FALSE(Shown(screen->objectPrice));
  EXPECT_FALSE(Shown(screen->objectOpen));
  EXPECT_FALSE(Shown(screen->objectNextLevel));
  // The button is hidden at the top level, so the tap reaches nothing, unlike the refusals above
  // where it was taken.
  EXPECT_FALSE(ClickLevelUp());
  EXPECT_EQ(info.level, data.maxLevel);
}

TEST_F(UITreasureTest, DropTreasuresTellWhereTheyDropAndOfferNothing) {
  struct Case {
    int32_t id;
    const char* key;
  };
  // Authored drop ranges: 3-80, stage 100 only, 150 on, attendance.
  const Case cases[] = {{101, "treasuredrop.scopestage"},
                        {113, "treasuredrop.onestage"},
                        {115, "treasuredrop.minstage"},
                        {201, "treasuredrop.attendance"}};
  Open();
  std::set<std::string> lines;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // The cases name ids, while cells are tapped by position, so each id is first looked up in the
    // list order that the grid shares.
    const std::size_t index = IndexOf(TreasureOpenCost::Drop, c.id);
    const TreasureData& data = *Listed(TreasureOpenCost::Drop)[index];
    ASSERT_TRUE(ClickCell(index));
    EXPECT_EQ(screen->selectedData, &data);
    EXPECT_EQ(screen->selectedCellIndex, static_cast<int32_t>(index));
    EXPECT_TRUE(Shown(screen->textRootTip));
    // Both stage bounds are passed for every case; which of them appears depends on the text
    // behind the key.
    EXPECT_EQ(screen->textRootTip->text(),
              TextFormat::Format(Localize(c.key),
                                 {int64_t{data.dropMinStage}, int64_t{data.dropMaxStage}}));
    // A set keeps equal lines once, so its size at the end tells how many really differ.
    lines.insert(screen->textRootTip->text());
    EXPECT_FALSE(Shown(screen->objectOpen));
    EXPECT_FALSE(Shown(screen->objectPrice));
    const std::vector<bool> frames = SelectionFrames();
    EXPECT_TRUE(frames.at(index));
    EXPECT_EQ(std::count(frames.begin(), frames.end(), true), 1);
  }
  // Four different lines, so no rule stood in for another.
  EXPECT_EQ(lines.size(), 4u);

  // Owned, a drop still offers no level-up: it grows only by further drops.
  TreasureInfo& info = Info(101);
  user().AddTreasure(info);
  // Taps the cell again because the panel was last drawn for another treasure.
  ASSERT_TRUE(ClickCell(IndexOf(TreasureOpenCost::Drop, 101)));
  EXPECT_EQ(screen->textLevel->text(), "Lv.1");
  EXPECT_TRUE(Shown(screen->objectNextLevel));
  EXPECT_FALSE(Shown(screen->objectPrice));
  EXPECT_TRUE(Shown(screen->textRootTip));
}

TEST_F(UITreasureTest, CellsDimTreasuresNotYetObtained) {
  // Writes the level into the record before the screen opens. The second drop is used so that the
  // first stays unowned and both looks can be compared side by side.
  Info(Listed(TreasureOpenCost::Drop)[1]->id).level = 3;
  Open();
  const UITreasureCell& missing = *screen->cells[0];
  const UITreasureCell& owned = *screen->cells[1];
  EXPECT_FLOAT_EQ(missing.imageIcon->color().a, 0.5f);
  EXPECT_FLOAT_EQ(missing.imageBackground->color().a, 0.5f);
  EXPECT_EQ(missing.textLevel->text(), "");
  EXPECT_FLOAT_EQ(owned.imageIcon->color().a, 1.0f);
  EXPECT_FLOAT_EQ(owned.imageBackground->color().a, 1.0f);
  EXPECT_EQ(owned.textLevel->text(), "Lv.3");
  // A cell redraws from the record it holds.
  screen->cells[1]->info->level = 4;
  // The argument asks for the selection frame. The cell draws it as told, although the screen's
  // own selection is still the first cell.
  screen->cells[1]->Refresh(true);
  EXPECT_EQ(owned.textLevel->text(), "Lv.4");
  EXPECT_TRUE(owned.imageSelected->gameObject().activeSelf());
  // Picture at its longer side of 150 on its grade's background.
  const TreasureData& data = *owned.data;
  EXPECT_EQ(owned.imageIcon->sprite(), data.icon);
  EXPECT_EQ(owned.imageBackground->sprite(), "treasure_background_" + std::to_string(data.grade));
  const Vector2 size = owned.imageIcon->rectTransform()->sizeDelta();
  EXPECT_FLOAT_EQ(std::max(size.x, size.y), UITreasureCell::iconSize);
}

// Content without gem-sold treasures: that tab has nothing to select.
class UITreasureEmptyTabTest : public UITreasureTest {
 protected:
  // Builds a copy of the content without the gem treasures and makes it the shared definitions.
  // This has to happen before the scene starts, because the scene takes its treasure lists from
  // them.
  void BeforeStart() override {
    const std::filesystem::path source(VANGUARD_CONTENT_DIR);
    // Copies the whole tree into a temporary folder, so the removal below leaves the real content
    // as it is.
    std::filesystem::copy(source, folder.Path(), std::filesystem::copy_options::recursive);
    // The shared definitions are still the full set at this point, so they can name the files to
    // leave out; each file is called after its asset name.
    for (const TreasureData* data :
         GameDefinitions::Shared().TreasuresOpenedBy(TreasureOpenCost::Gem))
      std::filesystem::remove(folder / "Treasure" / (data->assetName + ".json"));
    GameDefinitions::SetShared(GameDefinitions::Load(Resources(folder.Path())));
  }
  void TearDown() override {
    // The base goes first, so the scene is taken down while the reduced definitions are still set.
    // Only then is the shared set cleared, which keeps it from reaching later tests.
    UITreasureTest::TearDown();
    GameDefinitions::SetShared(nullptr);
  }

  // Belongs to the fixture, so the copied content outlives both the test body and TearDown.
  TempFolder folder;
};

TEST_F(UITreasureEmptyTabTest, AnEmptyTabSelectsNothingAndLeavesThePanelEmpty) {
  ASSERT_TRUE(Listed(TreasureOpenCost::Gem).empty());
  const int32_t gems = 5000;
  // A filled balance, so a purchase that slipped through would show as a loss instead of being
  // refused for lack of gems.
  user().SetGem(gems);
  Open();
  // Something is selected on the first tab, so the null below comes from changing to the empty tab
  // and was not there all along.
  ASSERT_NE(screen->selectedData, nullptr);
  ASSERT_TRUE(ClickTab(TabType::Amethyst));
  EXPECT_TRUE(ShownIds().empty());
  EXPECT_EQ(screen->selectedData, nullptr);
  EXPECT_EQ(screen->selectedInfo, nullptr);
  // No cell is selected; 0 would still point to the first one.
  EXPECT_EQ(screen->selectedCellIndex, -1);
  EXPECT_FALSE(Shown(screen->objectDetail));
  // The offers went with the panel: no tap reaches either, and nothing is paid.
  EXPECT_FALSE(ClickBuy());
  EXPECT_FALSE(ClickLevelUp());
  EXPECT_EQ(user().Gem(), gems);
  // Back on a full tab, the panel returns.
  ASSERT_TRUE(ClickTab(TabType::RebirthPoint));
  // The panel was switched off as a whole, so changing to a tab with treasures has to switch it on
  // again as well as select the first entry.
  EXPECT_TRUE(Shown(screen->objectDetail));
  EXPECT_EQ(screen->selectedData, Listed(TreasureOpenCost::ResetPoint).front());
}

}  // namespace
}  // namespace vanguard
