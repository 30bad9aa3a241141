// What a connection costs the server in memory: the growth of vanguard-server's resident set
// with 1,000 connections that sent half a request, and with 1,000 chat members that joined
// and then stay quiet. Each is measured in a server process of its own, started here on a
// loopback port; the clients come from 20 loopback addresses, below the per-address cap.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/bench_support.h"
#include "server/core/chat_service.h"
#include "server/http/http_backend_client.h"

// Each benchmark starts a server child, reads its memory use, opens connections from this process
// and reads again; the growth divided by the number of connections is the result. ServerChild owns
// both the process and its database folder, and its constructor returns only once the port accepts
// a connection. The client sockets stay in a vector until after the second reading, because
// closing them earlier would let the server release what is being measured.
extern char** environ;

namespace vanguard::bench {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using nlohmann::json;

constexpr int kConnections = 1000;
// With 1000 connections this gives 50 for each source address; the chat run's extra first member
// makes it 51 on one of them.
constexpr int kAddresses = 20;

class ServerChild final {
 public:
  ServerChild() {
    {
      // Port 0 makes the kernel pick a free port; the block closes the acceptor again so that the
      // server can bind that number.
      asio::io_context probe_context;
      tcp::acceptor probe(probe_context, {asio::ip::make_address("127.0.0.1"), 0});
      port_ = probe.local_endpoint().port();
    }
    const std::string db = (folder_ / "backend.db").string();
    int status = -1;
    // The init run must exit with status 0 before the listening server is started on the same
    // database.
    if (::waitpid(Spawn({"init", "--db", db}), &status, 0) < 0 || status != 0) {
      throw std::runtime_error("vanguard-server init failed");
    }
    pid_ = Spawn({"--listen", "127.0.0.1:" + std::to_string(port_), "--db", db});
    // Up to 500 tries with 10 ms pauses, so about five seconds of waiting. Each try uses a fresh
    // socket, which closes again on return.
    for (int i = 0; i < 500; ++i) {
      asio::io_context ioc;
      tcp::socket socket(ioc);
      beast::error_code ec;
      socket.connect({asio::ip::make_address("127.0.0.1"), port_}, ec);
      if (!ec) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("vanguard-server did not start listening");
  }
  // Waiting after the kill reaps the child, and the folder member is removed only after this body,
  // when the process no longer uses the database.
  ~ServerChild() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

  uint16_t port() const { return port_; }

  static pid_t Spawn(std::vector<std::string> words) {
    words.insert(words.begin(), VANGUARD_PROGRAM_vanguard_server);
    // These pointers lead into the strings of words, so words must not change between this loop
    // and the spawn. The closing null marks the end of the list.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) throw std::runtime_error("cannot start vanguard-server");
    return pid;
  }

  // The kernel gives the figure in kB: for "VmRSS: 5120 kB" stod skips the blanks, stops at the
  // unit and yields 5120, which becomes 5242880 bytes. Without such a line the result is 0.
  double ResidentBytes() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(in, line);) {
      if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) * 1024;
    }
    return 0;
  }

 private:
  BenchFolder folder_;
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

tcp::socket Connect(asio::io_context& ioc, uint16_t port, int i) {
  tcp::socket socket(ioc);
  socket.open(tcp::v4());
  socket.bind({asio::ip::make_address_v4("127.0.0." + std::to_string(2 + i % kAddresses)), 0});
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  socket.set_option(tcp::no_delay(true));
  return socket;
}

// Every client socket takes a descriptor in this process. Calling this before the server is
// spawned matters too, as the child inherits the raised limit.
void RaiseOwnDescriptorLimit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

// The server settles (threads started, first allocations made) before the baseline.
void Settle() {
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

void BM_HalfOpenConnectionMemory(benchmark::State& state) {
  RaiseOwnDescriptorLimit();
  for (auto _ : state) {
    ServerChild server;
    asio::io_context ioc;
    Settle();
    const double before = server.ResidentBytes();
    std::vector<tcp::socket> sockets;
    // The text stops inside a header name, with no blank line to end the headers, so the server is
    // left waiting for the rest.
    const std::string half = "POST /time HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: applic";
    for (int i = 0; i < kConnections; ++i) {
      sockets.push_back(Connect(ioc, server.port(), i));
      asio::write(sockets.back(), asio::buffer(half));
    }
    // A write returns once the local kernel has taken the bytes, so the server needs this pause to
    // accept and read before it is measured.
    Settle();
    state.counters["bytes_per_connection"] = (server.ResidentBytes() - before) / kConnections;
  }
}
BENCHMARK(BM_HalfOpenConnectionMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IdleChatMemberMemory(benchmark::State& state) {
  RaiseOwnDescriptorLimit();
  for (auto _ : state) {
    ServerChild server;
    // One login serves every member: they all present the same token and identity.
    backend::HttpBackendClient http(
        *backend::HttpEndpoint::Parse("http://127.0.0.1:" + std::to_string(server.port())));
    const json login =
        http.Call("/login",
                  {{"device_id", "bench-device"}, {"nickname", "Bench"}, {"language", "English"}},
                  "")
            .body;
    const std::string token = login.at("token");
    const std::string identity = login.at("open_id").get<std::string>() + ",Bench,7";
    asio::io_context ioc;
    std::vector<std::unique_ptr<websocket::stream<tcp::socket>>> members;
    beast::flat_buffer buffer;
    auto join = [&](int i) {
      auto ws = std::make_unique<websocket::stream<tcp::socket>>(Connect(ioc, server.port(), i));
      ws->set_option(websocket::stream_base::decorator([&](websocket::request_type& request) {
        request.set(beast::http::field::authorization, "Bearer " + token);
      }));
      ws->handshake("127.0.0.1", "/chat");
      ws->write(asio::buffer(json{
          {"type", "connect"},
          {"app_id", backend::ChatService::defaultAppId},
          {"app_version", "1.0"},
          {"user_id", identity}}.dump()));
      // Each read appends to the shared buffer, which is emptied after the third. Waiting for all
      // three replies means a member has fully joined before the next one starts.
      ws->read(buffer);  // connected
      ws->write(asio::buffer(json{
          {"type", "subscribe"},
          {"channel", backend::ChatService::channelName},
          {"history", 5}}.dump()));
      ws->read(buffer);  // subscribed
      ws->read(buffer);  // the history
      buffer.consume(buffer.size());
      members.push_back(std::move(ws));
    };
    join(0);  // the first member pays for what every later one shares
    Settle();
    const double before = server.ResidentBytes();
    // Counting from 1 through kConnections adds exactly 1000 members after the baseline, which
    // matches the divisor below.
    for (int i = 1; i <= kConnections; ++i) join(i);
    Settle();
    state.counters["bytes_per_member"] = (server.ResidentBytes() - before) / kConnections;
  }
}
BENCHMARK(BM_IdleChatMemberMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vanguard::bench
