// How long a chat line takes from its publish to its arrival at each of 500 connected and
// subscribed WebSocket clients on loopback (the servers in process, the clients on threads
// of their own). Each iteration publishes one line and waits until all 500 have it; the
// counters are the 50th and 99th percentiles of every arrival, in milliseconds.
//
// One node over SQLite (the chat in its memory), and three nodes over one PostgreSQL
// database with the clients spread over them and the sender on the first: each node a core
// and a server of its own, sharing nothing but the database, through which every line goes
// (set VANGUARD_BENCH_POSTGRES to a database's URI, such as the one
// scripts/pg-throwaway.sh start DIR prints; without it that case is skipped).
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/bench_support.h"
#include "server/core/backend_core.h"
#include "server/core/chat_service.h"
#include "server/http/http_server.h"
#include "server/storage/postgres_backend_storage.h"
#include "server/storage/postgres_chat_storage.h"
#include "server/storage/sqlite_backend_storage.h"

namespace vanguard::bench {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kClients = 500;
constexpr int kClientThreads = 4;

class ChatCrowd final {
 public:
  struct Member {
    explicit Member(asio::io_context& ioc) : ws(asio::make_strand(ioc)) {}
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
    std::string outgoing;
  };

  // The nodes' cores and servers; member i logs in and chats on node i % count.
  ChatCrowd(std::vector<std::unique_ptr<backend::BackendCore>> cores) : cores_(std::move(cores)) {
    // Every client comes from one address, and each end of each connection is a descriptor.
    backend::HttpServer::Options options;
    options.max_connections_per_address = 0;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
      limit.rlim_cur = limit.rlim_max;
      ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    for (auto& core : cores_) {
      servers_.push_back(std::make_unique<backend::HttpServer>(*core, options));
      servers_.back()->Start();
    }
    for (int i = 0; i < kClients; ++i) {
      const size_t node = static_cast<size_t>(i) % cores_.size();
      const tcp::endpoint where(asio::ip::make_address("127.0.0.1"), servers_[node]->port());
      const std::string nickname = "P" + std::to_string(i);
      const backend::BackendReply login = cores_[node]->Handle(
          "/login",
          {{"device_id", "bench-" + std::to_string(i)}, {"nickname", nickname}, {"language", ""}},
          "");
      if (!login.ok()) throw std::runtime_error("login failed");
      auto member = std::make_unique<Member>(ioc_);
      beast::get_lowest_layer(member->ws).connect(where);
      member->ws.set_option(websocket::stream_base::decorator(
          [token = login.body.value("token", "")](websocket::request_type& request) {
            request.set(beast::http::field::authorization, "Bearer " + token);
          }));
      member->ws.handshake("127.0.0.1", "/chat");
      const std::string identity = login.body.value("open_id", "") + "," + nickname + ",1";
      member->ws.write(asio::buffer(json{
          {"type", "connect"},
          {"app_id", backend::ChatService::defaultAppId},
          {"app_version", "1.0"},
          {"user_id", identity}}.dump()));
      ReadSync(*member, "connected");
      member->ws.write(asio::buffer(json{
          {"type", "subscribe"},
          {"channel", backend::ChatService::channelName},
          {"history", 0}}.dump()));
      ReadSync(*member, "messages");
      members_.push_back(std::move(member));
    }
    for (auto& member : members_) Read(*member);
    for (int i = 0; i < kClientThreads; ++i) threads_.emplace_back([this] { ioc_.run(); });
  }

  ~ChatCrowd() {
    work_.reset();
    ioc_.stop();
    for (std::thread& thread : threads_) thread.join();
    members_.clear();
    for (auto& server : servers_) server->Stop();
  }

  // Publishes line `sequence` from the first member and waits until every member has it.
  void PublishAndWait(int sequence) {
    arrived_.store(0);
    sequence_.store(sequence);
    published_.store(Clock::now().time_since_epoch().count());
    Member& publisher = *members_.front();
    asio::post(publisher.ws.get_executor(), [&publisher, sequence] {
      publisher.outgoing = json{{"type", "publish"},
                                {"channel", backend::ChatService::channelName},
                                {"message", "bench line " + std::to_string(sequence)}}
                               .dump();
      publisher.ws.async_write(asio::buffer(publisher.outgoing), [](beast::error_code, size_t) {});
    });
    while (arrived_.load() < kClients) std::this_thread::yield();
  }

  std::vector<double> TakeLatencies() {
    const std::lock_guard lock(mutex_);
    return std::move(latencies_);
  }

 private:
  static void ReadSync(Member& member, const std::string& type) {
    for (;;) {
      member.buffer.consume(member.buffer.size());
      member.ws.read(member.buffer);
      if (json::parse(beast::buffers_to_string(member.buffer.data())).value("type", "") == type) {
        return;
      }
    }
  }

  void Read(Member& member) {
    member.buffer.consume(member.buffer.size());
    member.ws.async_read(member.buffer, [this, &member](beast::error_code ec, size_t) {
      if (ec) return;
      const json frame =
          json::parse(beast::buffers_to_string(member.buffer.data()), nullptr, false);
      const std::string expected = "bench line " + std::to_string(sequence_.load());
      if (frame.value("type", "") == "messages" && !frame["lines"].empty() &&
          frame["lines"][0].value("message", "") == expected) {
        const auto now = Clock::now().time_since_epoch().count();
        const double ms = static_cast<double>(now - published_.load()) / 1e6;
        {
          const std::lock_guard lock(mutex_);
          latencies_.push_back(ms);
        }
        arrived_.fetch_add(1);
      }
      Read(member);
    });
  }

  std::vector<std::unique_ptr<backend::BackendCore>> cores_;
  std::vector<std::unique_ptr<backend::HttpServer>> servers_;
  asio::io_context ioc_;
  asio::executor_work_guard<asio::io_context::executor_type> work_{ioc_.get_executor()};
  std::vector<std::unique_ptr<Member>> members_;
  std::vector<std::thread> threads_;
  std::atomic<int> arrived_{0};
  std::atomic<int> sequence_{-1};
  std::atomic<int64_t> published_{0};
  std::mutex mutex_;
  std::vector<double> latencies_;
};

double Percentile(std::vector<double>& values, double share) {
  if (values.empty()) return 0;
  const auto at = static_cast<size_t>(share * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
  return values[at];
}

void Measure(benchmark::State& state, ChatCrowd& crowd) {
  static int sequence = 0;
  crowd.TakeLatencies();
  for (auto _ : state) crowd.PublishAndWait(sequence++);
  std::vector<double> latencies = crowd.TakeLatencies();
  if (latencies.empty()) return;
  state.counters["p50_ms"] = Percentile(latencies, 0.50);
  state.counters["p99_ms"] = Percentile(latencies, 0.99);
  state.counters["max_ms"] = *std::max_element(latencies.begin(), latencies.end());
  state.counters["arrivals"] = static_cast<double>(latencies.size());
}

// Unmetered, as one sender says a line for every iteration.
backend::BackendRules Unmetered() {
  backend::BackendRules rules;
  rules.chat.lines.burst = 0;
  rules.accounts.logins.burst = 0;
  rules.accounts.new_accounts.burst = 0;
  return rules;
}

void BM_ChatLineTo500Subscribers(benchmark::State& state) {
  // One crowd for every run: connecting 500 clients is far slower than a line.
  static BenchFolder folder;
  static ChatCrowd crowd = [] {
    std::vector<std::unique_ptr<backend::BackendCore>> cores;
    cores.push_back(std::make_unique<backend::BackendCore>(
        std::make_unique<backend::SqliteBackendStorage>(folder / "bench.db"),
        backend::BackendCore::Clock{}, Unmetered()));
    return ChatCrowd(std::move(cores));
  }();
  Measure(state, crowd);
}
BENCHMARK(BM_ChatLineTo500Subscribers)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChatLineTo500SubscribersOnThreeNodesOverPostgres(benchmark::State& state) {
  const char* uri = std::getenv("VANGUARD_BENCH_POSTGRES");
  if (uri == nullptr || *uri == '\0') {
    state.SkipWithError("set VANGUARD_BENCH_POSTGRES to a PostgreSQL URI");
    return;
  }
  static ChatCrowd crowd = [uri] {
    std::vector<std::unique_ptr<backend::BackendCore>> cores;
    for (int node = 0; node < 3; ++node) {
      backend::PostgresBackendStorage::Options options;
      options.connection.uri = uri;
      const backend::BackendRules rules = Unmetered();
      cores.push_back(std::make_unique<backend::BackendCore>(
          std::make_unique<backend::PostgresBackendStorage>(
              options, backend::PostgresBackendStorage::Open::kCreateIfMissing),
          backend::BackendCore::Clock{}, rules,
          std::make_unique<backend::PostgresChatStorage>(options.connection,
                                                         rules.chat.Allowance())));
    }
    return ChatCrowd(std::move(cores));
  }();
  Measure(state, crowd);
}
BENCHMARK(BM_ChatLineTo500SubscribersOnThreeNodesOverPostgres)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace vanguard::bench
