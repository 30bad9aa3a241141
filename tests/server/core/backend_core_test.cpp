/*
 * Drives the backend's request handler in process: routes, JSON bodies and session tokens go
 * straight into BackendCore::Handle(), and the tests read the status and body that come back. A
 * player is logged in first, and the token from that reply accompanies later requests. The core
 * runs on a SQLite file in the test's own folder and reads its time from now_, so a test moves the
 * clock to the exact second of an expiry, or builds a second core over the same file to play a
 * restart. Scores, counts and times in the replies are strings.
 */
#include "server/core/backend_core.h"

#include <gtest/gtest.h>

#include <cctype>

#include <unistd.h>
#include <filesystem>

#include "server/storage/backend_storage.h"
#include "server/storage/sqlite_backend_storage.h"

namespace vanguard::backend {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class BackendCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::temp_directory_path() /
              ("vanguard-core-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    Open();
  }
  void TearDown() override {
    // The core owns the storage, so it must go before the folder that holds the database file.
    core_.reset();
    fs::remove_all(folder_);
  }

  void Open() {
    // Assigning alone would build the new core while the old one still had the database open; a
    // restart closes it first.
    core_.reset();
    // Unmetered: the rules against cheating and flooding are tested on the server program.
    core_ = std::make_unique<BackendCore>(
        std::make_unique<SqliteBackendStorage>(folder_ / "backend.sqlite"), [this] { return now_; },
        BackendRules::Lenient());
  }

  struct Session {
    std::string token;
    std::string open_id;
  };

  // ASSERT cannot be used in a function that returns a value, so a failed login is recorded and
  // yields empty strings, with which later requests are refused.
  Session Login(const std::string& device, const std::string& nickname = "Player") {
    const BackendReply reply = core_->Handle(
        "/login", {{"device_id", device}, {"nickname", nickname}, {"language", "English"}}, "");
    EXPECT_EQ(reply.status, 200) << reply.body.dump();
    return {reply.body.value("token", ""), reply.body.value("open_id", "")};
  }

  BackendReply Call(const Session& session, std::string_view route, json body = json::object()) {
    return core_->Handle(route, body, session.token);
  }

  json Ok(const Session& session, std::string_view route, json body = json::object()) {
    const BackendReply reply = Call(session, route, std::move(body));
    EXPECT_EQ(reply.status, 200) << route << " " << reply.body.dump();
    return reply.body;
  }

  fs::path folder_;
  // The core's clock reads this member through the captured this, so a change counts from the next
  // request on, with no reopening.
  int64_t now_ = 1700000000;
  std::unique_ptr<BackendCore> core_;
};

TEST_F(BackendCoreTest, LoginKeepsTheAccountOfADeviceAndAnswersTexts) {
  const BackendReply first = core_->Handle(
      "/login", {{"device_id", "phone-1"}, {"nickname", "Ana"}, {"language", "Korean"}}, "");
  ASSERT_EQ(first.status, 200) << first.body.dump();
  // contains() is asked first because operator[] on a const json object must not be given a
  // missing key.
  for (const char* key : {"token", "open_id", "postbox_count", "server_timestamp"}) {
    ASSERT_TRUE(first.body.contains(key) && first.body[key].is_string()) << key;
  }
  EXPECT_EQ(first.body["server_timestamp"], "1700000000");
  EXPECT_EQ(first.body["postbox_count"], "0");
  EXPECT_EQ(first.body["token"].get<std::string>().size(), 64u);
  // The account id is shown to other players, so it must not give the device away.
  EXPECT_EQ(first.body["open_id"].get<std::string>().find("phone-1"), std::string::npos);

  now_ += 60;
  const Session again = Login("phone-1", "Ana");
  EXPECT_EQ(again.open_id, first.body["open_id"]);
  EXPECT_NE(again.token, first.body["token"]);
  EXPECT_NE(Login("phone-2").open_id, again.open_id);

  Open();  // a restarted server still knows the device and its session
  EXPECT_EQ(Login("phone-1").open_id, again.open_id);
  // The token was issued before the reopening and before another login of the same device, so
  // sessions are stored in the file and a new one does not end an older one.
  EXPECT_EQ(Ok(again, "/time")["timestamp"], "1700000060");
}

TEST_F(BackendCoreTest, RequestsNeedTheirOwnValidSession) {
  const Session ana = Login("ana");
  const Session ben = Login("ben");
  Ok(ana, "/storage/save", {{"key", "slot"}, {"value", "ana's"}});
  // Saves are kept per account: ben's key of the same name is unset, and loading an unset key
  // succeeds with an empty value.
  EXPECT_EQ(Ok(ben, "/storage/load", {{"key", "slot"}})["value"], "");
  EXPECT_EQ(Ok(ana, "/storage/load", {{"key", "slot"}})["value"], "ana's");

  // Changes the first character to one that surely differs: 'a' becomes 'b' and anything else
  // becomes 'a'. The length stays right, so the token is wrong by a single character.
  std::string forged = ana.token;
  forged[0] = forged[0] == 'a' ? 'b' : 'a';
  for (const std::string& token : {std::string(), forged, ana.open_id, std::string(500, 'a')}) {
    const BackendReply reply = core_->Handle("/storage/load", {{"key", "slot"}}, token);
    EXPECT_EQ(reply.status, 401) << token;
    EXPECT_TRUE(reply.body["error"].is_string());
  }
  // An unknown route is 404 with a session and without one, so that answer comes ahead of the
  // session check.
  EXPECT_EQ(core_->Handle("/no/such/route", json::object(), ana.token).status, 404);
  EXPECT_EQ(core_->Handle("/no/such/route", json::object(), "").status, 404);

  // 30 * 24 * 3600 is 2592000 seconds; a session that is exactly that old is already refused.
  now_ += 30 * 24 * 3600;  // sessions end after a month
  EXPECT_EQ(Call(ana, "/time").status, 401);
  EXPECT_EQ(Ok(Login("ana"), "/storage/load", {{"key", "slot"}})["value"], "ana's");
}

TEST_F(BackendCoreTest, RefusesBadInputWithAReason) {
  const Session player = Login("device");
  const std::string code64(64, 'c');
  const std::string code65(65, 'c');
  struct Case {
    const char* route;
    json body;
    int status;
  };
  // The two Hangul nicknames have 24 and 25 characters. The first is 72 bytes in UTF-8, so the
  // limit counts characters. In "\xC3\x28" the first byte announces a second that does not follow.
  // 18446744073709551615 is 2^64 - 1, which would become -1 as a signed number, and 4294967296 is
  // 2^32, which would become 0 if cut to 32 bits. A ranking's data may be empty or the text of a
  // JSON object, while an array is refused.
  const Case cases[] = {
      {"/login", {{"nickname", "A"}, {"language", "English"}}, 400},
      {"/login", {{"device_id", ""}, {"nickname", "A"}, {"language", "English"}}, 400},
      {"/login", {{"device_id", 5}, {"nickname", "A"}, {"language", "English"}}, 400},
      {"/login", {{"device_id", "d"}, {"nickname", ""}, {"language", "English"}}, 400},
      {"/login", {{"device_id", "d"}, {"nickname", "A"}}, 400},
      {"/login", json::array({"device_id", "d"}), 400},
      {"/nickname", {{"nickname", "가나다라마바사아자차카타파하가나다라마바사아자차"}}, 200},
      {"/nickname", {{"nickname", "가나다라마바사아자차카타파하가나다라마바사아자차카"}}, 400},
      {"/nickname", {{"nickname", std::string(24, 'n')}}, 200},
      {"/nickname", {{"nickname", "line\nbreak"}}, 400},
      {"/nickname", {{"nickname", "\xC3\x28"}}, 400},
      {"/nickname", {{"nickname", nullptr}}, 400},
      {"/nickname", json::object(), 400},
      {"/ranking/record", {{"table", "t"}, {"score", 699}, {"data", ""}}, 200},
      {"/ranking/record", {{"table", "t"}, {"score", 700}, {"data", ""}}, 400},
      {"/ranking/record", {{"table", "t"}, {"score", -1}, {"data", ""}}, 400},
      {"/ranking/record", {{"table", "t"}, {"score", 18446744073709551615u}, {"data", ""}}, 400},
      {"/ranking/record", {{"table", "t"}, {"score", "5"}, {"data", ""}}, 400},
      {"/ranking/record", {{"table", "t"}, {"score", 5.5}, {"data", ""}}, 400},
      {"/ranking/record", {{"table", "t"}, {"score", 5}}, 400},
      {"/ranking/record", {{"table", "t"}, {"score", 5}, {"data", "{not json"}}, 400},
      {"/ranking/record", {{"table", "t"}, {"score", 5}, {"data", "[1,2]"}}, 400},
      {"/ranking/record", {{"table", code65}, {"score", 5}, {"data", ""}}, 400},
      {"/ranking/list", {{"table", code64}, {"count", 30}}, 200},
      {"/ranking/list", {{"table", "t"}, {"count", 0}}, 400},
      {"/ranking/list", {{"table", "t"}, {"count", 4294967296}}, 400},
      {"/ranking/list", {{"table", "t"}}, 400},
      {"/ranking/mine", json::object(), 400},
      {"/coupon/use", {{"code", code65}}, 400},
      {"/coupon/use", {{"code", ""}}, 400},
      {"/coupon/use", {{"code", 12}}, 400},
      {"/postbox/use", json::object(), 400},
      {"/postbox/use", {{"uid", 3}}, 400},
      {"/storage/save", {{"key", "k"}}, 400},
      {"/storage/save", {{"key", "k"}, {"value", 5}}, 400},
      {"/storage/save", {{"key", "k"}, {"value", std::string(70000, 'v')}}, 400},
      {"/storage/load", {{"key", code65}}, 400},
      {"/time", json::array(), 400},
  };
  for (const Case& c : cases) {
    const BackendReply reply = core_->Handle(c.route, c.body, player.token);
    // The message is dumped with the replace handler because a plain dump() throws on the nickname
    // that is not valid UTF-8.
    EXPECT_EQ(reply.status, c.status)
        << c.route << " " << c.body.dump(-1, ' ', false, json::error_handler_t::replace);
    if (c.status != 200) {
      EXPECT_TRUE(reply.body["error"].is_string()) << c.route;
    }
  }
}

TEST_F(BackendCoreTest, RankingOrdersScoresSharesRanksAndFindsTheOwnRank) {
  const Session ana = Login("ana", "Ana");
  const Session ben = Login("ben", "Ben");
  const Session cat = Login("cat", "Cat");
  const Session dan = Login("dan", "Dan");
  const std::string party = R"({"partyMembers":[{"id":51001,"awaken":2}]})";
  Ok(ana, "/ranking/record", {{"table", "total"}, {"score", 30}, {"data", party}});
  now_ += 1;  // Ana reached 30 first, so she is listed ahead of Cat
  Ok(ben, "/ranking/record", {{"table", "total"}, {"score", 45}, {"data", ""}});
  Ok(cat, "/ranking/record", {{"table", "total"}, {"score", 30}, {"data", ""}});
  Ok(dan, "/ranking/record", {{"table", "total"}, {"score", 12}, {"data", ""}});
  Ok(dan, "/ranking/record", {{"table", "weekly"}, {"score", 99}, {"data", ""}});

  const json list = Ok(ana, "/ranking/list", {{"table", "total"}, {"count", 30}})["list"];
  ASSERT_EQ(list.size(), 4u);
  // Equal scores share a rank and the next rank skips ahead: 45 is 1, both 30s are 2, and 12 is 4
  // because three players are ahead.
  const std::pair<const char*, const char*> expected[] = {
      {"1", "Ben"}, {"2", "Ana"}, {"2", "Cat"}, {"4", "Dan"}};
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i]["rank"], expected[i].first) << i;
    EXPECT_EQ(list[i]["nickname"], expected[i].second) << i;
  }
  EXPECT_EQ(list[0]["score"], "45");
  EXPECT_EQ(list[1]["data"], party);
  EXPECT_EQ(list[1]["open_id"], ana.open_id);
  EXPECT_EQ(Ok(ana, "/ranking/list", {{"table", "total"}, {"count", 2}})["list"].size(), 2u);

  EXPECT_EQ(Ok(ben, "/ranking/mine", {{"table", "total"}})["ranking"], "1");
  EXPECT_EQ(Ok(cat, "/ranking/mine", {{"table", "total"}})["ranking"], "2");
  EXPECT_EQ(Ok(dan, "/ranking/mine", {{"table", "total"}})["ranking"], "4");
  EXPECT_EQ(Ok(dan, "/ranking/mine", {{"table", "weekly"}})["ranking"], "1");
  // No record in the table is not an error: the request succeeds and the rank is "-1".
  EXPECT_EQ(Ok(ana, "/ranking/mine", {{"table", "weekly"}})["ranking"], "-1");

  // A new record replaces the old one, and a renamed player is listed under the new name.
  Ok(dan, "/ranking/record", {{"table", "total"}, {"score", 50}, {"data", ""}});
  Ok(dan, "/nickname", {{"nickname", "Danny"}});
  // Dan's 50 now leads and Ben's 45 follows, so Cat's 30 moves from rank 2 to 3.
  EXPECT_EQ(Ok(cat, "/ranking/mine", {{"table", "total"}})["ranking"], "3");
  // The rename came after the score, so the list takes the name from the account and not from what
  // was recorded with the score.
  const json after = Ok(ana, "/ranking/list", {{"table", "total"}, {"count", 1}})["list"];
  EXPECT_EQ(after[0]["nickname"], "Danny");
}

TEST_F(BackendCoreTest, CouponsPayOncePerAccountWithinTheirLimitAndExpiry) {
  // The storage belongs to the core, so this reference would dangle after Open().
  BackendStorage& storage = core_->storage();
  // GIFT pays two accounts and has no expiry; LATE has no limit and ends 100 seconds from now.
  ASSERT_TRUE(storage.AddCoupon({"GIFT", "gem", 50, 2, std::nullopt}, now_));
  ASSERT_TRUE(storage.AddCoupon({"LATE", "gold", 5, std::nullopt, now_ + 100}, now_));
  const Session a = Login("a");
  const Session b = Login("b");
  const Session c = Login("c");

  const json paid = Ok(a, "/coupon/use", {{"code", "GIFT"}});
  EXPECT_EQ(paid["item_code"], "gem");
  EXPECT_EQ(paid["item_count"], "50");
  struct Case {
    const Session* who;
    const char* code;
    int status;
    const char* error_part;
  };
  // 99 seconds in, LATE has one second left.
  now_ += 99;
  // The order of the rows matters. b takes the second and last GIFT, so c meets the limit, while
  // a, who has had one, is told so instead. Codes are matched by case, which makes "gift" unknown.
  const Case cases[] = {
      {&a, "GIFT", 400, "already"}, {&b, "GIFT", 200, ""}, {&c, "GIFT", 400, "used as often"},
      {&a, "gift", 400, "unknown"}, {&a, "LATE", 200, ""}, {&a, "LATE", 400, "already"},
  };
  for (const Case& each : cases) {
    const BackendReply reply = Call(*each.who, "/coupon/use", {{"code", each.code}});
    EXPECT_EQ(reply.status, each.status) << each.code << " " << reply.body.dump();
    if (each.status != 200) {
      EXPECT_NE(reply.body.value("error", "").find(each.error_part), std::string::npos)
          << reply.body.dump();
    }
  }
  now_ += 1;
  const BackendReply expired = Call(b, "/coupon/use", {{"code", "LATE"}});
  EXPECT_EQ(expired.status, 400);
  EXPECT_NE(expired.body.value("error", "").find("expired"), std::string::npos);
}

// A save travels once: the code another device types takes it, in any case and with
// dashes, then never again; an untaken code lapses after a day; an account makes a few
// codes an hour, and a server restart keeps them.
TEST_F(BackendCoreTest, TransferCodesCarryASaveOnceWithinADayAndAFewAnHour) {
  const Session from = Login("old phone");
  const Session to = Login("new phone");
  const json made = Ok(from, "/transfer/create", {{"save", "the whole save"}});
  const std::string code = made.value("code", "");
  ASSERT_EQ(code.size(), 12u);
  EXPECT_EQ(code.find_first_of("0O1I"), std::string::npos) << code;
  EXPECT_EQ(made.value("expires_at", ""), std::to_string(now_ + 24 * 60 * 60));

  // A space is accepted as a separator too: ABCDEFGHJKLM would be typed as abcd-efgh jklm.
  std::string typed = code.substr(0, 4) + "-" + code.substr(4, 4) + " " + code.substr(8);
  // tolower() is undefined for negative values other than EOF, which a plain char may have, hence
  // the cast.
  for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  Open();
  // Looking leaves the code as it was, for the player to compare first.
  EXPECT_EQ(Ok(to, "/transfer/look", {{"code", typed}}).value("save", ""), "the whole save");
  EXPECT_EQ(Ok(to, "/transfer/look", {{"code", code}}).value("save", ""), "the whole save");
  EXPECT_EQ(Ok(to, "/transfer/redeem", {{"code", typed}}).value("save", ""), "the whole save");
  // A used code no longer shows the save either; 410 tells it from a code that was never made,
  // which is 404 below.
  EXPECT_EQ(Call(to, "/transfer/look", {{"code", code}}).status, 410);
  const BackendReply again = Call(to, "/transfer/redeem", {{"code", code}});
  EXPECT_EQ(again.status, 410);
  EXPECT_NE(again.body.value("error", "").find("already been used"), std::string::npos);
  EXPECT_EQ(Call(to, "/transfer/redeem", {{"code", "ABCDEFGHJKLM"}}).status, 404);

  const std::string lapsing = Ok(from, "/transfer/create", {{"save", "x"}}).value("code", "");
  // A whole day brings the clock to expires_at exactly, and the code is refused in that second.
  now_ += 24 * 60 * 60;
  const BackendReply lapsed = Call(to, "/transfer/redeem", {{"code", lapsing}});
  EXPECT_EQ(lapsed.status, 410);
  EXPECT_NE(lapsed.body.value("error", "").find("expired"), std::string::npos);

  // The two codes made above are a day old and no longer count, so five succeed and the sixth is
  // refused.
  for (int i = 0; i < 5; ++i) Ok(from, "/transfer/create", {{"save", "x"}});
  const BackendReply limited = Call(from, "/transfer/create", {{"save", "x"}});
  EXPECT_EQ(limited.status, 429);
  EXPECT_GT(limited.retry_after, 0);
  now_ += 3601;
  Ok(from, "/transfer/create", {{"save", "x"}});
  EXPECT_EQ(Call(from, "/transfer/create", {{"save", ""}}).status, 400);
  EXPECT_EQ(Call(from, "/transfer/create", {{"save", 5}}).status, 400);
}

TEST_F(BackendCoreTest, MailboxListsLiveItemsAndUsesEachOnce) {
  const Session a = Login("a");
  const Session b = Login("b");
  BackendStorage& storage = core_->storage();
  const auto soon = storage.SendMail(a.open_id, "_isad_postkey.daily", "gem", 10, now_ + 10);
  const auto later = storage.SendMail(a.open_id, "Welcome back", "treasure", 20003, now_ + 3600);
  // The ids are optional and are dereferenced below, so a failed send must end the test here.
  ASSERT_TRUE(soon && later);
  // Login() drops the mailbox count, so the request is made by hand; the session a got earlier
  // keeps working afterwards.
  const BackendReply relog = core_->Handle(
      "/login", {{"device_id", "a"}, {"nickname", "Player"}, {"language", "English"}}, "");
  EXPECT_EQ(relog.body["postbox_count"], "2");

  json items = Ok(a, "/postbox/list")["item"];
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]["uid"], *soon);
  EXPECT_EQ(items[0]["message"], "_isad_postkey.daily");
  EXPECT_EQ(items[0]["item_code"], "gem");
  EXPECT_EQ(items[0]["item_count"], "10");
  // This is the time left and not a point in time: the mail expires at now_ + 10.
  EXPECT_EQ(items[0]["expire_sec"], "10");
  EXPECT_EQ(items[1]["item_count"], "20003");
  EXPECT_TRUE(Ok(b, "/postbox/list")["item"].empty());
  EXPECT_EQ(Call(b, "/postbox/use", {{"uid", *later}}).status, 400);  // not b's item

  Ok(a, "/postbox/use", {{"uid", *later}});
  const BackendReply twice = Call(a, "/postbox/use", {{"uid", *later}});
  EXPECT_EQ(twice.status, 400);
  EXPECT_NE(twice.body.value("error", "").find("already"), std::string::npos);

  // One item is used and the other has just reached its expiry, so the list is empty for two
  // different reasons.
  now_ += 10;
  EXPECT_TRUE(Ok(a, "/postbox/list")["item"].empty());
  const BackendReply expired = Call(a, "/postbox/use", {{"uid", *soon}});
  EXPECT_EQ(expired.status, 400);
  EXPECT_NE(expired.body.value("error", "").find("expired"), std::string::npos);
  // Pasted into a query this text would match every row; as a value it is an id that matches
  // nothing.
  EXPECT_EQ(Call(a, "/postbox/use", {{"uid", "' OR 1=1 --"}}).status, 400);
}

TEST_F(BackendCoreTest, PlayerTextWithSqlMetacharactersComesBackVerbatim) {
  const std::string nasty = "x'); DROP TABLE accounts;--";
  // The text has 27 characters and a nickname may have 24, so the nickname is cut to end after
  // "accounts".
  const Session player = Login(nasty, nasty.substr(0, 24));
  ASSERT_FALSE(player.token.empty());
  const std::string party = R"({"partyMembers":[{"id":51001,"awaken":1}]})";
  Ok(player, "/ranking/record", {{"table", nasty}, {"score", 3}, {"data", party}});
  const json list = Ok(player, "/ranking/list", {{"table", nasty}, {"count", 5}})["list"];
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["nickname"], nasty.substr(0, 24));
  EXPECT_EQ(list[0]["data"], party);
  Ok(player, "/storage/save", {{"key", nasty}, {"value", nasty}});
  EXPECT_EQ(Ok(player, "/storage/load", {{"key", nasty}})["value"], nasty);
  EXPECT_EQ(Call(player, "/coupon/use", {{"code", "' OR '1'='1"}}).status, 400);
  EXPECT_EQ(Login(nasty).open_id, player.open_id);
}

}  // namespace
}  // namespace vanguard::backend
