// What an operator and a balancer read of a running vanguard-server: /health and /metrics,
// against the program itself on a loopback port.
#include <sys/socket.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "net/web_socket_chat_client.h"
#include "server/core/chat_service.h"
#include "server/http/http_backend_client.h"
#include "support/loopback_endpoint.h"
#include "support/recording_chat_listener.h"
#include "support/server_program.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace fs = std::filesystem;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using nlohmann::json;
using namespace std::chrono_literals;

// One request as a monitoring probe sends it, on a connection of its own.
http::response<http::string_body> Probe(uint16_t port, std::string_view target,
                                        http::verb method = http::verb::get) {
  // Everything is synchronous and local to the call, so the connection closes on return and stands
  // in the server's open connection count only while the probe runs.
  asio::io_context ioc;
  tcp::socket socket(ioc);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  const timeval timeout{10, 0};
  ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  http::request<http::string_body> request{method, std::string(target), 11};
  request.set(http::field::host, "127.0.0.1");
  // Sets the length headers to match the body; the empty POST gets a Content-Length of 0.
  request.prepare_payload();
  http::write(socket, request);
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  beast::error_code ec;
  http::read(socket, buffer, response, ec);
  // A failed read is recorded without ending the test, and the response is returned as far as it
  // was filled in.
  EXPECT_FALSE(ec) << ec.message();
  return response;
}

// The value of one series in the text format; -1 when it is not there.
double Sample(const std::string& metrics, const std::string& series) {
  std::istringstream lines(metrics);
  for (std::string line; std::getline(lines, line);) {
    // The space after the name makes the match exact: "vanguard_chat_members" doesn't pick up a
    // longer name that begins the same way. Labels are part of the text compared, so they must be
    // given in the order the server writes them.
    if (line.starts_with(series + " ")) return std::stod(line.substr(series.size() + 1));
  }
  // Different from 0 on purpose, so a series that is absent can't pass for one that stands at
  // zero.
  return -1;
}

class HealthMetricsTest : public ::testing::Test {
 protected:
  // Each test gets a newly started program, which is what lets the tests below expect exact counts
  // instead of differences.
  void SetUp() override {
    port_ = server_.Start();
    ASSERT_NE(port_, 0);
  }

  // Fetches the metrics over a fresh connection, so the fetch itself shows up among the open HTTP
  // connections it reports.
  std::string Metrics() {
    const auto response = Probe(port_, "/metrics");
    EXPECT_EQ(response.result_int(), 200u);
    EXPECT_EQ(response[http::field::content_type], "text/plain; version=0.0.4; charset=utf-8");
    return response.body();
  }

  TempFolder folder_;
  // Built from folder_, which therefore has to be declared above it.
  ServerProgram server_{folder_.Path()};
  uint16_t port_ = 0;
};

TEST_F(HealthMetricsTest, HealthSaysTheServerAndItsStorageServeWithoutASession) {
  // The probe sends no token, so a 200 shows that health needs no login.
  const auto health = Probe(port_, "/health");
  EXPECT_EQ(health.result_int(), 200u);
  EXPECT_EQ(json::parse(health.body()), (json{{"status", "ok"}, {"storage", "ok"}}));

  const auto posted = Probe(port_, "/health", http::verb::post);
  EXPECT_EQ(posted.result_int(), 405u);
  EXPECT_EQ(posted[http::field::allow], "GET");
}

TEST_F(HealthMetricsTest, RequestsAreCountedByRouteAndStatusAndTimed) {
  // One client makes all the calls, and its connection is still open when the metrics are read
  // below.
  backend::HttpBackendClient client(LoopbackEndpoint(port_));
  const backend::BackendReply login = client.Call(
      "/login", {{"device_id", "ana-device"}, {"nickname", "Ana"}, {"language", "English"}}, "");
  ASSERT_EQ(login.status, 200);
  const std::string token = login.body.value("token", "");
  EXPECT_EQ(client.Call("/time", json::object(), token).status, 200);
  EXPECT_EQ(client.Call("/time", json::object(), token).status, 200);
  // An unknown token is refused, yet the request still counts under its route, with its own
  // status.
  EXPECT_EQ(client.Call("/time", json::object(), "forged").status, 401);
  // Paths that name nothing all count as one, whatever a client makes up.
  EXPECT_EQ(client.Call("/made/up/1", json::object(), token).status, 404);
  EXPECT_EQ(client.Call("/made/up/2", json::object(), token).status, 404);

  const std::string metrics = Metrics();
  EXPECT_EQ(Sample(metrics, R"(vanguard_http_requests_total{route="/login",status="200"})"), 1)
      << metrics;
  EXPECT_EQ(Sample(metrics, R"(vanguard_http_requests_total{route="/time",status="200"})"), 2);
  EXPECT_EQ(Sample(metrics, R"(vanguard_http_requests_total{route="/time",status="401"})"), 1);
  EXPECT_EQ(Sample(metrics, R"(vanguard_http_requests_total{route="other",status="404"})"), 2);
  // If made-up paths became labels, any client could add series without end by asking for new
  // ones.
  EXPECT_EQ(metrics.find("/made/up"), std::string::npos);
  // The duration series has no status label, so it joins the two answers of 200 and the one of
  // 401: 3.
  EXPECT_EQ(Sample(metrics, R"(vanguard_http_request_duration_seconds_count{route="/time"})"), 3);
  // Buckets are cumulative in this format, so the "+Inf" one must equal the count of all timed
  // requests.
  EXPECT_EQ(
      Sample(metrics, R"(vanguard_http_request_duration_seconds_bucket{route="/time",le="+Inf"})"),
      3);
  // The game's kept-alive connection and the probe's own.
  EXPECT_EQ(Sample(metrics, R"(vanguard_open_connections{kind="http"})"), 2);
}

TEST_F(HealthMetricsTest, ChatMembersAndConnectionsFollowTheGamesThatJoinAndLeave) {
  backend::HttpBackendClient client(LoopbackEndpoint(port_));
  const backend::BackendReply login = client.Call(
      "/login", {{"device_id", "ana-device"}, {"nickname", "Ana"}, {"language", "English"}}, "");
  ASSERT_EQ(login.status, 200);
  {
    // Lives in a block of its own: leaving the block destroys the client, and that is how the game
    // leaves the chat.
    WebSocketChatClient chat(LoopbackEndpoint(port_), login.body.value("token", ""));
    RecordingChatListener events;
    events.Attach(chat);
    chat.Connect(std::string(backend::ChatService::defaultAppId), "1.0",
                 login.body.value("open_id", "") + ",Ana,7");
    // Waits for the client's connected event before the metrics are read; otherwise they could be
    // taken before the server has the member.
    ASSERT_TRUE(ServiceUntil({&chat}, [&] { return events.connected > 0; }));
    const std::string metrics = Metrics();
    EXPECT_EQ(Sample(metrics, "vanguard_chat_members"), 1) << metrics;
    EXPECT_EQ(Sample(metrics, R"(vanguard_open_connections{kind="chat"})"), 1);
    // 101 is the status of a successful WebSocket upgrade, so a chat connection counts as a
    // request as well.
    EXPECT_EQ(Sample(metrics, R"(vanguard_http_requests_total{route="/chat",status="101"})"), 1);
  }
  std::string metrics;
  // The server notices the departure in its own time, so the metrics are fetched again every 20 ms
  // for up to 10 s. The last text is kept for the checks after the loop.
  for (auto deadline = std::chrono::steady_clock::now() + 10s;
       std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
    metrics = Metrics();
    if (Sample(metrics, "vanguard_chat_members") == 0) break;
  }
  EXPECT_EQ(Sample(metrics, "vanguard_chat_members"), 0) << metrics;
  // Read from the same text as the member count, so by the time the member is gone its connection
  // must be gone too.
  EXPECT_EQ(Sample(metrics, R"(vanguard_open_connections{kind="chat"})"), 0);
}

TEST(HealthProgramTest, ADatabaseFileThatCanNoLongerBeReadMakesHealthFail) {
  TempFolder folder;
  ServerProgram server(folder.Path());
  const uint16_t port = server.Start();
  ASSERT_NE(port, 0);
  // Health must be good first, so that the 503 below can be put down to the damage done in
  // between.
  ASSERT_EQ(Probe(port, "/health").result_int(), 200u);

  // Overwritten under the running server, log and all, as a bad restore or a stray tool
  // would.
  for (const fs::path& file : {server.db(), fs::path(server.db().string() + "-wal")}) {
    // Opening for both reading and writing keeps the existing file and its length, where a plain
    // output stream would cut it to nothing. The garbage is as long as the file, so every byte is
    // replaced in place, in the very file the server has open.
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    const std::string garbage(fs::file_size(file), 'x');
    out.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
  }
  const auto health = Probe(port, "/health");
  EXPECT_EQ(health.result_int(), 503u);
  EXPECT_EQ(json::parse(health.body()), (json{{"status", "failing"}, {"storage", "failing"}}));
  // The answer to the probe says just "failing"; the reason goes to the program's output, where
  // the operator finds it.
  EXPECT_TRUE(server.OutputShows("health: the storage fails: ")) << server.output();
}

TEST(HealthProgramTest, ADatabaseFileRemovedUnderTheServerMakesHealthFail) {
  TempFolder folder;
  ServerProgram server(folder.Path());
  const uint16_t port = server.Start();
  ASSERT_NE(port, 0);
  ASSERT_EQ(Probe(port, "/health").result_int(), 200u);
  // On POSIX systems a removed file stays readable through handles already open. A health check
  // that merely read through the server's existing handle could still succeed, so this case needs
  // the 503 to come from noticing that the file is gone.
  fs::remove(server.db());
  const auto health = Probe(port, "/health");
  EXPECT_EQ(health.result_int(), 503u);
  EXPECT_EQ(json::parse(health.body()), (json{{"status", "failing"}, {"storage", "failing"}}));
}

}  // namespace
}  // namespace vanguard
