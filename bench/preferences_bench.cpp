// The cost of one integer set on the save against the same upsert done with bare SQLite:
// same pragmas, same table, a file in the same folder, measured in the same run. The
// store's own work (the in-memory map, binding the key) should stay within 1.2 times
// the bare cost.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <stdlib.h>
#include "bench/bench_support.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/sqlite_preferences_store.h"

namespace vanguard {
namespace {

namespace fs = std::filesystem;

using bench::BareUpsert;
using bench::BenchFolder;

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
