// What the ranking of the vanguard-server program lets players claim: parties made of the
// game's own heroes, scores that rise no faster than the game can be played, and the
// operator's bans and removals.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/http/http_backend_client.h"
#include "support/server_program.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

namespace fs = std::filesystem;
using backend::BackendReply;
using backend::HttpBackendClient;
using nlohmann::json;
using namespace std::chrono_literals;

// The one table the server keeps unless told otherwise.
const std::string kTable = "vanguard-total-stage-ranking";

struct Session {
  std::string token;
  std::string openId;
};

class RankingRulesTest : public ::testing::Test {
 protected:
  bool Start(const std::vector<std::string>& flags = {}) {
    const uint16_t port = server_.Start(flags);
    client_ = std::make_unique<HttpBackendClient>(
        *backend::HttpEndpoint::Parse("http://127.0.0.1:" + std::to_string(port)));
    return port != 0;
  }

  Session Login(const std::string& device, const std::string& nickname) {
    const BackendReply reply = client_->Call(
        "/login", {{"device_id", device}, {"nickname", nickname}, {"language", "English"}}, "");
    EXPECT_EQ(reply.status, 200) << reply.body;
    return {reply.body.value("token", ""), reply.body.value("open_id", "")};
  }

  BackendReply Record(const Session& session, int score, const std::string& data = "") {
    return client_->Call("/ranking/record", {{"table", kTable}, {"score", score}, {"data", data}},
                         session.token);
  }

  std::vector<std::string> Listed(const Session& session) {
    const BackendReply list =
        client_->Call("/ranking/list", {{"table", kTable}, {"count", 30}}, session.token);
    EXPECT_EQ(list.status, 200) << list.body;
    std::vector<std::string> rows;
    for (const json& row : list.body["list"]) {
      rows.push_back(row["nickname"].get<std::string>() + " " + row["score"].get<std::string>());
    }
    return rows;
  }

  std::string MyRank(const Session& session) {
    return client_->Call("/ranking/mine", {{"table", kTable}}, session.token)
        .body.value("ranking", "");
  }

  int Admin(const std::vector<std::string>& words) {
    std::vector<std::string> arguments{"admin", "--db", server_.db().string()};
    arguments.insert(arguments.end(), words.begin(), words.end());
    return admin_.Run(arguments);
  }

  TempFolder folder_;
  ServerProgram server_{folder_.Path()};
  ServerProgram admin_{[this] {
    fs::create_directories(folder_.Path() / "admin");
    return folder_.Path() / "admin";
  }()};
  std::unique_ptr<HttpBackendClient> client_;
};

TEST_F(RankingRulesTest, APartyMustBeMadeOfTheGamesHeroesWithinTheirRanges) {
  ASSERT_TRUE(Start());
  struct Case {
    std::string data;
    bool accepted;
  };
  const Case cases[] = {
      {"", true},
      {R"({"partyMembers":[]})", true},
      {R"({"partyMembers":[{"id":51001,"awaken":2},{"id":41002,"awaken":0}]})", true},
      {R"({"partyMembers":[{"id":74001,"awaken":6,"level":100,"grade":4}]})", true},
      {R"({"partyMembers":[{"id":51001,"awaken":0,"level":1000000000}]})", false},
      {R"({"partyMembers":[{"id":51001,"awaken":0,"level":0}]})", false},
      {R"({"partyMembers":[{"id":51001,"awaken":7}]})", false},
      {R"({"partyMembers":[{"id":51001,"awaken":-1}]})", false},
      {R"({"partyMembers":[{"id":51001,"awaken":18446744073709551615}]})", false},
      {R"({"partyMembers":[{"id":51001,"awaken":2.5}]})", false},
      {R"({"partyMembers":[{"id":99999,"awaken":0}]})", false},            // no such hero
      {R"({"partyMembers":[{"id":74001,"awaken":0,"grade":1}]})", false},  // it is grade 4
      {R"({"partyMembers":[{"id":51001,"awaken":0},{"id":51001,"awaken":1}]})", false},
      {R"({"partyMembers":[{"id":51001,"awaken":0},{"id":41002,"awaken":0},)"
       R"({"id":33002,"awaken":0},{"id":11001,"awaken":0},{"id":11002,"awaken":0},)"
       R"({"id":12001,"awaken":0}]})",
       false},  // six heroes
      {R"({"partyMembers":[{"id":51001}]})", false},
      {R"({"partyMembers":[{"id":51001,"awaken":0,"power":999999}]})", false},
      {R"({"partyMembers":[],"title":"Champion"})", false},
      {R"({"partyMembers":{"id":51001}})", false},
      {R"({"partyMembers":["51001"]})", false},
      {R"([{"id":51001,"awaken":0}])", false},
  };
  const Session player = Login("party-device", "Party");
  for (const Case& c : cases) {
    const BackendReply reply = Record(player, 3, c.data);
    EXPECT_EQ(reply.status, c.accepted ? 200 : 400) << c.data << ": " << reply.body;
  }
  // What the others see is the last party accepted.
  const BackendReply list =
      client_->Call("/ranking/list", {{"table", kTable}, {"count", 1}}, player.token);
  EXPECT_EQ(list.body["list"][0]["data"], cases[3].data) << list.body;
}

TEST_F(RankingRulesTest, AServerWithoutTheGamesHeroesRefusesToStart) {
  const fs::path empty = folder_.Path() / "no-content";
  fs::create_directories(empty);
  ServerProgram other(folder_.Path() / "admin");
  EXPECT_EQ(other.Run({"--listen", "127.0.0.1:0", "--db", (folder_.Path() / "o.db").string(),
                       "--content-dir", empty.string()}),
            1);
  EXPECT_NE(other.output().find("the game's content"), std::string::npos) << other.output();
  EXPECT_EQ(other.Run({"--help"}), 0);
  for (const char* flag :
       {"--content-dir", "--ranking-seconds-per-stage", "--ranking-stage-burst"}) {
    EXPECT_NE(other.output().find(flag), std::string::npos) << flag;
  }
}

TEST_F(RankingRulesTest, AScoreRisesNoFasterThanTheGameAllowsAndNeverFalls) {
  // Two stages at once and one a second beyond, so that the test can wait for a rise.
  ASSERT_TRUE(Start({"--ranking-seconds-per-stage", "1", "--ranking-stage-burst", "2"}));
  const Session ana = Login("ana-device", "Ana");

  // A new account cannot arrive at stage 650.
  const BackendReply forged = Record(ana, 650);
  EXPECT_EQ(forged.status, 400) << forged.body;
  EXPECT_NE(forged.body.value("error", "").find("faster than the game allows"), std::string::npos);
  ASSERT_EQ(Record(ana, 2).status, 200);
  // Ten stages past it would take eight seconds more than the burst allows: far beyond
  // what a slow machine spends between two requests.
  EXPECT_EQ(Record(ana, 12).status, 400);
  std::this_thread::sleep_for(2100ms);  // two whole seconds of the server's clock at least
  EXPECT_EQ(Record(ana, 6).status, 200);

  // A report below the record is answered but keeps the best, party and all.
  const std::string party = R"({"partyMembers":[{"id":51001,"awaken":1}]})";
  ASSERT_EQ(Record(ana, 6, party).status, 200);
  EXPECT_EQ(Record(ana, 1, "").status, 200);
  EXPECT_EQ(Listed(ana), std::vector<std::string>{"Ana 6"});
  const BackendReply list =
      client_->Call("/ranking/list", {{"table", kTable}, {"count", 1}}, ana.token);
  EXPECT_EQ(list.body["list"][0]["data"], party);
}

TEST_F(RankingRulesTest, TheDefaultRuleLetsANewAccountReportItsFirstStagesOnly) {
  ASSERT_TRUE(Start());
  const Session ana = Login("ana-device", "Ana");
  EXPECT_EQ(Record(ana, 1).status, 200);  // what the game reports as it first starts
  EXPECT_EQ(Record(ana, 10).status, 200);
  EXPECT_EQ(Record(ana, 699).status, 400);
}

TEST_F(RankingRulesTest, ABannedAccountIsHiddenAndRefusedUntilTheBanIsLifted) {
  ASSERT_TRUE(Start());
  const Session ana = Login("ana-device", "Ana");
  const Session ben = Login("ben-device", "Ben");
  const Session cat = Login("cat-device", "Cat");
  ASSERT_EQ(Record(ana, 9).status, 200);
  ASSERT_EQ(Record(ben, 7).status, 200);
  ASSERT_EQ(Record(cat, 5).status, 200);
  ASSERT_EQ(MyRank(cat), "3");

  ASSERT_EQ(Admin({"account", "ban", ana.openId}), 0) << admin_.output();
  EXPECT_EQ(Listed(ben), (std::vector<std::string>{"Ben 7", "Cat 5"}));
  EXPECT_EQ(MyRank(ben), "1");
  EXPECT_EQ(MyRank(cat), "2");
  EXPECT_EQ(MyRank(ana), "-1");
  const BackendReply refused = Record(ana, 10);
  EXPECT_EQ(refused.status, 403) << refused.body;
  // Banned, not locked out: the game still logs in and plays.
  EXPECT_EQ(Login("ana-device", "Ana").openId, ana.openId);
  EXPECT_EQ(client_->Call("/time", json::object(), ana.token).status, 200);

  ASSERT_EQ(Admin({"account", "unban", ana.openId}), 0) << admin_.output();
  EXPECT_EQ(Listed(ben), (std::vector<std::string>{"Ana 9", "Ben 7", "Cat 5"}));
  EXPECT_EQ(MyRank(cat), "3");

  // A record removed is gone from the list and the ranks; removing it again says so.
  ASSERT_EQ(Admin({"ranking", "remove", kTable, ben.openId}), 0) << admin_.output();
  EXPECT_EQ(Listed(cat), (std::vector<std::string>{"Ana 9", "Cat 5"}));
  EXPECT_EQ(MyRank(ben), "-1");
  EXPECT_EQ(MyRank(cat), "2");
  EXPECT_EQ(Admin({"ranking", "remove", kTable, ben.openId}), 1);
  EXPECT_NE(admin_.output().find("no record"), std::string::npos) << admin_.output();
  EXPECT_EQ(Admin({"account", "ban", "no-such-account"}), 1);
  EXPECT_EQ(Admin({"account", "ban"}), 2);
}

}  // namespace
}  // namespace vanguard
