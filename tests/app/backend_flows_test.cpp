/*
 * Runs the game's ServerMaster against the backend and checks both ends: what the client caches
 * and what the storage holds. The helpers turn each callback operation into a plain call that
 * waits for its answer, so a test reads as a sequence of steps. Most tests log in first, because
 * requests without a session fail. Advance moves the device clock and the backend's clock
 * together; the resume test moves them separately to make them disagree.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "battle/character.h"
#include "engine/application.h"
#include "engine/date_time.h"
#include "engine/preferences_store.h"
#include "online/server_master.h"
#include "progress/character_info.h"
#include "progress/save_keys.h"
#include "progress/user_data.h"
#include "server/storage/backend_storage.h"
#include "support/backend_scene_fixture.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

// The backend's clock at the start of each test (kServerStart).
const DateTime kBackendMoment(2023, 11, 14, 22, 13, 20);

// The game's ServerMaster over the real backend core in a fresh SQLite file, by either route
// (the fixture's), with the answers read back through each operation's completion.
class BackendFlowTest : public BackendSceneTest,
                        public ::testing::WithParamInterface<BackendRoute> {
 protected:
  void SetUp() override {
    BackendSceneTest::SetUp();
    StartBackend(GetParam());
  }

  // The answer is tracked apart from its result, so that a failure ends the wait as well. The
  // callback may also run inside the call itself, when the cache answers, and Await then finds the
  // flag already set. The other helpers work the same way.
  bool RankingRead() {
    bool answered = false;
    bool result = false;
    master().GetRankingData([&](bool success) {
      answered = true;
      result = success;
    });
    Await(answered);
    return result;
  }

  bool Report(int32_t score) {
    bool answered = false;
    bool result = false;
    master().UpdateTotalRank(score, [&](bool success) {
      answered = true;
      result = success;
    });
    Await(answered);
    return result;
  }

  struct CouponResult {
    bool success;
    CostType type;
    int32_t count;
  };
  // Returns type and count on failure too, since the tests also check what a refused coupon
  // reports.
  CouponResult Coupon(const std::string& code) {
    bool answered = false;
    CouponResult result{};
    master().UseCoupon(code, [&](bool success, CostType type, int32_t count) {
      answered = true;
      result = {success, type, count};
    });
    Await(answered);
    return result;
  }

  bool Mailbox() {
    bool answered = false;
    bool result = false;
    master().PostboxItem([&](bool success) {
      answered = true;
      result = success;
    });
    Await(answered);
    return result;
  }

  bool UseMail(const PostInfo& info) {
    bool answered = false;
    bool result = false;
    master().PostboxItemUse(info, [&](bool success) {
      answered = true;
      result = success;
    });
    Await(answered);
    return result;
  }
};

TEST_P(BackendFlowTest, LoginLearnsAccountMailCountAndServerClock) {
  // Until a login succeeds, the master's time is the device's own; the login moves it to the
  // backend's.
  EXPECT_EQ(master().Time(), TestWorld::StartTime());
  const auto [success, message] = Login();
  ASSERT_TRUE(success) << message;
  EXPECT_EQ(message, "");
  EXPECT_TRUE(master().isInitialize);
  EXPECT_TRUE(backend->HasSession());
  EXPECT_FALSE(master().openid.empty());
  EXPECT_NE(master().openid, device.uniqueIdentifier);
  EXPECT_EQ(master().PostCount, 0);
  EXPECT_EQ(master().Time(), kBackendMoment);
  // No request is made here: the learned server time runs on with the device clock.
  Advance(90);
  EXPECT_EQ(master().Time(), kBackendMoment.AddSeconds(90));

  // The same device is the same account, and the new mail is counted.
  const std::string openId = master().openid;
  storage().SendMail(openId, "Hello", "gem", 3, serverSeconds + 3600);
  storage().SendMail(openId, "Again", "gold", 100, serverSeconds + 3600);
  // Mail sent at the backend is not pushed to the client; the count changes with the next login.
  ASSERT_TRUE(Login().first);
  EXPECT_EQ(master().openid, openId);
  EXPECT_EQ(master().PostCount, 2);
  const auto account = storage().FindAccount(openId);
  ASSERT_TRUE(account.has_value());
  EXPECT_EQ(account->nickname, "Tester");
  EXPECT_EQ(account->language, "English");
}

TEST_P(BackendFlowTest, FailuresReachTheCallerWithTheBackendsMessage) {
  // Before any login, requests carry no session.
  EXPECT_FALSE(Report(10));
  const CouponResult coupon = Coupon("ANY");
  EXPECT_FALSE(coupon.success);
  // A request that fails for want of a session still calls back, with Gold and 1 as type and
  // count.
  EXPECT_EQ(coupon.type, CostType::Gold);
  EXPECT_EQ(coupon.count, 1);
  EXPECT_FALSE(RankingRead());

  master().nickname = "";
  // The backend refuses this login over the nickname. The client then stays uninitialized and
  // keeps the device's time.
  const auto [success, message] = Login();
  EXPECT_FALSE(success);
  EXPECT_NE(message.find("nickname"), std::string::npos) << message;
  EXPECT_FALSE(master().isInitialize);
  EXPECT_EQ(master().Time(), TestWorld::StartTime());
}

TEST_P(BackendFlowTest, RankingIsReadHighestFirstWithOwnRankAndParties) {
  ASSERT_TRUE(Login().first);
  OtherPlayer("open-alice", "Alice", 50, R"({"partyMembers":[{"id":51001,"awaken":2}]})");
  // Records whose data yields no party must still take their place in the list, with no members,
  // and must not spoil the read for the others.
  OtherPlayer("open-bob", "Bob", 80, "");
  OtherPlayer("open-carol", "Carol", 10, "not json either");
  ASSERT_TRUE(Report(30));

  ASSERT_TRUE(RankingRead());
  ASSERT_EQ(master().rankers.size(), 4u);
  const std::vector<std::pair<std::string, int32_t>> expected = {
      {"Bob", 80}, {"Alice", 50}, {"Tester", 30}, {"Carol", 10}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(master().rankers[i].nickname, expected[i].first);
    EXPECT_EQ(master().rankers[i].score, expected[i].second);
  }
  ASSERT_EQ(master().rankers[1].data.partyMembers.size(), 1u);
  EXPECT_EQ(master().rankers[1].data.partyMembers[0].id, 51001);
  EXPECT_EQ(master().rankers[1].data.partyMembers[0].awaken, 2);
  EXPECT_TRUE(master().rankers[0].data.partyMembers.empty());
  EXPECT_TRUE(master().rankers[3].data.partyMembers.empty());
  // The own 30 comes after 80 and 50, which makes rank 3.
  EXPECT_EQ(master().myRank, 3);
}

TEST_P(BackendFlowTest, ScoresFromSevenHundredAndBannedPlayersAreNeverSent) {
  ASSERT_TRUE(Login().first);
  // Looks in the storage itself, because Report answers true even for a score that is held back.
  const auto ownScore = [&]() -> std::optional<int32_t> {
    for (const auto& record : storage().TopScores(master().totalRank, 10)) {
      if (record.open_id == master().openid) return record.score;
    }
    return std::nullopt;
  };
  // 700 is the first score held back and 699 the highest one sent. The caller hears success for
  // both.
  EXPECT_TRUE(Report(700));
  EXPECT_EQ(ownScore(), std::nullopt);
  EXPECT_TRUE(Report(699));
  EXPECT_EQ(ownScore(), 699);

  test().store().SetInt(SaveKeys::banned, 1);
  EXPECT_TRUE(Report(5));
  // The report of 5 is answered with success, yet the stored record keeps its 699.
  EXPECT_EQ(ownScore(), 699);
  // The ranking still reads for a banned player.
  EXPECT_TRUE(RankingRead());
  // The record from before the ban is the only one on the board, so it ranks first.
  EXPECT_EQ(master().myRank, 1);
}

TEST_P(BackendFlowTest, GameStartReportsTheStageWithThePartyInOrder) {
  ASSERT_TRUE(Login().first);
  user().SetLastClearedStage(42);
  StartGame();
  ASSERT_FALSE(stage().characters.empty());
  // Written key by key, as the record stores it: "id" before "awaken".
  nlohmann::ordered_json party = nlohmann::ordered_json::array();
  // The stored text is compared as a whole, so the heroes must be listed in the order in which the
  // stage holds them.
  for (const Character* hero : stage().characters) {
    party.push_back({{"id", hero->info->id}, {"awaken", hero->info->awaken}});
  }
  const std::string expected = nlohmann::ordered_json{{"partyMembers", party}}.dump();

  std::optional<backend::RankingRecord> own;
  // The game sends this report itself and the test gets no callback, so it polls the storage. The
  // limit is ten real seconds, apart from the game's clock, and each round steps a frame so that
  // the game can go on working.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!own && std::chrono::steady_clock::now() < deadline) {
    test().Step(1);
    for (const auto& record : storage().TopScores(master().totalRank, 10)) {
      if (record.open_id == master().openid) own = record;
    }
  }
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->score, 42);
  EXPECT_EQ(own->data, expected);
  EXPECT_TRUE(ranking_.scores.empty()) << "the report went past ServerMaster";
}

TEST_P(BackendFlowTest, RankingIsFetchedAtMostOncePerMinute) {
  ASSERT_TRUE(Login().first);
  OtherPlayer("open-alice", "Alice", 50, "");
  ASSERT_TRUE(RankingRead());
  ASSERT_EQ(master().rankers.size(), 1u);
  EXPECT_EQ(master().lastRankingCheckTime, master().Time());
  OtherPlayer("open-bob", "Bob", 80, "");

  // Within the minute the cache answers at once, without the new record.
  Advance(30);
  bool cached = false;
  // There is no Await here on purpose: the callback has to run before GetRankingData returns,
  // which shows that the cache answered.
  master().GetRankingData([&](bool success) { cached = success; });
  EXPECT_TRUE(cached);
  EXPECT_EQ(master().rankers.size(), 1u);

  // 30 and 31 seconds make 61 since the first fetch, just past the minute.
  Advance(31);
  ASSERT_TRUE(RankingRead());
  EXPECT_EQ(master().rankers.size(), 2u);
  const DateTime refreshed = master().lastRankingCheckTime;
  EXPECT_EQ(refreshed, master().Time());

  // A refused list leaves the time, so the next read fetches again at once.
  Advance(61);
  // With the board's name changed, the backend refuses the list. The rows already cached must
  // survive that, as well as the time.
  master().totalRank = "";
  EXPECT_FALSE(RankingRead());
  EXPECT_EQ(master().lastRankingCheckTime, refreshed);
  EXPECT_EQ(master().rankers.size(), 2u);
  master().totalRank = std::string(ServerMaster::buildTotalRank);
  OtherPlayer("open-carol", "Carol", 10, "");
  ASSERT_TRUE(RankingRead());
  EXPECT_EQ(master().rankers.size(), 3u);
}

TEST_P(BackendFlowTest, CouponsCreditTheirCurrencyOncePerAccount) {
  ASSERT_TRUE(Login().first);
  ASSERT_TRUE(storage().AddCoupon({"TREASURE5", "treasure", 5, {}, {}}, serverSeconds));
  // A coupon worth 0 reaches the caller as a failure, but with its own type and count, unlike a
  // refused one.
  ASSERT_TRUE(storage().AddCoupon({"NOTHING", "gem", 0, {}, {}}, serverSeconds));
  ASSERT_TRUE(storage().AddCoupon({"GEMS", "gem", 12, {}, {}}, serverSeconds));
  const int32_t gold = user().Gold();
  const int32_t gems = user().Gem();

  const CouponResult treasure = Coupon("TREASURE5");
  EXPECT_TRUE(treasure.success);
  // A treasure coupon is credited as gold.
  EXPECT_EQ(treasure.type, CostType::Gold);
  EXPECT_EQ(treasure.count, 5);
  EXPECT_EQ(user().Gold(), gold + 5);

  const CouponResult again = Coupon("TREASURE5");
  // The repeat is refused with Gold and 1, the same pair as without a session. These values look
  // like a real reward, so a caller must check success before showing or paying anything.
  EXPECT_FALSE(again.success);
  EXPECT_EQ(again.type, CostType::Gold);
  EXPECT_EQ(again.count, 1);
  EXPECT_EQ(user().Gold(), gold + 5);

  const CouponResult nothing = Coupon("NOTHING");
  EXPECT_FALSE(nothing.success);
  EXPECT_EQ(nothing.type, CostType::Gem);
  EXPECT_EQ(nothing.count, 0);
  EXPECT_EQ(user().Gem(), gems);

  EXPECT_TRUE(Coupon("GEMS").success);
  EXPECT_EQ(user().Gem(), gems + 12);
  EXPECT_FALSE(Coupon("gems").success) << "codes are compared exactly";
  EXPECT_EQ(user().Gem(), gems + 12);
}

TEST_P(BackendFlowTest, MailboxIsListedParsedAndUsed) {
  ASSERT_TRUE(Login().first);
  const std::string openId = master().openid;
  // The marker at the front sets isAD and is cut from the message. The postkey part sets isKey and
  // stays, since the message is then a key and not text to show.
  storage().SendMail(openId, "_isad_postkey.dailygift", "gem", 3, serverSeconds + 3600);
  storage().SendMail(openId, "Thanks for playing", "treasure", 1, serverSeconds + 60);
  // This login brings PostCount to 2, the number that the mailbox compares with its cache.
  ASSERT_TRUE(Login().first);
  ASSERT_EQ(master().PostCount, 2);

  ASSERT_TRUE(Mailbox());
  ASSERT_EQ(master().PostInfo.size(), 2u);
  // Both entries are copied, because using a mail removes it from PostInfo, and the removed one is
  // needed again for the second use.
  const PostInfo advert = master().PostInfo[0];
  EXPECT_TRUE(advert.isAD);
  EXPECT_TRUE(advert.isKey);
  EXPECT_EQ(advert.message, "postkey.dailygift");
  EXPECT_EQ(advert.rewardType, RewardType::Gem);
  EXPECT_EQ(advert.rewardCount, 3);
  EXPECT_EQ(advert.expiredTime, master().Time().AddHours(1));
  const PostInfo plain = master().PostInfo[1];
  EXPECT_FALSE(plain.isAD);
  EXPECT_FALSE(plain.isKey);
  EXPECT_EQ(plain.message, "Thanks for playing");
  EXPECT_EQ(plain.rewardType, RewardType::Treasure);
  EXPECT_EQ(plain.expiredTime, master().Time().AddMinutes(1));

  // As many cached as the login reported: answered from the cache.
  bool cached = false;
  master().PostboxItem([&](bool success) { cached = success; });
  EXPECT_TRUE(cached);

  const int32_t gems = user().Gem();
  ASSERT_TRUE(UseMail(advert));
  // The used entry leaves the cache without a new fetch, and the other one stays.
  ASSERT_EQ(master().PostInfo.size(), 1u);
  EXPECT_EQ(master().PostInfo[0].uid, plain.uid);
  EXPECT_EQ(user().Gem(), gems) << "the mailbox screen pays, not the use";
  // Used once at the backend: a second use fails and leaves the cache alone.
  EXPECT_FALSE(UseMail(advert));
  EXPECT_EQ(master().PostInfo.size(), 1u);

  // The cache now differs from the count, so the list is fetched again.
  ASSERT_TRUE(Mailbox());
  ASSERT_EQ(master().PostInfo.size(), 1u);
  EXPECT_EQ(master().PostInfo[0].uid, plain.uid);
}

TEST_P(BackendFlowTest, ResumeLogsInAgainAndQuitsOnAClockJump) {
  ASSERT_TRUE(Login().first);
  int focused = 0;
  // Declared after the counter and so destroyed before it: the event is static and outlives the
  // test, and must not reach a counter that is gone.
  Subscription focus = ServerMaster::FocusStageEvent.Subscribe([&] { ++focused; });
  // The event follows the new login, whose answer can take real time on its way, so the wait
  // sleeps a little between frames and gives up after ten seconds.
  const auto awaitFocus = [&](int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (focused < count && std::chrono::steady_clock::now() < deadline) {
      test().Step(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(focused, count);
  };

  // A resume without a pause before it is no return from the background.
  Application::RaisePause(false);
  test().Step(5);
  EXPECT_EQ(focused, 0);

  Application::RaisePause(true);
  EXPECT_FALSE(master().IsFocusState);
  Advance(600);
  storage().SendMail(master().openid, "While away", "gold", 10, serverSeconds + 3600);
  Application::RaisePause(false);
  EXPECT_TRUE(master().IsFocusState);
  awaitFocus(1);
  // Both clocks moved on by the same 600 seconds, so there is no jump to quit over.
  EXPECT_EQ(device.quitCount, 0);
  // The mail sent during the pause is counted, which shows that the resume logged in again.
  EXPECT_EQ(master().PostCount, 1);
  EXPECT_EQ(master().Time(), kBackendMoment.AddMinutes(10));

  // The device clock moved 25 s further than the server's while in the background.
  Application::RaisePause(true);
  // Advance would move both clocks alike, so each is moved by hand: 625 seconds here against 600
  // at the server.
  test().clock().Advance(625);
  serverSeconds += 600;
  Application::RaisePause(false);
  // The focus event still comes when the clocks disagree. The test device only counts the quit, so
  // the test can run on and check it.
  awaitFocus(2);
  EXPECT_EQ(device.quitCount, 1);
}

// Each test above runs once for each route, and BackendRouteName tells the two runs apart in the
// test names.
INSTANTIATE_TEST_SUITE_P(BothRoutes, BackendFlowTest,
                         ::testing::Values(BackendRoute::Embedded, BackendRoute::Server),
                         BackendRouteName);

}  // namespace
}  // namespace vanguard
