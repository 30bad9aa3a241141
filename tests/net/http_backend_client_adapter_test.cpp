#include "net/http_backend_client_adapter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "engine/platform.h"
#include "online/server_master.h"
#include "progress/user_data.h"
#include "server/core/backend_core.h"
#include "server/http/http_server.h"
#include "server/storage/backend_storage.h"
#include "server/storage/sqlite_backend_storage.h"
#include "support/dropping_proxy.h"
#include "support/server_program.h"
#include "support/test_device.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

// ServerMaster over the network to a real backend server on a loopback port.
class HttpBackendClientAdapterTest : public ::testing::Test {
 protected:
  HttpBackendClientAdapterTest() { Platform::SetDevice(&device); }
  ~HttpBackendClientAdapterTest() override { Platform::SetDevice(nullptr); }

  void Connect(uint16_t port) {
    backend::HttpBackendClient::Timeouts timeouts;
    timeouts.connect = std::chrono::seconds(2);
    timeouts.request = std::chrono::seconds(5);
    master().uuid = device.uniqueIdentifier;
    master().nickname = "Courier";
    master().Initialize(std::make_unique<HttpBackendClientAdapter>(
        backend::HttpEndpoint{"127.0.0.1", port, ""}, timeouts));
  }

  ServerMaster& master() { return ServerMaster::Instance(); }

  void Await(const bool& answered) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!answered && std::chrono::steady_clock::now() < deadline) {
      test.Step(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(answered) << "no answer reached the game";
  }

  std::pair<bool, std::string> Login() {
    bool answered = false;
    std::pair<bool, std::string> result;
    master().AccessEvent([&](bool success, const std::string& message) {
      answered = true;
      result = {success, message};
    });
    Await(answered);
    return result;
  }

  TestWorld test;
  TestDevice device;
  TempFolder folder;
};

TEST_F(HttpBackendClientAdapterTest, PlaysAgainstABackendServer) {
  // A new account reporting stage 25 at once: the ranking's rise rule is tested elsewhere.
  backend::BackendCore core(
      std::make_unique<backend::SqliteBackendStorage>(folder / "server.sqlite3"),
      [] { return int64_t{1700000000}; }, backend::BackendRules::Lenient());
  backend::HttpServer server(core, {});
  server.Start();
  Connect(server.port());

  const auto [success, message] = Login();
  ASSERT_TRUE(success) << message;
  EXPECT_EQ(master().Time(), DateTime(2023, 11, 14, 22, 13, 20));
  ASSERT_TRUE(core.storage().AddCoupon({"WELCOME", "gem", 7, {}, {}}, 1700000000));

  bool answered = false;
  std::optional<std::tuple<bool, CostType, int32_t>> coupon;
  const int32_t gems = UserData::Instance().Gem();
  master().UseCoupon("WELCOME", [&](bool ok, CostType type, int32_t count) {
    answered = true;
    coupon = {ok, type, count};
  });
  Await(answered);
  EXPECT_EQ(coupon, std::make_tuple(true, CostType::Gem, 7));
  EXPECT_EQ(UserData::Instance().Gem(), gems + 7);

  answered = false;
  bool ranked = false;
  master().UpdateTotalRank(25, [&](bool ok) {
    answered = true;
    ranked = ok;
  });
  Await(answered);
  EXPECT_TRUE(ranked);
  EXPECT_EQ(core.storage().RankOf(master().totalRank, master().openid), 1);
}

// The connection drops after the server has granted a coupon or a mail item and before the
// game hears of it: the game asks again by itself and is credited once.
TEST_F(HttpBackendClientAdapterTest, ARewardWhoseAnswerIsLostArrivesExactlyOnce) {
  ServerProgram server(folder.Path());
  const uint16_t port = server.Start();
  ASSERT_NE(port, 0);
  DroppingProxy proxy(port);
  Connect(proxy.port());
  ASSERT_TRUE(Login().first);
  const auto admin = [&](std::vector<std::string> words) {
    std::filesystem::create_directories(folder / "admin");
    ServerProgram tool(folder / "admin");
    words.insert(words.begin(), {"admin", "--db", server.db().string()});
    EXPECT_EQ(tool.Run(words), 0) << tool.output();
  };
  admin({"coupon", "add", "WELCOME", "gem", "100"});

  // Twice: once for the client's own second try on a new connection, once more for the
  // game's backend client to ask again after a pause.
  proxy.DropAnswers("/coupon/use", 2);
  const int32_t gems = UserData::Instance().Gem();
  int answers = 0;
  bool redeemed = false;
  master().UseCoupon("WELCOME", [&](bool ok, CostType, int32_t) {
    ++answers;
    redeemed = ok;
  });
  Await(redeemed);
  EXPECT_EQ(proxy.dropped(), 2);
  EXPECT_EQ(UserData::Instance().Gem(), gems + 100);

  // The mailbox as the game reads it after a new login.
  admin({"mail", "send", "--to", master().openid, "Thanks", "gold", "5000", "--expires-in", "600"});
  ASSERT_TRUE(Login().first);
  bool listed = false;
  master().PostboxItem([&](bool ok) { listed = ok; });
  Await(listed);
  ASSERT_EQ(master().PostInfo.size(), 1u);
  proxy.DropAnswers("/postbox/use", 1);
  bool collected = false;
  master().PostboxItemUse(master().PostInfo.front(), [&](bool ok) {
    ++answers;
    collected = ok;
  });
  Await(collected);
  EXPECT_EQ(proxy.dropped(), 3);
  EXPECT_TRUE(master().PostInfo.empty());

  for (int i = 0; i < 20; ++i) test.Step(1);
  EXPECT_EQ(answers, 2);
  EXPECT_EQ(UserData::Instance().Gem(), gems + 100);
}

TEST_F(HttpBackendClientAdapterTest, AnUnreachableServerIsAFailedAnswer) {
  uint16_t port = 0;
  {
    // A port that was free a moment ago and has nobody listening now.
    backend::BackendCore core(
        std::make_unique<backend::SqliteBackendStorage>(folder / "gone.sqlite3"));
    backend::HttpServer server(core, {});
    port = server.port();
  }
  Connect(port);
  const auto [success, message] = Login();
  EXPECT_FALSE(success);
  EXPECT_FALSE(message.empty());
  EXPECT_FALSE(master().isInitialize);
}

}  // namespace
}  // namespace vanguard
