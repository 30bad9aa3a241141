// vanguard-server under what a crowd, an abuser or an unlucky operator does to its transport:
// floods of half-sent requests within a small descriptor limit, a log reader that stops
// reading or goes away, and framings the parser would misread.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/http/http_backend_client.h"
#include "support/loopback_endpoint.h"
#include "support/server_program.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using backend::BackendReply;
using backend::HttpBackendClient;
using backend::HttpEndpoint;
using nlohmann::json;
using namespace std::chrono_literals;

// A server spinning on failed accepts burns a whole core (over 2 s of CPU in 2 s); one at
// rest, a few timer wake-ups. The sanitizers make those wake-ups dearer, not the spin.
#ifdef __SANITIZE_ADDRESS__
constexpr std::chrono::duration<double> kIdleCpuBound = 1s;
#else
constexpr std::chrono::duration<double> kIdleCpuBound = 0.4s;
#endif

json LoginBody(const std::string& device) {
  return {{"device_id", device}, {"nickname", "Player"}, {"language", "English"}};
}

// What a player does on a visit: logs in and asks the time, each answered in a few seconds
// at most (a client that waits longer has given up).
void ExpectServed(uint16_t port, const std::string& device, const std::string& context) {
  HttpBackendClient client(LoopbackEndpoint(port), {3s, 3s});
  const BackendReply login = client.Call("/login", LoginBody(device), "");
  ASSERT_EQ(login.status, 200) << context << ": " << login.body;
  const BackendReply time = client.Call("/time", json::object(), login.body.value("token", ""));
  EXPECT_EQ(time.status, 200) << context << ": " << time.body;
}

// The child's processor time so far (user and system), from /proc.
std::chrono::duration<double> CpuTime(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string skipped;
  for (int i = 3; i < 14; ++i) fields >> skipped;  // state up to cmajflt
  long user = 0;
  long system = 0;
  fields >> user >> system;
  return std::chrono::duration<double>(static_cast<double>(user + system) /
                                       static_cast<double>(::sysconf(_SC_CLK_TCK)));
}

// "soft hard" of the child's descriptor limit, as the system shows it.
std::string DescriptorLimit(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/limits");
  for (std::string line; std::getline(in, line);) {
    std::smatch found;
    if (std::regex_search(line, found, std::regex("^Max open files +(\\d+) +(\\d+)"))) {
      return found[1].str() + " " + found[2].str();
    }
  }
  return "";
}

// The flood needs as many descriptors in this process as it opens.
bool RoomForDescriptors(rlim_t wanted) {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur >= wanted) return true;
  if (limit.rlim_max < wanted) return false;
  limit.rlim_cur = limit.rlim_max;
  return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

TEST(ServerOverloadTest, ANormalClientIsServedUnderAFloodOfHalfSentRequests) {
  constexpr int kFlood = 1100;
  if (!RoomForDescriptors(kFlood + 200)) {
    GTEST_SKIP() << "this process may not open " << kFlood << " connections";
  }
  // The server starts with the usual soft limit below its hard one of 1,024: it raises the
  // first to the second, and even then the flood alone would need more descriptors than it
  // has.
  const struct {
    const char* name;
    int addresses;  // the flood comes from 127.0.0.2 and on; the normal client from 127.0.0.1
  } cases[] = {
      {"from one address", 1},
      {"spread over 44 addresses", 44},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    ServerProgram server(folder.Path());
    const uint16_t port =
        server.Start({}, {.soft_descriptor_limit = 256, .hard_descriptor_limit = 1024});
    ASSERT_NE(port, 0);
    EXPECT_EQ(DescriptorLimit(server.pid()), "1024 1024");

    asio::io_context ioc;
    std::vector<std::unique_ptr<tcp::socket>> flood;
    const std::string half = "POST /time HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: applic";
    for (int i = 0; i < kFlood; ++i) {
      auto socket = std::make_unique<tcp::socket>(ioc);
      boost::system::error_code ec;
      socket->open(tcp::v4(), ec);
      const auto source =
          asio::ip::make_address_v4("127.0.0." + std::to_string(2 + i % c.addresses));
      socket->bind({source, 0}, ec);
      socket->connect({asio::ip::make_address("127.0.0.1"), port}, ec);
      ASSERT_FALSE(ec) << "connection " << i << ": " << ec.message();
      asio::write(*socket, asio::buffer(half), ec);  // a refused one may be reset already
      flood.push_back(std::move(socket));
    }

    // Held open, the flood costs nothing while it waits: no spinning on failed accepts.
    const auto before = CpuTime(server.pid());
    std::this_thread::sleep_for(2s);
    EXPECT_LT(CpuTime(server.pid()) - before, kIdleCpuBound);

    for (int visit = 0; visit < 10; ++visit) {
      ExpectServed(port, "player-device", "visit " + std::to_string(visit));
    }
    EXPECT_TRUE(server.OutputShows("connections over the caps so far"))
        << server.output().substr(0, 2000);
    flood.clear();
    ExpectServed(port, "player-device", "after the flood");
    EXPECT_EQ(server.Signal(SIGTERM), 0);
  }
}

TEST(ServerOverloadTest, TheCapsAreSettingsInHelp) {
  TempFolder folder;
  ServerProgram help(folder.Path());
  EXPECT_EQ(help.Run({"--help"}), 0);
  for (const char* flag :
       {"--max-connections", "--max-connections-per-address", "--chat-queue-bytes"}) {
    EXPECT_NE(help.output().find(flag), std::string::npos) << flag;
  }
  EXPECT_EQ(help.Run({"--listen", "127.0.0.1:0", "--db", (folder / "b.db").string(),
                      "--max-connections", "-1"}),
            2);
}

TEST(ServerOverloadTest, ALogReaderThatStallsOrGoesAwayNeitherBlocksNorKillsTheServer) {
  for (const bool reader_leaves : {true, false}) {
    SCOPED_TRACE(reader_leaves ? "the reader goes away" : "the reader stays and never reads");
    TempFolder folder;
    std::array<int, 2> pipe{};
    ASSERT_EQ(::pipe2(pipe.data(), O_CLOEXEC), 0);
    ::fcntl(pipe[1], F_SETPIPE_SZ, 4096);  // the smallest a pipe gets: full in a moment
    ServerProgram server(folder.Path());
    const uint16_t port = server.Start({}, {.output_fd = pipe[1]}, pipe[0]);
    ::close(pipe[1]);
    ASSERT_NE(port, 0);

    // Far more request lines than the pipe holds, none of them read.
    HttpBackendClient client(LoopbackEndpoint(port), {3s, 3s});
    const std::string token =
        client.Call("/login", LoginBody("device-1"), "").body.value("token", "");
    for (int i = 0; i < 600; ++i) {
      ASSERT_EQ(client.Call("/time", json::object(), token).status, 200) << "request " << i;
    }
    if (reader_leaves) {
      ::close(pipe[0]);
      for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(client.Call("/time", json::object(), token).status, 200) << "request " << i;
      }
      ExpectServed(port, "device-2", "after the reader left");
    }
    // The stop gives a stalled output only a moment.
    const auto stopping = std::chrono::steady_clock::now();
    EXPECT_EQ(server.Signal(SIGTERM), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 5s);
    if (!reader_leaves) ::close(pipe[0]);
  }
}

// Sends the bytes and reads everything until the server closes (ten seconds at most).
std::string ExchangeToClose(uint16_t port, const std::string& request) {
  asio::io_context ioc;
  tcp::socket socket(ioc);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  const timeval timeout{10, 0};
  ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  boost::system::error_code ec;
  asio::write(socket, asio::buffer(request), ec);
  std::string received;
  std::array<char, 4096> chunk{};
  while (!ec) received.append(chunk.data(), socket.read_some(asio::buffer(chunk), ec));
  return received;
}

TEST(ServerOverloadTest, OnlyALoneChunkedTransferCodingIsServed) {
  TempFolder folder;
  ServerProgram server(folder.Path());
  const uint16_t port = server.Start();
  ASSERT_NE(port, 0);
  HttpBackendClient client(LoopbackEndpoint(port));
  const std::string token =
      client.Call("/login", LoginBody("device-1"), "").body.value("token", "");
  const std::string head = "POST /time HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                           token + "\r\nContent-Type: application/json\r\n";
  // The body of each, were it read as no body, is a request of its own to a path that
  // must then never show in the log.
  const std::string smuggled =
      "POST /smuggled HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n\r\n{}";
  std::ostringstream size;
  size << std::hex << smuggled.size();
  const std::string chunked_body = size.str() + "\r\n" + smuggled + "\r\n0\r\n\r\n";
  const struct {
    const char* coding;  // the Transfer-Encoding header lines
    int status;
  } cases[] = {
      {"Transfer-Encoding: chunked, identity\r\n", 400},
      {"Transfer-Encoding: identity\r\n", 400},
      {"Transfer-Encoding: gzip, chunked\r\n", 400},
      {"Transfer-Encoding: chunked, chunked\r\n", 400},
      {"Transfer-Encoding: chunked\r\nTransfer-Encoding: identity\r\n", 400},
      {"Transfer-Encoding: identity\r\nTransfer-Encoding: chunked\r\n", 400},
      {"Transfer-Encoding: chunked\r\nContent-Length: 5\r\n", 400},
      {"Transfer-Encoding: \r\n", 400},
  };
  for (const auto& c : cases) {
    const std::string answer = ExchangeToClose(port, head + c.coding + "\r\n" + chunked_body);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 " + std::to_string(c.status)))
        << c.coding << answer.substr(0, 300);
    EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos) << c.coding << "answered twice";
  }
  // A lone chunked, spelt in any case and with empty list elements around it, is read whole.
  for (const char* coding : {"chunked", "CHUNKED", " , Chunked ,"}) {
    const std::string body = "{}";
    const std::string request = head + "Transfer-Encoding: " + coding +
                                "\r\nConnection: close\r\n\r\n" + "2\r\n" + body + "\r\n0\r\n\r\n";
    const std::string answer = ExchangeToClose(port, request);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << coding << answer.substr(0, 300);
  }
  EXPECT_EQ(client.Call("/time", json::object(), token).status, 200);
  EXPECT_EQ(server.Signal(SIGTERM), 0);
  EXPECT_EQ(server.output().find("/smuggled"), std::string::npos) << server.output();
}

}  // namespace
}  // namespace vanguard
