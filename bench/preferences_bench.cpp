// The cost of one integer set on the save against the same upsert done with bare SQLite:
// same pragmas, same table, a file in the same folder, measured in the same run. The
// store's own work (the in-memory map, binding the key) should stay within 1.2 times
// the bare cost.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/sqlite_preferences_store.h"

namespace vanguard {
namespace {

namespace fs = std::filesystem;

class BenchFolder final {
 public:
  BenchFolder() {
    std::string pattern = (fs::temp_directory_path() / "vanguard-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~BenchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  fs::path operator/(const char* name) const { return path_ / name; }

 private:
  fs::path path_;
};

// What the store does for a set, with nothing of the store around it.
class BareUpsert final {
 public:
  explicit BareUpsert(const fs::path& file) {
    sqlite3_open(file.c_str(), &database_);
    Execute("PRAGMA journal_mode=WAL");
    Execute("PRAGMA synchronous=NORMAL");
    Execute(
        "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) "
        "WITHOUT ROWID");
    const char* upsert =
        "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
        "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
    if (sqlite3_prepare_v3(database_, upsert, -1, SQLITE_PREPARE_PERSISTENT, &statement_,
                           nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(database_));
    }
  }
  ~BareUpsert() {
    sqlite3_finalize(statement_);
    sqlite3_close(database_);
  }

  void SetInt(std::string_view key, int32_t value) {
    sqlite3_bind_text64(statement_, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_int(statement_, 2, 0);
    sqlite3_bind_int(statement_, 3, value);
    if (sqlite3_step(statement_) != SQLITE_DONE)
      throw std::runtime_error(sqlite3_errmsg(database_));
    sqlite3_reset(statement_);
  }

 private:
  void Execute(const char* sql) {
    if (sqlite3_exec(database_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(database_));
    }
  }

  sqlite3* database_ = nullptr;
  sqlite3_stmt* statement_ = nullptr;
};

void BM_StoreSetInt(benchmark::State& state) {
  BenchFolder folder;
  SqlitePreferencesStore store(folder / "store.db");
  int32_t gold = 0;
  for (auto _ : state) store.SetInt("gold", ++gold);
}
BENCHMARK(BM_StoreSetInt);

void BM_BareUpsertInt(benchmark::State& state) {
  BenchFolder folder;
  BareUpsert bare(folder / "bare.db");
  int32_t gold = 0;
  for (auto _ : state) bare.SetInt("gold", ++gold);
}
BENCHMARK(BM_BareUpsertInt);

// Both in turns, in short rounds, so that a noisy neighbour hits both alike; reports
// each one's nanoseconds per set and their ratio.
void BM_StoreOverBareRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  constexpr int kRound = 500;
  BenchFolder folder;
  SqlitePreferencesStore store(folder / "store.db");
  BareUpsert bare(folder / "bare.db");
  Clock::duration storeTime{}, bareTime{};
  int32_t gold = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int i = 0; i < kRound; ++i) store.SetInt("gold", ++gold);
    const auto middle = Clock::now();
    for (int i = 0; i < kRound; ++i) bare.SetInt("gold", gold + i);
    storeTime += middle - start;
    bareTime += Clock::now() - middle;
  }
  const double sets = static_cast<double>(state.iterations()) * kRound;
  const double storeNs = std::chrono::duration<double, std::nano>(storeTime).count() / sets;
  const double bareNs = std::chrono::duration<double, std::nano>(bareTime).count() / sets;
  state.counters["store_ns"] = storeNs;
  state.counters["bare_ns"] = bareNs;
  state.counters["ratio"] = storeNs / bareNs;
}
BENCHMARK(BM_StoreOverBareRatio)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vanguard
