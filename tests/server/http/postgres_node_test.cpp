// vanguard-server nodes over PostgreSQL, as an operator runs them: the program itself on a
// loopback port, its database in a throwaway cluster that the test stops and starts.
#include <sys/socket.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "support/postgres_test_cluster.h"
#include "support/postgres_test_database.h"
#include "support/server_program.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using nlohmann::json;
using namespace std::chrono_literals;

// One request on a connection of its own; waits ten seconds at most for the answer.
http::response<http::string_body> Request(uint16_t port, std::string_view target,
                                          const json& body = nullptr) {
  asio::io_context ioc;
  tcp::socket socket(ioc);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  const timeval timeout{10, 0};
  ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  http::request<http::string_body> request{body.is_null() ? http::verb::get : http::verb::post,
                                           std::string(target), 11};
  request.set(http::field::host, "127.0.0.1");
  if (!body.is_null()) {
    request.set(http::field::content_type, "application/json");
    request.body() = body.dump();
  }
  request.prepare_payload();
  http::write(socket, request);
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  beast::error_code ec;
  http::read(socket, buffer, response, ec);
  EXPECT_FALSE(ec) << ec.message();
  return response;
}

const json kLogin = {{"device_id", "device-of-ana"}, {"nickname", "Ana"}, {"language", "English"}};

// A node that loses its database answers 503 with Retry-After, at once, and its health
// fails; once the database is back it serves again by itself, with what was kept before.
TEST(PostgresNodeTest, ANodeThatLosesItsDatabaseAnswers503AndRecoversByItself) {
  PostgresTestCluster cluster(PostgresTestCluster::NewFolder());
  if (!cluster.available()) GTEST_SKIP() << cluster.why_not();
  TempFolder folder;
  ServerProgram server(folder.Path());
  server.set_database(cluster.uri());
  const uint16_t port = server.Start({"--db-connect-timeout", "1000"});
  ASSERT_NE(port, 0) << server.output();
  const auto first = Request(port, "/login", kLogin);
  ASSERT_EQ(first.result_int(), 200u) << first.body();
  const std::string open_id = json::parse(first.body()).at("open_id");

  ASSERT_TRUE(cluster.Stop());
  for (int i = 0; i < 3; ++i) {
    const auto started = std::chrono::steady_clock::now();
    const auto refused = Request(port, "/login", kLogin);
    EXPECT_EQ(refused.result_int(), 503u) << refused.body();
    EXPECT_FALSE(refused[http::field::retry_after].empty());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  }
  EXPECT_EQ(Request(port, "/health").result_int(), 503u);
  EXPECT_TRUE(server.OutputShows("ALERT: ")) << server.output();

  ASSERT_TRUE(cluster.Start());
  const auto back = std::chrono::steady_clock::now();
  unsigned status = 0;
  std::string body;
  while (std::chrono::steady_clock::now() - back < 5s) {
    const auto answer = Request(port, "/login", kLogin);
    status = answer.result_int();
    body = answer.body();
    if (status == 200) break;
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_EQ(status, 200u) << body;
  EXPECT_EQ(json::parse(body).at("open_id"), open_id);
  EXPECT_EQ(Request(port, "/health").result_int(), 200u);
  EXPECT_TRUE(server.OutputShows("the database answers again")) << server.output();
}

// init and admin work against PostgreSQL as against a file; a database without the
// backend's tables is refused with the way to make them, and no password is ever shown.
TEST(PostgresNodeTest, InitAndAdminWorkAgainstPostgres) {
  PostgresTestDatabase database;
  if (!database.available()) GTEST_SKIP() << database.why_not();
  TempFolder folder;
  ServerProgram server(folder.Path());
  server.set_database(database.uri());
  EXPECT_EQ(server.Run({"--listen", "127.0.0.1:0", "--db", database.uri()}), 1);
  EXPECT_TRUE(server.OutputShows("vanguard-server init --db")) << server.output();
  ASSERT_EQ(server.Run({"init", "--db", database.uri()}), 0) << server.output();
  ASSERT_EQ(server.Run({"init", "--db", database.uri()}), 0) << server.output();
  ASSERT_EQ(server.Run({"admin", "--db", database.uri(), "coupon", "add", "HELLO", "gem", "5"}), 0)
      << server.output();
  EXPECT_EQ(server.Run({"admin", "--db", database.uri(), "coupon", "add", "HELLO", "gem", "5"}), 1);
  EXPECT_EQ(database.Query("SELECT count(*) FROM coupons"), "1");

  EXPECT_EQ(server.Run({"admin", "--db", "postgresql://vanguard:hunter2@127.0.0.1:1/vanguard",
                        "ranking", "top"}),
            1);
  EXPECT_TRUE(server.OutputShows("cannot open the database")) << server.output();
  EXPECT_EQ(server.output().find("hunter2"), std::string::npos) << server.output();
}

}  // namespace
}  // namespace vanguard
