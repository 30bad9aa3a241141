// Ranking requests per second over loopback HTTP against a table of 100,000 players:
// the report every boss kill may send, and the list and own-rank reads of the ranking
// screen. Each benchmark thread is one client with its own kept-alive connection.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/bench_support.h"
#include "server/core/backend_core.h"
#include "server/http/http_backend_client.h"
#include "server/http/http_server.h"
#include "server/storage/backend_storage.h"
#include "server/storage/sqlite_backend_storage.h"

namespace vanguard::bench {
namespace {

using backend::BackendCore;
using backend::HttpBackendClient;
using backend::HttpEndpoint;
using backend::HttpServer;
using nlohmann::json;

constexpr int kAccounts = 100000;
// Sets both the number of logged-in accounts and the largest thread count, so each client thread
// has an account of its own.
constexpr int kClients = 16;
constexpr const char* kTable = "vanguard-total-stage-ranking";
constexpr const char* kParty =
    R"({"partyMembers":[{"id":51001,"awaken":2},{"id":41002,"awaken":0},{"id":31003,"awaken":1},)"
    R"({"id":21004,"awaken":0},{"id":11005,"awaken":6}]})";

// One server for every benchmark: filling the table is far slower than measuring it.
class RankedServer final {
 public:
  // The function-local static is built once even when several benchmark threads arrive together:
  // the first one fills the table while the others wait. Measure calls this ahead of its timed
  // loop, so the filling stays out of the results.
  static RankedServer& Get() {
    static RankedServer server;
    return server;
  }

  uint16_t port() const { return server_->port(); }
  const std::string& token(int client) const { return tokens_[client % tokens_.size()]; }

 private:
  RankedServer() {
    const auto started = std::chrono::steady_clock::now();
    core_ = std::make_unique<BackendCore>(
        std::make_unique<backend::SqliteBackendStorage>(folder_ / "backend.db"));
    backend::BackendStorage& storage = core_->storage();
    const int64_t now = 1'800'000'000;
    // Scores repeat every 700 players, so ranks are full of ties: 100,000 players put 143 on each
    // score from 0 to 599 and 142 on each from 600 to 699. Adding i to the time gives each row a
    // different one.
    for (int i = 0; i < kAccounts; ++i) {
      const std::string id = std::to_string(i);
      storage.LoginDevice("device-" + id, "account-" + id, "Player" + id, "English", now);
      storage.RecordScore(kTable, "account-" + id, i % 700, kParty, now + i);
    }
    // The clients log in through the core rather than the storage, because the reply carries the
    // token that their later requests send.
    for (int i = 0; i < kClients; ++i) {
      const json login = {{"device_id", "client-" + std::to_string(i)},
                          {"nickname", "Bench"},
                          {"language", "English"}};
      tokens_.push_back(core_->Handle("/login", login, "").body.at("token"));
    }
    std::fprintf(stderr, "filled %d ranked accounts in %.1f s\n", kAccounts,
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    HttpServer::Options options;
    options.threads = 4;
    server_ = std::make_unique<HttpServer>(*core_, options);
    server_->Start();
  }

  // Members are destroyed in reverse order, so the server goes before the core it was built on,
  // and the core with its database before the folder that holds the file.
  BenchFolder folder_;
  std::unique_ptr<BackendCore> core_;
  std::unique_ptr<HttpServer> server_;
  std::vector<std::string> tokens_;
};

void Measure(benchmark::State& state, const std::string& route, json body, bool vary_score) {
  RankedServer& server = RankedServer::Get();
  HttpBackendClient client(
      *HttpEndpoint::Parse("http://127.0.0.1:" + std::to_string(server.port())));
  const std::string& token = server.token(state.thread_index());
  int failures = 0;
  int score = state.thread_index();
  for (auto _ : state) {
    // Thread 3 sends 10, 17 and so on up to 696, then 3, and repeats after 100 reports.
    if (vary_score) body["score"] = (score += 7) % 700;
    if (!client.Call(route, body, token).ok()) ++failures;
  }
  // One failed request marks the whole run as an error, so quick failures can't pass for
  // throughput.
  if (failures > 0) state.SkipWithError("a request failed");
  state.SetItemsProcessed(state.iterations());
}

void BM_RankingReport(benchmark::State& state) {
  // The score of 0 is only a placeholder that Measure overwrites before each call.
  Measure(state, "/ranking/record", {{"table", kTable}, {"score", 0}, {"data", kParty}}, true);
}

void BM_RankingList(benchmark::State& state) {
  Measure(state, "/ranking/list", {{"table", kTable}, {"count", 30}}, false);
}

void BM_RankingMine(benchmark::State& state) {
  Measure(state, "/ranking/mine", {{"table", kTable}}, false);
}

// Runs with 1, 2, 4, 8 and 16 clients. Wall time is used because a client mostly waits for the
// server's threads, which its own CPU time would not show.
BENCHMARK(BM_RankingReport)->ThreadRange(1, kClients)->UseRealTime();
BENCHMARK(BM_RankingList)->ThreadRange(1, kClients)->UseRealTime();
BENCHMARK(BM_RankingMine)->ThreadRange(1, kClients)->UseRealTime();

}  // namespace
}  // namespace vanguard::bench
