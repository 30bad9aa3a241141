// A rewarding request whose answer is lost after the server has done it: the vanguard-server
// program behind a proxy that drops that answer, and the client asking again.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/http/http_backend_client.h"
#include "support/dropping_proxy.h"
#include "support/loopback_endpoint.h"
#include "support/server_program.h"
#include "support/test_world.h"

namespace vanguard::backend {
namespace {

using nlohmann::json;

struct LoggedInAccount {
  std::string token;
  std::string open_id;
};

class LostAnswerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = server_.Start();
    ASSERT_NE(port_, 0);
    proxy_ = std::make_unique<DroppingProxy>(port_);
    direct_ = std::make_unique<HttpBackendClient>(LoopbackEndpoint(port_));
  }

  LoggedInAccount Login(const std::string& device) {
    const BackendReply reply = direct_->Call(
        "/login", {{"device_id", device}, {"nickname", "Player"}, {"language", "English"}}, "");
    EXPECT_EQ(reply.status, 200) << reply.body;
    return {reply.body.value("token", ""), reply.body.value("open_id", "")};
  }

  // An operator's command beside the running server; answers what it printed.
  std::string Admin(std::vector<std::string> words) {
    ServerProgram admin(folder_ / "admin");
    std::filesystem::create_directories(folder_ / "admin");
    words.insert(words.begin(), {"admin", "--db", server_.db().string()});
    EXPECT_EQ(admin.Run(words), 0) << admin.output();
    return admin.output();
  }

  // Through the proxy, on a connection of its own: the client has no reason to think the
  // request never arrived, so it does not send it again by itself.
  BackendReply ThroughProxy(const std::string& route, const json& body, const std::string& token) {
    HttpBackendClient client(LoopbackEndpoint(proxy_->port()));
    return client.Call(route, body, token);
  }

  TempFolder folder_;
  ServerProgram server_{folder_.Path()};
  uint16_t port_ = 0;
  std::unique_ptr<DroppingProxy> proxy_;
  std::unique_ptr<HttpBackendClient> direct_;
};

TEST_F(LostAnswerTest, ARetryWithTheSameRequestIdGetsTheFirstSuccessAndNothingMore) {
  const LoggedInAccount ana = Login("ana-device");
  Admin({"coupon", "add", "WELCOME", "gem", "100", "--uses", "2"});
  const std::string sent =
      Admin({"mail", "send", "--to", ana.open_id, "Thanks", "gold", "5000", "--expires-in", "600"});
  std::smatch uid;
  ASSERT_TRUE(std::regex_search(sent, uid, std::regex("mail (\\d+) sent"))) << sent;

  struct Case {
    std::string route;
    json body;
    json answer;
    json other_arguments;  // the same request id for another request
    std::string used_again;
  };
  const std::vector<Case> cases = {
      {"/coupon/use",
       {{"code", "WELCOME"}, {"request_id", "r-coupon-1"}},
       {{"item_code", "gem"}, {"item_count", "100"}},
       {{"code", "OTHER"}, {"request_id", "r-coupon-1"}},
       "already been used"},
      {"/postbox/use",
       {{"uid", uid[1].str()}, {"request_id", "r-mail-1"}},
       json::object(),
       {{"uid", "999999"}, {"request_id", "r-mail-1"}},
       "already been collected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.route);
    proxy_->DropAnswers(c.route, 1);
    const BackendReply lost = ThroughProxy(c.route, c.body, ana.token);
    EXPECT_EQ(lost.status, 0) << lost.body;
    EXPECT_EQ(proxy_->dropped(), &c == &cases[0] ? 1 : 2);

    // The server did it; asking again with the same id is answered as the first time was.
    for (int retry = 0; retry < 2; ++retry) {
      const BackendReply again = direct_->Call(c.route, c.body, ana.token);
      EXPECT_EQ(again.status, 200) << again.body;
      EXPECT_EQ(again.body, c.answer);
    }
    // A new request for the same reward is the second one it is, and refused.
    json fresh = c.body;
    fresh["request_id"] = "r-fresh";
    const BackendReply second = direct_->Call(c.route, fresh, ana.token);
    EXPECT_EQ(second.status, 400) << second.body;
    EXPECT_NE(second.body.value("error", "").find(c.used_again), std::string::npos) << second.body;
    // One id names one request.
    EXPECT_EQ(direct_->Call(c.route, c.other_arguments, ana.token).status, 409);
  }

  // The retries took no use of the coupon: one more account may still redeem it, then no one.
  const LoggedInAccount ben = Login("ben-device");
  const LoggedInAccount cy = Login("cy-device");
  EXPECT_EQ(
      direct_->Call("/coupon/use", {{"code", "WELCOME"}, {"request_id", "b"}}, ben.token).status,
      200);
  const BackendReply used_up =
      direct_->Call("/coupon/use", {{"code", "WELCOME"}, {"request_id", "c"}}, cy.token);
  EXPECT_NE(used_up.body.value("error", "").find("as often as it may be"), std::string::npos)
      << used_up.body;
  // And the mail item is gone from the list.
  EXPECT_EQ(direct_->Call("/postbox/list", json::object(), ana.token).body["item"], json::array());
}

TEST_F(LostAnswerTest, RequestIdsAreAccountsOwnAndMustBeCodes) {
  const LoggedInAccount ana = Login("ana-device");
  const LoggedInAccount ben = Login("ben-device");
  Admin({"coupon", "add", "SPRING", "gold", "7"});
  const json body = {{"code", "SPRING"}, {"request_id", "same-id"}};
  EXPECT_EQ(direct_->Call("/coupon/use", body, ana.token).status, 200);
  // Another account's request with the same id is its own request.
  const BackendReply other = direct_->Call("/coupon/use", body, ben.token);
  EXPECT_EQ(other.status, 200) << other.body;
  for (const json& id : {json(""), json(std::string(65, 'x')), json(7)}) {
    const BackendReply refused =
        direct_->Call("/coupon/use", {{"code", "SPRING"}, {"request_id", id}}, ana.token);
    EXPECT_EQ(refused.status, 400) << id;
    EXPECT_NE(refused.body.value("error", "").find("request_id"), std::string::npos);
  }
}

}  // namespace
}  // namespace vanguard::backend
