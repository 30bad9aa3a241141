/*
 * Tests the server master: its clock offset and game-day limits, and the requests it sends through
 * a backend client for login, mailbox, coupons, rankings and storage. Server time is the device
 * clock plus an offset taken from a server timestamp; a resume that would move the offset too far
 * quits through the fake device instead. The first fixture drives this with a hand-set clock and
 * no client of its own. The second gives the master a ScriptedBackend: a test sends a request,
 * writes the reply with Answer, and steps the world one frame so that Service delivers it.
 */
#include "online/server_master.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "battle/ranking_reporter.h"
#include "engine/application.h"
#include "online/backend_client.h"
#include "online/ranking_data.h"

#include "engine/date_time.h"
#include "engine/debug_log.h"
#include "engine/manual_clock.h"
#include "engine/platform.h"
#include "engine/world.h"
#include "support/class_event_test_door.h"
#include "support/test_device.h"

namespace vanguard {
namespace {

// 1700000000 in Unix seconds.
const DateTime kServerMoment(2023, 11, 14, 22, 13, 20);

class ServerMasterTest : public ::testing::Test {
 protected:
  ServerMasterTest() {
    Platform::SetClock(&clock);
    Platform::SetDevice(&device);
  }
  ~ServerMasterTest() override {
    Platform::SetClock(nullptr);
    Platform::SetDevice(nullptr);
  }

  // The device keeps its own idea of the time; only the offset brings it to the server's.
  LogCapture log;
  ManualClock clock{DateTime(2024, 3, 15, 12, 0, 0)};
  TestDevice device;
  World world;
  // Bound once, after the world is built. A test that destroys the master may not call through it
  // afterwards and asks Instance() for a new one, or compares the address only.
  ServerMaster& master = ServerMaster::Instance();
};

TEST_F(ServerMasterTest, IsTheServerClockWhileItLivesAndStartsWithoutOffset) {
  EXPECT_EQ(master.gameObject().name(), "ServerMaster");
  EXPECT_TRUE(master.gameObject().persistent());
  EXPECT_EQ(&ServerTime::Current(), &master);
  EXPECT_EQ(master.serverTimeSpan, TimeSpan::Zero);
  EXPECT_EQ(master.Time(), clock.UtcNow());

  // A non-zero offset first, so the return to plain device time below shows that the offset went
  // with the master.
  master.ApplyServerTimestamp(1700000000, false);
  GameObject::Destroy(&master.gameObject());
  world.Step(0.016f);
  EXPECT_NE(&ServerTime::Current(), &master);
  EXPECT_EQ(ServerTime::Current().Time(), clock.UtcNow());
  // Instance() makes a new master here, and it starts without the old offset.
  EXPECT_EQ(ServerMaster::Instance().serverTimeSpan, TimeSpan::Zero);
}

TEST_F(ServerMasterTest, TimestampSetsServerTimeThatRunsOnWithTheDeviceClock) {
  ASSERT_TRUE(master.ApplyServerTimestamp(1700000000, false));
  EXPECT_EQ(master.Time(), kServerMoment);
  EXPECT_EQ(master.Time().ToString(), "2023-11-14T22:13:20.0000000Z");

  clock.Advance(90.25);
  EXPECT_EQ(master.Time(), kServerMoment.AddSeconds(90.25));
  EXPECT_EQ(ServerTime::Current().Time(), kServerMoment.AddSeconds(90.25));
}

TEST_F(ServerMasterTest, DeviceClockRunningFastStillYieldsServerTime) {
  clock.Set(kServerMoment.AddHours(3));
  EXPECT_EQ(master.Time(), kServerMoment.AddHours(3));

  master.ApplyServerTimestamp(1700000000, false);
  // The offset is server minus device: 22:13:20 less 01:13:20 the next day is minus three hours.
  EXPECT_EQ(master.serverTimeSpan, TimeSpan::FromHours(-3));
  clock.Advance(60.0);
  EXPECT_EQ(master.Time(), kServerMoment.AddMinutes(1));
}

TEST_F(ServerMasterTest, ResumeLoginQuitsWhenTheOffsetJumpsMoreThanTwentySeconds) {
  struct Case {
    double deviceDriftSeconds;  // how far the device clock was moved in the background
    bool quits;
  };
  // The stored offset is zero here. With a drift of 20.5 the device has gone 620.5 seconds and the
  // server 600, so the new offset would be -20.5, a change above 20, and the game quits. Exactly
  // 20 is still accepted, and the sign makes no difference.
  for (const Case& c : {Case{15.0, false}, Case{-15.0, false}, Case{20.0, false}, Case{20.5, true},
                        Case{21.0, true}, Case{-21.0, true}, Case{-3600.0, true}}) {
    SCOPED_TRACE(c.deviceDriftSeconds);
    device.quitCount = 0;
    clock.Set(kServerMoment);
    ASSERT_TRUE(master.ApplyServerTimestamp(1700000000, false));
    const TimeSpan stored = master.serverTimeSpan;

    // Ten minutes in the background, with the device clock moved meanwhile.
    clock.Advance(600.0 + c.deviceDriftSeconds);
    const bool taken = master.ApplyServerTimestamp(1700000000 + 600, true);

    EXPECT_EQ(taken, !c.quits);
    EXPECT_EQ(device.quitCount, c.quits ? 1 : 0);
    if (c.quits) {
      EXPECT_EQ(master.serverTimeSpan, stored);
    } else {
      EXPECT_EQ(master.Time(), kServerMoment.AddMinutes(10));
    }
  }
}

TEST_F(ServerMasterTest, FirstLoginAcceptsAnyOffset) {
  // 400 days off would be far past the resume limit, but false marks a first login, which has
  // none.
  clock.Set(kServerMoment.AddDays(400));
  EXPECT_TRUE(master.ApplyServerTimestamp(1700000000, false));
  EXPECT_EQ(master.Time(), kServerMoment);
  EXPECT_EQ(device.quitCount, 0);
}

TEST_F(ServerMasterTest, GameDayBoundariesFollowServerTime) {
  struct Case {
    DateTime serverNow;
    DateTime next;
    DateTime before;
  };
  // The second before midnight, midnight itself, the day before a leap day and the end of a year.
  // At exactly 00:00 the day has already begun: the next reset is a full day away and the previous
  // one is now.
  const Case cases[] = {
      {DateTime(2024, 3, 15, 23, 59, 59), DateTime(2024, 3, 16), DateTime(2024, 3, 15)},
      {DateTime(2024, 3, 16), DateTime(2024, 3, 17), DateTime(2024, 3, 16)},
      {DateTime(2024, 2, 28, 12, 30, 0), DateTime(2024, 2, 29), DateTime(2024, 2, 28)},
      {DateTime(2023, 12, 31, 18, 0, 0), DateTime(2024, 1, 1), DateTime(2023, 12, 31)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serverNow.ToString());
    // Device clock five hours behind, so a boundary taken from it would be wrong.
    clock.Set(c.serverNow.AddHours(-5));
    master.ApplyServerTimestamp(c.serverNow.ToUnixSeconds(), false);
    EXPECT_EQ(master.NextResetTime(), c.next);
    EXPECT_EQ(master.BeforeResetTime(), c.before);
  }
  clock.Set(DateTime(2024, 3, 15, 23, 59, 59));
  master.serverTimeSpan = TimeSpan::Zero;
  EXPECT_EQ(master.NextResetTime() - master.Time(), TimeSpan::FromSeconds(1));
  clock.Advance(1.0);
  EXPECT_EQ(master.NextResetTime() - master.Time(), TimeSpan::FromHours(24));
  EXPECT_EQ(master.BeforeResetTime(), master.Time());
}

TEST_F(ServerMasterTest, TimestampTextThatIsNotASixtyFourBitIntegerChangesNothing) {
  master.ApplyServerTimestamp(1700000000, false);
  const TimeSpan stored = master.serverTimeSpan;
  // The whole text has to be a number: no blanks, exponent, fraction, plus sign or trailing
  // letter. The last one is above 9223372036854775807. Reading only a prefix, such as 17 from
  // "17e8", would look like a huge jump and quit, which the count after the loop rules out.
  for (const char* text : {"", "abc", " 1700000000", "1700000000 ", "1700000000x", "17e8",
                           "1700000000.5", "+1700000000", "99999999999999999999"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(master.ApplyServerTimestamp(std::string(text), true));
    EXPECT_EQ(master.serverTimeSpan, stored);
  }
  EXPECT_EQ(device.quitCount, 0);

  clock.Advance(30.0);
  // Thirty seconds on both clocks, so the offset does not change and the resume check passes.
  EXPECT_TRUE(master.ApplyServerTimestamp(std::string("1700000030"), true));
  EXPECT_EQ(master.Time(), kServerMoment.AddSeconds(30));
}

TEST_F(ServerMasterTest, TimestampsOutsideTheCalendarAreLoggedAndChangeNothing) {
  master.ApplyServerTimestamp(1700000000, false);
  const TimeSpan stored = master.serverTimeSpan;
  // The calendar runs from year 1 to year 9999. The last two values are the first second after it
  // and the last second before it; the int64 limits would overflow when scaled to any finer unit.
  for (int64_t seconds : {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(),
                          int64_t{253402300800} /* 10000-01-01 */, int64_t{-62135596801}}) {
    SCOPED_TRACE(seconds);
    EXPECT_FALSE(master.ApplyServerTimestamp(seconds, false));
    EXPECT_FALSE(master.ApplyServerTimestamp(std::to_string(seconds), true));
    EXPECT_EQ(master.serverTimeSpan, stored);
  }
  EXPECT_TRUE(log.Contains("outside the calendar"));
  EXPECT_EQ(device.quitCount, 0);
}

TEST_F(ServerMasterTest, ServerTimeAnswerInEitherForm) {
  struct Case {
    const char* name;
    bool success;
    nlohmann::json answer;
    bool changes;
  };
  const nlohmann::json fields = {{"year", 2023}, {"month", 11},   {"day", 14},
                                 {"hour", 22},   {"minutes", 13}, {"seconds", 20}};
  // Both forms present, the timestamp unreadable: the calendar fields are used instead.
  nlohmann::json badTimestamp = fields;
  badTimestamp["timestamp"] = "not a number";
  nlohmann::json badDate = fields;
  badDate["month"] = 13;
  nlohmann::json missingField = fields;
  missingField.erase("seconds");
  nlohmann::json textField = fields;
  textField["day"] = "14";

  const Case cases[] = {
      {"timestamp", true, {{"timestamp", "1700000000"}}, true},
      {"fields", true, fields, true},
      {"fields when the timestamp does not parse", true, badTimestamp, true},
      {"failed answer", false, {{"timestamp", "1700000000"}}, false},
      {"impossible date", true, badDate, false},
      {"missing field", true, missingField, false},
      {"field as text", true, textField, false},
      {"not an object", true, nlohmann::json::array({1700000000}), false},
      {"empty", true, nlohmann::json::object(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Seven minutes is an offset none of the answers would give, so finding it again means nothing
    // was written. Moving from it to the server's is far more than twenty seconds, yet no quit is
    // counted: this path has no limit.
    master.serverTimeSpan = TimeSpan::FromMinutes(7);
    master.UpdateServerTime(c.success, c.answer);
    if (c.changes) {
      EXPECT_EQ(master.Time(), kServerMoment);
    } else {
      EXPECT_EQ(master.serverTimeSpan, TimeSpan::FromMinutes(7));
    }
  }
  EXPECT_EQ(device.quitCount, 0);
}

// A backend whose answers the test writes: for the shapes of answer that no honest backend
// sends, which the game must still survive. Requests wait until the test answers them;
// answers wait for Service, as with a real client.
class ScriptedBackend final : public BackendClient {
 public:
  // One call waiting for its answer. The arguments are kept as JSON so a test can compare them in
  // one go.
  struct Request {
    std::string operation;
    nlohmann::json arguments;
    Completion done;
  };

  // Identity, nickname and language are stored at once and make no request, so a test can read
  // them straight after the login was sent.
  void SetIdentity(std::string uuid) override { identity = std::move(uuid); }
  void SetNickname(std::string name) override { nickname = std::move(name); }
  void SetLanguage(std::string name) override { language = std::move(name); }
  void Access(Completion done) override { Add("access", {}, std::move(done)); }
  void RankingList(std::string table, int32_t count, Completion done) override {
    Add("ranking list", {{"table", table}, {"count", count}}, std::move(done));
  }
  void PersonalRanking(std::string table, Completion done) override {
    Add("personal ranking", {{"table", table}}, std::move(done));
  }
  void RankingRecord(std::string table, int64_t score, std::string data, Completion done) override {
    Add("ranking record", {{"table", table}, {"score", score}, {"data", data}}, std::move(done));
  }
  void Coupon(std::string code, Completion done) override {
    Add("coupon", {{"code", code}}, std::move(done));
  }
  void MailboxList(Completion done) override { Add("mailbox list", {}, std::move(done)); }
  void MailboxItemUse(std::string uid, Completion done) override {
    Add("mailbox use", {{"uid", uid}}, std::move(done));
  }
  void StorageSave(std::string key, std::string value, bool isPrivate, Completion done) override {
    Add("storage save", {{"key", key}, {"value", value}, {"private", isPrivate}}, std::move(done));
  }
  void StorageLoad(std::string key, Completion done) override {
    Add("storage load", {{"key", key}}, std::move(done));
  }
  void ServerTime(Completion done) override { Add("server time", {}, std::move(done)); }
  void TransferCreate(std::string save, Completion done) override {
    Add("transfer create", {{"save", save}}, std::move(done));
  }
  void TransferRedeem(std::string code, Completion done) override {
    Add("transfer redeem", {{"code", code}}, std::move(done));
  }
  void TransferLook(std::string code, Completion done) override {
    Add("transfer look", {{"code", code}}, std::move(done));
  }

  void Service() override {
    std::vector<std::function<void()>> ready;
    // Taken out first: an answer's callback may send a request or lead to another answer, and
    // growing the vector being walked would break the loop. Whatever is added meanwhile waits for
    // the next Service.
    ready.swap(answers_);
    for (const auto& answer : ready) answer();
  }

  // Answers the oldest request; the answer reaches the game at the next Service.
  void Answer(nlohmann::json dictionary, bool success = true, std::string message = "") {
    // On an empty queue front() would be undefined, so the test fails here and Answer returns.
    ASSERT_FALSE(requests.empty()) << "no request to answer";
    // Leaves the queue now, not at Service, so front() is at once the next request to answer.
    Request request = std::move(requests.front());
    requests.pop_front();
    const std::string state(success ? successState : networkErrorState);
    answers_.push_back([request = std::move(request), state, message, dictionary] {
      request.done(state, message, dictionary.dump(), dictionary);
    });
  }

  std::deque<Request> requests;
  std::string identity;
  std::string nickname;
  std::string language;

 private:
  void Add(std::string operation, nlohmann::json arguments, Completion done) {
    requests.push_back({std::move(operation), std::move(arguments), std::move(done)});
  }

  std::vector<std::function<void()>> answers_;
};

class ServerMasterClientTest : public ServerMasterTest {
 protected:
  ServerMasterClientTest() {
    auto client = std::make_unique<ScriptedBackend>();
    // The master owns the client from the next line on. This pointer is for looking only and
    // dangles once the master is given another client.
    backend = client.get();
    master.Initialize(std::move(client));
  }
  // FocusStageEvent is static, so subscribers left by a test would reach the next one.
  ~ServerMasterClientTest() override { ClassEventTestDoor::Clear(ServerMaster::FocusStageEvent); }

  void Frame() { world.Step(0.016f); }

  ScriptedBackend* backend = nullptr;
};

TEST_F(ServerMasterClientTest, LoginSendsTheSettingsAndKeepsWhatItCannotRead) {
  master.uuid = "device-1";
  master.nickname = "Knight";
  // The answer below lacks open_id and has no number in postbox_count or server_timestamp, so this
  // account id, the 4 and the zero offset must still stand after a successful login.
  master.openid = "earlier";
  master.PostCount = 4;
  std::optional<std::pair<bool, std::string>> result;
  master.AccessEvent([&](bool success, const std::string& message) {
    result = {success, message};
  });
  EXPECT_EQ(backend->identity, "device-1");
  EXPECT_EQ(backend->nickname, "Knight");
  EXPECT_EQ(backend->language, "English");
  ASSERT_EQ(backend->requests.size(), 1u);
  EXPECT_EQ(backend->requests.front().operation, "access");

  backend->Answer({{"postbox_count", "many"}, {"server_timestamp", "soon"}, {"extra", 1}});
  EXPECT_FALSE(result.has_value()) << "answers wait for the main loop";
  Frame();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, std::make_pair(true, std::string()));
  EXPECT_TRUE(master.isInitialize);
  EXPECT_EQ(master.openid, "earlier");
  EXPECT_EQ(master.PostCount, 4);
  EXPECT_EQ(master.serverTimeSpan, TimeSpan::Zero);

  master.isInitialize = false;
  result.reset();
  master.AccessEvent([&](bool success, const std::string& message) {
    result = {success, message};
  });
  backend->Answer({{"open_id", "acc-7"}}, false, "server is down");
  Frame();
  EXPECT_EQ(*result, std::make_pair(false, std::string("server is down")));
  EXPECT_FALSE(master.isInitialize);
  EXPECT_EQ(master.openid, "earlier");
}

TEST_F(ServerMasterClientTest, WithoutAClientEveryRequestFailsOnTheNextFrame) {
  // Drops the fixture's client, so backend must not be used after this line.
  master.Initialize(nullptr);
  EXPECT_EQ(RankingReporter::Registered(), nullptr);
  std::optional<std::pair<bool, std::string>> login;
  std::optional<bool> ranking;
  std::optional<bool> mailbox;
  master.PostCount = 1;
  master.AccessEvent([&](bool success, const std::string& message) { login = {success, message}; });
  master.GetRankingData([&](bool success) { ranking = success; });
  master.PostboxItem([&](bool success) { mailbox = success; });
  // No completion runs inside the call that was given it; the failure comes on the next frame, the
  // same way as an answer from a client does.
  EXPECT_FALSE(login || ranking || mailbox);
  Frame();
  ASSERT_TRUE(login && ranking && mailbox);
  EXPECT_FALSE(login->first);
  EXPECT_FALSE(login->second.empty());
  EXPECT_FALSE(*ranking);
  EXPECT_FALSE(*mailbox);
  EXPECT_FALSE(master.isInitialize);
}

TEST_F(ServerMasterClientTest, ReportsTheRankingOnceInitializedAndStopsWhenGone) {
  EXPECT_EQ(RankingReporter::Registered(), &master);
  // A static call that reaches the master through its registration. The party is empty here, and
  // data is JSON written as text inside the arguments, not a nested object.
  RankingReporter::Report(12);
  ASSERT_EQ(backend->requests.size(), 1u);
  EXPECT_EQ(backend->requests.front().operation, "ranking record");
  EXPECT_EQ(backend->requests.front().arguments,
            (nlohmann::json{{"table", ServerMaster::buildTotalRank},
                            {"score", 12},
                            {"data", R"({"partyMembers":[]})"}}));
  EXPECT_EQ(ServerMaster::buildTotalRank.size(), 28u);

  GameObject::Destroy(&master.gameObject());
  Frame();
  EXPECT_EQ(RankingReporter::Registered(), nullptr);
}

TEST_F(ServerMasterClientTest, MailboxEntriesAreReadWhateverTheirShape) {
  master.PostCount = 3;
  std::optional<bool> result;
  master.PostboxItem([&](bool success) { result = success; });
  // Counts and expiry times come as text. In the first entry both markers are cut out, leaving "Hi
  // there", and 90 becomes ninety seconds from now. "Gem" with a capital matches no code and "x"
  // counts as 0. The plain string is skipped, so four elements give three entries; a missing or
  // unreadable expiry means now.
  const nlohmann::json items = nlohmann::json::array({
      {{"uid", "a"},
       {"message", "_isad_Hi_isad_ there"},
       {"item_code", "ncoupon"},
       {"item_count", "2"},
       {"expire_sec", "90"}},
      {{"uid", "b"}, {"message", "postkey.event"}, {"item_code", "Gem"}, {"item_count", "x"}},
      "not an entry",
      {{"uid", "c"}, {"item_code", "adskip"}, {"item_count", "1"}, {"expire_sec", "later"}},
  });
  backend->Answer({{"item", items}});
  Frame();
  ASSERT_EQ(result, true);
  ASSERT_EQ(master.PostInfo.size(), 3u);
  // The manual clock does not move with the frame, so this is also the time at which the answer
  // was read.
  const DateTime now = master.Time();

  const vanguard::PostInfo& first = master.PostInfo[0];
  EXPECT_EQ(first.uid, "a");
  EXPECT_TRUE(first.isAD);
  EXPECT_EQ(first.message, "Hi there");
  EXPECT_FALSE(first.isKey);
  EXPECT_EQ(first.rewardType, RewardType::NCoupon);
  EXPECT_EQ(first.rewardCount, 2);
  EXPECT_EQ(first.expiredTime, now.AddSeconds(90));

  const vanguard::PostInfo& second = master.PostInfo[1];
  EXPECT_FALSE(second.isAD);
  EXPECT_TRUE(second.isKey);
  EXPECT_EQ(second.rewardType, RewardType::Gold) << "codes are compared exactly";
  EXPECT_EQ(second.rewardCount, 0);
  EXPECT_EQ(second.expiredTime, now) << "no expiry: expires at once";

  const vanguard::PostInfo& third = master.PostInfo[2];
  EXPECT_EQ(third.message, "");
  EXPECT_EQ(third.rewardType, RewardType::ADSkip);
  EXPECT_EQ(third.expiredTime, now);

  // A failed list keeps the cache.
  master.PostCount = 5;
  master.PostboxItem([&](bool success) { result = success; });
  backend->Answer({}, false, "offline");
  Frame();
  EXPECT_EQ(result, false);
  EXPECT_EQ(master.PostInfo.size(), 3u);
}

TEST_F(ServerMasterClientTest, CouponWithoutAPositiveCountCreditsNothing) {
  struct Case {
    nlohmann::json answer;
    bool success;
    CostType type;
    int32_t count;
  };
  // Each ends with false. The first three were granted by the backend, but 0, -3 and an unreadable
  // count (taken as 0) are nothing to credit; type and count are still passed on. The refused
  // request gives Gold and 1 although its answer says gem and 9, so the flag has to be looked at
  // first.
  const Case cases[] = {
      {{{"item_code", "gem"}, {"item_count", "0"}}, true, CostType::Gem, 0},
      {{{"item_code", "gem"}, {"item_count", "-3"}}, true, CostType::Gem, -3},
      {{{"item_code", "resetpoint"}, {"item_count", "lots"}}, true, CostType::ResetPoint, 0},
      {{{"item_code", "gem"}, {"item_count", "9"}}, false, CostType::Gold, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.dump());
    std::optional<std::tuple<bool, CostType, int32_t>> result;
    master.UseCoupon("CODE", [&](bool success, CostType type, int32_t count) {
      result = {success, type, count};
    });
    backend->Answer(c.answer, c.success, "refused");
    Frame();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, std::make_tuple(false, c.type, c.count));
  }
}

TEST_F(ServerMasterClientTest, RankingEntriesAreReadWhateverTheirShape) {
  std::optional<bool> result;
  master.GetRankingData([&](bool success) { result = success; });
  ASSERT_EQ(backend->requests.front().arguments,
            (nlohmann::json{{"table", ServerMaster::buildTotalRank}, {"count", 30}}));
  // The 7 is skipped, and "high" reads as a score of 0. The rest are sorted by score: Top 90, Low
  // 3, Broken 0. In Top's party the member with a text id is left out, so one of two remains.
  backend->Answer({{"list",
                    {{{"nickname", "Low"}, {"score", "3"}},
                     7,
                     {{"nickname", "Broken"}, {"score", "high"}, {"data", "{"}},
                     {{"nickname", "Top"},
                      {"score", "90"},
                      {"data", R"({"partyMembers":[{"id":1,"awaken":6},{"id":"2"}]})"}}}}});
  Frame();
  // The personal rank does not parse: false, and the minute starts all the same.
  ASSERT_EQ(backend->requests.front().operation, "personal ranking");
  // The fetch takes two answers, the list and then the personal rank. "first" is no number, which
  // leaves the rank at -1 and makes the whole result false, while the rankers already read are
  // kept.
  backend->Answer({{"ranking", "first"}});
  Frame();
  EXPECT_EQ(result, false);
  EXPECT_EQ(master.myRank, -1);
  EXPECT_EQ(master.lastRankingCheckTime, master.Time());
  ASSERT_EQ(master.rankers.size(), 3u);
  EXPECT_EQ(master.rankers[0].nickname, "Top");
  ASSERT_EQ(master.rankers[0].data.partyMembers.size(), 1u);
  EXPECT_EQ(master.rankers[0].data.partyMembers[0].awaken, 6);
  EXPECT_EQ(master.rankers[1].nickname, "Low");
  EXPECT_EQ(master.rankers[2].nickname, "Broken");
  EXPECT_EQ(master.rankers[2].score, 0);
}

TEST_F(ServerMasterClientTest, ResumeWithAFailedLoginStillRaisesFocus) {
  int focused = 0;
  Subscription focus = ServerMaster::FocusStageEvent.Subscribe([&] { ++focused; });
  Application::RaisePause(true);
  EXPECT_TRUE(backend->requests.empty());
  Application::RaisePause(false);
  ASSERT_EQ(backend->requests.size(), 1u);
  backend->Answer({}, false, "no network");
  Frame();
  EXPECT_EQ(focused, 1);
  EXPECT_EQ(device.quitCount, 0);
}

TEST_F(ServerMasterClientTest, ResumeBeforeTheFirstLoginHasNoOffsetToCheck) {
  // Back from the background on the title screen, with the device clock an hour off.
  clock.Set(kServerMoment.AddHours(1));
  Application::RaisePause(true);
  Application::RaisePause(false);
  // Device an hour ahead: this sets an offset of -3600 seconds without a quit, since no earlier
  // one exists to compare with.
  backend->Answer({{"server_timestamp", "1700000000"}});
  Frame();
  EXPECT_EQ(device.quitCount, 0);
  EXPECT_EQ(master.Time(), kServerMoment);

  // From now on the offset is known, and a jump quits.
  Application::RaisePause(true);
  // The device moves a minute while the server repeats its timestamp, so the offset would go from
  // -3600 to -3660: 60 is over the limit of 20.
  clock.Advance(60.0);
  Application::RaisePause(false);
  backend->Answer({{"server_timestamp", "1700000000"}});
  Frame();
  EXPECT_EQ(device.quitCount, 1);
}

TEST_F(ServerMasterClientTest, InitializeTakesTheProgramsClient) {
  ServerMaster::SetClientFactory([] { return std::make_unique<ScriptedBackend>(); });
  // A client in use stays, with the answers it still owes.
  master.AccessEvent({});
  master.Initialize();
  EXPECT_EQ(master.Client(), backend);
  EXPECT_EQ(backend->requests.size(), 1u);

  // Handing over null throws the first backend away, so from here the test works with made and no
  // longer with backend. With no client in place, the plain Initialize asks the factory for one.
  master.Initialize(nullptr);
  master.Initialize();
  auto* made = dynamic_cast<ScriptedBackend*>(master.Client());
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->requests.empty());
  master.AccessEvent({});
  EXPECT_EQ(made->requests.size(), 1u);

  master.Initialize(nullptr);
  ServerMaster::SetClientFactory(
      []() -> std::unique_ptr<BackendClient> { throw std::runtime_error("disk full"); });
  // The exception stops inside Initialize: it is logged and the master is left without a client.
  master.Initialize();
  EXPECT_EQ(master.Client(), nullptr);
  EXPECT_TRUE(log.Contains("disk full"));
  // The factory is static; emptying it also keeps the throwing one from later tests.
  ServerMaster::SetClientFactory({});
  master.Initialize();
  EXPECT_EQ(master.Client(), nullptr);
}

TEST_F(ServerMasterClientTest, StorageAndServerTimeRequests) {
  master.Save("slot", "value 1");
  master.Load("slot");
  master.UpdateServerTime();
  ASSERT_EQ(backend->requests.size(), 3u);
  EXPECT_EQ(backend->requests[0].arguments,
            (nlohmann::json{{"key", "slot"}, {"value", "value 1"}, {"private", false}}));
  EXPECT_EQ(backend->requests[1].arguments, (nlohmann::json{{"key", "slot"}}));
  EXPECT_EQ(backend->requests[2].operation, "server time");
  // Answers go out in the order of the requests: save, load, server time. Bare braces make a null
  // JSON value in nlohmann, not an empty object.
  backend->Answer({});
  backend->Answer({{"value", "value 1"}});
  backend->Answer({{"timestamp", "1700000000"}});
  Frame();
  EXPECT_TRUE(log.Contains("value 1"));
  EXPECT_EQ(master.Time(), kServerMoment);
}

TEST(RankingDataTest, TextFormKeepsPartyOrderAndReadsAnythingSafely) {
  RankingData data;
  data.partyMembers = {{51001, 2}, {41002, 0}};
  // Compared as exact text: id comes before awaken, although nlohmann's default json would sort
  // the keys and put awaken first.
  EXPECT_EQ(data.ToJson(), R"({"partyMembers":[{"id":51001,"awaken":2},{"id":41002,"awaken":0}]})");
  const RankingData back = RankingData::FromJson(data.ToJson());
  ASSERT_EQ(back.partyMembers.size(), 2u);
  EXPECT_EQ(back.partyMembers[1].id, 41002);
  // No text, null, a list, broken JSON, a partyMembers of the wrong kind and none at all: each
  // gives an empty party and no exception.
  for (const char* text : {"", "null", "[]", "{", R"({"partyMembers":{}})", R"({"other":[]})"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(RankingData::FromJson(text).partyMembers.empty());
  }
}

TEST(ServerMasterRewardTypeTest, CodesMapExactly) {
  // The last three match no code, "Gem" because of its capital, and fall back to Gold.
  const std::pair<const char*, RewardType> cases[] = {
      {"gold", RewardType::Gold},
      {"resetpoint", RewardType::ResetPoint},
      {"gem", RewardType::Gem},
      {"ncoupon", RewardType::NCoupon},
      {"pcoupon", RewardType::PCoupon},
      {"treasure", RewardType::Treasure},
      {"adskip", RewardType::ADSkip},
      {"Gem", RewardType::Gold},
      {"premiumticket", RewardType::Gold},
      {"", RewardType::Gold},
  };
  for (const auto& [code, type] : cases) {
    EXPECT_EQ(ServerMaster::GetRewardType(code), type) << code;
  }
}

}  // namespace
}  // namespace vanguard
