/*
 * Checks the ranking screen of the running game scene by writing entries, a nickname and a rank
 * into the ServerMaster singleton, calling Show() and reading back what the row cells display.
 * Show() takes its content from that cache, so a test changes the master first and shows the
 * screen afterwards. Two helpers turn a cell into plain strings, which lets hidden parts be
 * compared together with visible ones. The last test follows two ways of closing and the back-key
 * list they share.
 */
#include "screens/social/ui_ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "battle/character.h"
#include "battle/game_scene_fixture.h"
#include "definitions/character_data.h"
#include "definitions/game_definitions.h"
#include "engine/game_object.h"
#include "engine/rect_transform.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "online/server_master.h"
#include "progress/character_info.h"
#include "progress/user_data.h"
#include "screens/common/escape_action.h"
#include "screens/play/ui_main.h"
#include "screens/social/ui_ranking_cell.h"

namespace vanguard {
namespace {

// The ranking screen of the real "Game" scene, filled from ServerMaster's cache as the
// main screen's fetch leaves it.
class UIRankingTest : public GameSceneTest {
 protected:
  // A failed ASSERT here keeps the test body from running, so ranking() can dereference both
  // pointers without checking them.
  void SetUp() override {
    GameSceneTest::SetUp();
    StartGame();
    ASSERT_NE(UIMain::instance, nullptr);
    ASSERT_NE(UIMain::instance->ranking, nullptr);
  }

  UIRanking& ranking() { return *UIMain::instance->ranking; }
  ServerMaster& master() { return ServerMaster::Instance(); }
  const std::vector<const CharacterData*>& Heroes() {
    return GameDefinitions::Shared().CharacterDataList();
  }

  // What a row shows in its rank corner: "medal N", the number, or nothing.
  static std::string RankMark(const UIRankingCell& cell) {
    // The marks are joined instead of returning at the first hit, so a cell showing a medal and
    // its number at once gives "medal 22" and fails the comparison.
    const Image* medals[] = {cell.image1, cell.image2, cell.image3};
    std::string mark;
    for (int i = 0; i < 3; ++i) {
      if (medals[i]->gameObject().activeSelf()) mark += "medal " + std::to_string(i + 1);
    }
    if (cell.textRank->gameObject().activeSelf()) mark += cell.textRank->text();
    return mark;
  }
  // The faces shown, slot by slot: the sprite and the awakening, or "-" for a hidden slot.
  static std::vector<std::string> Faces(const UIRankingCell& cell) {
    std::vector<std::string> faces;
    for (std::size_t i = 0; i < cell.faceList.size(); ++i) {
      const Image& face = *cell.faceList[i];
      faces.push_back(
          face.gameObject().activeSelf() ? face.sprite() + " " + cell.awakenList[i]->text() : "-");
    }
    return faces;
  }
};

TEST_F(UIRankingTest, RowsShowMedalsForTheFirstThreeAndTheNumberAfter) {
  ASSERT_GE(Heroes().size(), 3u);
  const CharacterData& a = *Heroes()[0];
  const CharacterData& b = *Heroes()[1];
  const CharacterData& c = *Heroes()[2];
  RankingData party;
  // A hero this game does not know (a newer version's) hides its slot and no other.
  party.partyMembers = {{a.id, 6}, {99999, 1}, {b.id, 0}, {c.id, 12}};
  // The first field is 0 in each entry, yet the marks expected below run from 1 to 5: the mark
  // follows the position in the list.
  master().rankers = {{0, "", "<color=red>Ace</color>", 1234567, party},
                      {0, "", "Bea", 300, {}},
                      {0, "", "Cid", 200, {}},
                      {0, "", "Dot", 100, {}},
                      {0, "", "하늘", 99, {}}};
  ranking().Show();
  // The count of cells comes from totalRankerCount and not from the five entries, so the surplus
  // cells exist but must be inactive.
  ASSERT_EQ(ranking().cells.size(), static_cast<std::size_t>(ServerMaster::totalRankerCount));

  const std::vector<std::string> marks = {"medal 1", "medal 2", "medal 3", "4", "5"};
  for (std::size_t i = 0; i < ranking().cells.size(); ++i) {
    const UIRankingCell& cell = *ranking().cells[i];
    SCOPED_TRACE(i);
    ASSERT_EQ(cell.gameObject().activeSelf(), i < marks.size());
    if (i < marks.size()) {
      EXPECT_EQ(RankMark(cell), marks[i]);
    }
  }
  const UIRankingCell& first = *ranking().cells[0];
  EXPECT_EQ(first.textName->text(), "<color=red>Ace</color>");
  // With rich text off, tags in a player's chosen name appear as plain characters instead of
  // colouring the row.
  EXPECT_FALSE(first.textName->richText());
  EXPECT_EQ(first.textScore->text(), "1,234,567");
  // Four members meet five slots: the unknown hero leaves "-" in slot 1, b keeps slot 2 instead of
  // moving up, and the unused last slot is "-". An awakening of 0 is still written out.
  EXPECT_EQ(Faces(first), (std::vector<std::string>{a.faceSprite + " 6", "-", b.faceSprite + " 0",
                                                    c.faceSprite + " 12", "-"}));
  const Vector2 size = first.faceList[0]->rectTransform()->sizeDelta();
  EXPECT_FLOAT_EQ(std::max(size.x, size.y), UIRankingCell::faceSize);
  EXPECT_EQ(Faces(*ranking().cells[1]), std::vector<std::string>(5, "-"));
  EXPECT_EQ(ranking().cells[4]->textName->text(), "하늘");

  // Shown again with fewer entries, the rows that have none are hidden.
  ranking().gameObject().SetActive(false);
  // Two entries make row 1 the last filled one and row 2 the first that must be hidden.
  master().rankers.resize(2);
  ranking().Show();
  EXPECT_TRUE(ranking().cells[1]->gameObject().activeSelf());
  EXPECT_FALSE(ranking().cells[2]->gameObject().activeSelf());
}

TEST_F(UIRankingTest, OwnRowShowsThePlayerAndTheFightingParty) {
  master().nickname = "Tester";
  user().SetLastClearedStage(4321);
  std::vector<std::string> expected;
  for (const Character* hero : stage().characters) {
    const CharacterData* data = GameDefinitions::Shared().FindCharacterData(hero->info->id);
    ASSERT_NE(data, nullptr);
    expected.push_back(data->faceSprite + " " + std::to_string(hero->info->awaken));
  }
  // Without a hero in the stage the padded list would be nothing but "-" and the comparison below
  // would prove little.
  ASSERT_FALSE(expected.empty());
  expected.resize(UIRankingCell::faceCount, "-");

  struct Case {
    int32_t myRank;
    std::string mark;
  };
  // -1 stands for no rank and leaves the corner empty; 2 lies within the medals, 4 is past them,
  // and 12345 shows that ranks get a thousands separator too.
  for (const Case& c : {Case{-1, ""}, Case{2, "medal 2"}, Case{4, "4"}, Case{12345, "12,345"}}) {
    SCOPED_TRACE(c.myRank);
    master().myRank = c.myRank;
    ranking().Show();
    const UIRankingCell& own = *ranking().myCell;
    EXPECT_EQ(RankMark(own), c.mark);
    EXPECT_EQ(own.textName->text(), "Tester");
    EXPECT_EQ(own.textScore->text(), "4,321");
    EXPECT_EQ(Faces(own), expected);
    ranking().gameObject().SetActive(false);
  }
}

TEST_F(UIRankingTest, BackKeyAndCloseButtonHideIt) {
  // Other entries may already be in the list, so its size is compared with this starting value and
  // not with zero.
  const std::size_t before = EscapeAction::Instance().escapeActionList.size();
  ranking().Show();
  ASSERT_EQ(EscapeAction::Instance().escapeActionList.size(), before + 1);
  EventSystem::Current().PressBackKey();
  EXPECT_FALSE(ranking().gameObject().activeSelf());
  EXPECT_EQ(EscapeAction::Instance().escapeActionList.size(), before);

  // The button must take the entry off the list as the back key does, or a later back press would
  // still find it.
  ranking().Show();
  ASSERT_TRUE(EventSystem::Current().Click(
      *ranking().gameObject().Find("Box/ButtonClose")->GetComponent<Button>()));
  EXPECT_FALSE(ranking().gameObject().activeSelf());
  EXPECT_EQ(EscapeAction::Instance().escapeActionList.size(), before);
}

}  // namespace
}  // namespace vanguard
