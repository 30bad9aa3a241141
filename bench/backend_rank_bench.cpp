// The own-rank lookup as the table grows: it should cost the same with ten thousand
// players as with a million, because it sums per-score counts rather than counting rows.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "bench_support.h"
#include "server/core/backend_core.h"
#include "server/storage/sqlite_backend_storage.h"

namespace {

using vanguard::backend::BackendCore;
using vanguard::backend::SqliteBackendStorage;

constexpr const char* kTable = "total";

void Check(sqlite3* db, int result, int expected = SQLITE_OK) {
  if (result != expected) throw std::runtime_error(sqlite3_errmsg(db));
}

// Accounts and their records straight into the file in one transaction; the storage's own
// triggers keep the per-score counts as they would for records sent by players.
void Fill(const std::filesystem::path& file, int64_t players) {
  sqlite3* db = nullptr;
  Check(db, sqlite3_open(file.c_str(), &db));
  Check(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr));
  sqlite3_stmt* account = nullptr;
  sqlite3_stmt* record = nullptr;
  Check(db, sqlite3_prepare_v2(db,
                               "INSERT INTO accounts(open_id, device_key, nickname, language, "
                               "created_at) VALUES(?1, ?1, 'Player', 'English', 0)",
                               -1, &account, nullptr));
  Check(db, sqlite3_prepare_v2(db,
                               "INSERT INTO ranking(table_code, open_id, score, data, "
                               "recorded_at) VALUES(?, ?, ?, '', ?)",
                               -1, &record, nullptr));
  std::mt19937 random(17);
  for (int64_t i = 0; i < players; ++i) {
    const std::string open_id = "player-" + std::to_string(i);
    sqlite3_bind_text(account, 1, open_id.c_str(), -1, SQLITE_TRANSIENT);
    Check(db, sqlite3_step(account), SQLITE_DONE);
    sqlite3_reset(account);
    sqlite3_bind_text(record, 1, kTable, -1, SQLITE_STATIC);
    sqlite3_bind_text(record, 2, open_id.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(record, 3, 1 + static_cast<int64_t>(random() % 699));
    sqlite3_bind_int64(record, 4, i);
    Check(db, sqlite3_step(record), SQLITE_DONE);
    sqlite3_reset(record);
  }
  sqlite3_finalize(account);
  sqlite3_finalize(record);
  Check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
  sqlite3_close(db);
}

// One filled file per table size, kept for the whole run: filling a million players takes
// far longer than the measurement.
struct RankWorld {
  vanguard::bench::BenchFolder folder;
  std::unique_ptr<BackendCore> core;
  std::string token;

  explicit RankWorld(int64_t players) {
    const auto file = folder / "backend.sqlite";
    SqliteBackendStorage{file};  // lays out the schema
    Fill(file, players);
    core = std::make_unique<BackendCore>(std::make_unique<SqliteBackendStorage>(file));
    const auto login = core->Handle(
        "/login", {{"device_id", "bench"}, {"nickname", "Bench"}, {"language", "English"}}, "");
    token = login.body.at("token").get<std::string>();
    core->Handle("/ranking/record", {{"table", kTable}, {"score", 350}, {"data", ""}}, token);
  }

  static RankWorld& Of(int64_t players) {
    static std::map<int64_t, std::unique_ptr<RankWorld>> worlds;
    auto& world = worlds[players];
    if (!world) world = std::make_unique<RankWorld>(players);
    return *world;
  }
};

void BM_OwnRankLookup(benchmark::State& state) {
  RankWorld& world = RankWorld::Of(state.range(0));
  auto& storage = world.core->storage();
  std::mt19937 random(3);
  for (auto _ : state) {
    const std::string open_id = "player-" + std::to_string(random() % state.range(0));
    benchmark::DoNotOptimize(storage.RankOf(kTable, open_id));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OwnRankLookup)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// The whole request as a player's game sends it: session check and the lookup.
void BM_OwnRankRequest(benchmark::State& state) {
  RankWorld& world = RankWorld::Of(state.range(0));
  const nlohmann::json body = {{"table", kTable}};
  for (auto _ : state) {
    auto reply = world.core->Handle("/ranking/mine", body, world.token);
    if (!reply.ok()) state.SkipWithError("the rank request failed");
    benchmark::DoNotOptimize(reply);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OwnRankRequest)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace
