// The mailbox and ranking screens opened from the main screen of the "Game" scene, over
// the real backend in process and over a backend server on loopback.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "battle/character.h"
#include "definitions/game_definitions.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "progress/character_info.h"
#include "progress/toasts.h"
#include "progress/user_data.h"
#include "screens/play/ui_main.h"
#include "screens/social/ui_post.h"
#include "screens/social/ui_post_cell.h"
#include "screens/social/ui_ranking.h"
#include "screens/social/ui_ranking_cell.h"
#include "support/backend_scene_fixture.h"

namespace vanguard {
namespace {

class PostRankingFlowTest : public BackendSceneTest,
                            public ::testing::WithParamInterface<BackendRoute> {
 protected:
  void SetUp() override {
    BackendSceneTest::SetUp();
    StartBackend(GetParam());
  }

  // The scene with its own main screen; its toasts are recorded from here on.
  void StartMain() {
    StartGame();
    ASSERT_NE(UIMain::instance, nullptr);
    Toasts::Register(&test().toasts());
  }

  UIMain& main() { return *UIMain::instance; }
  UIPost& post() { return *main().post; }
  UIRanking& ranking() { return *main().ranking; }
  std::vector<std::string>& toasts() { return test().toasts().normal; }
  std::size_t Unused() { return storage().ListMail(master().openid, serverSeconds).size(); }

  // Taps one of the main screen's navigation buttons.
  void Tap(const char* name) {
    GameObject* object = main().gameObject().Find(name);
    ASSERT_NE(object, nullptr) << name;
    ASSERT_TRUE(EventSystem::Current().Click(*object->GetComponent<Button>())) << name;
  }
  // The close button at the top of a mailbox or ranking box.
  static void Close(Component& screen) {
    GameObject* close = screen.gameObject().Find("Box/ButtonClose");
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(EventSystem::Current().Click(*close->GetComponent<Button>()));
    ASSERT_FALSE(screen.gameObject().activeSelf());
  }
  // Until the popup is up or a toast says why not.
  void AwaitOpenOrToast(const Component& popup) {
    const std::size_t before = toasts().size();
    ASSERT_TRUE(
        AwaitUntil([&] { return popup.gameObject().activeSelf() || toasts().size() > before; }));
  }

  std::optional<int32_t> OwnScore() {
    for (const auto& record : storage().TopScores(master().totalRank, 50)) {
      if (record.open_id == master().openid) return record.score;
    }
    return std::nullopt;
  }
};

TEST_P(PostRankingFlowTest, MailboxButtonListsCollectsAndPays) {
  ASSERT_TRUE(Login().first);
  SendMail("postkey.welcome", "gem", 25);
  SendMail("Thanks for playing", "ncoupon", 300, 7200);
  ASSERT_TRUE(Login().first);
  StartMain();

  Tap("ButtonPost");
  AwaitOpenOrToast(post());
  ASSERT_TRUE(post().gameObject().activeSelf()) << ::testing::PrintToString(toasts());
  ASSERT_GE(post().cells.size(), 2u);
  EXPECT_EQ(post().cells[0]->textMessage->text(), Localize("postkey.welcome"));
  EXPECT_EQ(post().cells[1]->textMessage->text(), "Thanks for playing");
  EXPECT_EQ(post().cells[1]->textCount->text(), "300");

  const int32_t gems = user().Gem();
  const int32_t coupons = user().NCoupon();
  for (UIPostCell* cell : {post().cells[0], post().cells[1]}) {
    const std::size_t before = toasts().size();
    ASSERT_TRUE(EventSystem::Current().Click(*cell->button));
    ASSERT_TRUE(AwaitUntil([&] { return toasts().size() > before; }));
    EXPECT_EQ(toasts().back(), Localize("message.post.done"));
    EXPECT_FALSE(cell->gameObject().activeSelf());
  }
  EXPECT_EQ(user().Gem(), gems + 25);
  EXPECT_EQ(user().NCoupon(), coupons + 300);
  EXPECT_EQ(Unused(), 0u);

  // Opened again, the list is fetched anew (the cache no longer matches the count) and
  // holds only what came since.
  Close(post());
  SendMail("Later", "gold", 10);
  Tap("ButtonPost");
  AwaitOpenOrToast(post());
  ASSERT_TRUE(post().gameObject().activeSelf());
  EXPECT_TRUE(post().cells[0]->gameObject().activeSelf());
  EXPECT_EQ(post().cells[0]->textMessage->text(), "Later");
  EXPECT_FALSE(post().cells[1]->gameObject().activeSelf());
}

TEST_P(PostRankingFlowTest, MailboxThatCannotBeListedStaysClosed) {
  ASSERT_TRUE(Login().first);
  SendMail("Gift", "gold", 10, 60 * 24 * 3600);
  ASSERT_TRUE(Login().first);
  StartMain();
  // A month on, the session has lapsed and the backend refuses the list.
  Advance(31.0 * 24 * 3600);
  Tap("ButtonPost");
  AwaitOpenOrToast(post());
  EXPECT_FALSE(post().gameObject().activeSelf());
  EXPECT_EQ(toasts().back(), Localize("message.networkerror"));
  EXPECT_EQ(Unused(), 1u) << "nothing is used without the list";
}

TEST_P(PostRankingFlowTest, RankingButtonReportsFirstThenShowsEveryone) {
  ASSERT_TRUE(Login().first);
  const CharacterData& hero = *GameDefinitions::Shared().CharacterDataList().front();
  OtherPlayer("open-alice", "Alice", 50,
              R"({"partyMembers":[{"id":)" + std::to_string(hero.id) + R"(,"awaken":3}]})");
  OtherPlayer("open-bob", "Bob", 80, "");
  OtherPlayer("open-carol", "Carol", 10, "not json");
  StartMain();
  // Cleared further since the report at the start: the button reports again while the
  // own rank is unknown.
  user().SetLastClearedStage(30);
  ASSERT_EQ(master().myRank, -1);

  Tap("ButtonRanking");
  AwaitOpenOrToast(ranking());
  ASSERT_TRUE(ranking().gameObject().activeSelf()) << ::testing::PrintToString(toasts());
  EXPECT_EQ(OwnScore(), 30);
  EXPECT_EQ(master().myRank, 3);

  const std::vector<std::string> names = {"Bob", "Alice", "Tester", "Carol"};
  for (std::size_t i = 0; i < ranking().cells.size(); ++i) {
    SCOPED_TRACE(i);
    const UIRankingCell& cell = *ranking().cells[i];
    ASSERT_EQ(cell.gameObject().activeSelf(), i < names.size());
    if (i >= names.size()) continue;
    EXPECT_EQ(cell.textName->text(), names[i]);
  }
  const UIRankingCell& alice = *ranking().cells[1];
  EXPECT_TRUE(alice.image2->gameObject().activeSelf());
  EXPECT_EQ(alice.textScore->text(), "50");
  ASSERT_TRUE(alice.faceList[0]->gameObject().activeSelf());
  EXPECT_EQ(alice.faceList[0]->sprite(), hero.faceSprite);
  EXPECT_EQ(alice.awakenList[0]->text(), "3");
  EXPECT_FALSE(alice.faceList[1]->gameObject().activeSelf());
  EXPECT_FALSE(ranking().cells[0]->faceList[0]->gameObject().activeSelf());
  // The player's own row, and the same party in the player's row of the table.
  const UIRankingCell& own = *ranking().myCell;
  EXPECT_TRUE(own.image3->gameObject().activeSelf());
  EXPECT_EQ(own.textName->text(), "Tester");
  EXPECT_EQ(own.textScore->text(), "30");
  for (std::size_t i = 0; i < own.faceList.size(); ++i) {
    EXPECT_EQ(own.faceList[i]->gameObject().activeSelf(),
              ranking().cells[2]->faceList[i]->gameObject().activeSelf());
    EXPECT_EQ(own.faceList[i]->sprite(), ranking().cells[2]->faceList[i]->sprite());
  }

  // Within the minute the cache answers: the screen opens at once, without the newcomer.
  Close(ranking());
  OtherPlayer("open-dave", "Dave", 90, "");
  Tap("ButtonRanking");
  EXPECT_TRUE(ranking().gameObject().activeSelf());
  EXPECT_EQ(ranking().cells[0]->textName->text(), "Bob");
}

TEST_P(PostRankingFlowTest, RankingThatCannotBeReadStaysClosed) {
  // Never logged in: the report and the read are refused alike.
  StartMain();
  Tap("ButtonRanking");
  AwaitOpenOrToast(ranking());
  EXPECT_FALSE(ranking().gameObject().activeSelf());
  EXPECT_EQ(toasts().back(), Localize("message.networkerror"));
  EXPECT_EQ(master().myRank, -1);
}

INSTANTIATE_TEST_SUITE_P(BothRoutes, PostRankingFlowTest,
                         ::testing::Values(BackendRoute::Embedded, BackendRoute::Server),
                         BackendRouteName);

}  // namespace
}  // namespace vanguard
