// The cost of one gold change through the player record (clamp, GoldChanged with one
// subscriber, the key written to the SQLite save) against a bare prepared SQLite upsert of
// the same key on the same kind of file, measured in the same run.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <stdlib.h>
#include "bench/bench_support.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/platform.h"
#include "engine/sqlite_preferences_store.h"
#include "engine/world.h"
#include "progress/user_data.h"

namespace vanguard {
namespace {

namespace fs = std::filesystem;

using bench::BareUpsert;
using bench::BenchFolder;

// A world with the record over a real save and one screen listening to gold.
class RecordOnSave final {
 public:
  explicit RecordOnSave(const fs::path& file) : store_(file) {
    Platform::Reset();
    Platform::SetPreferences(&store_);
    world_ = std::make_unique<World>();
    subscription_ = UserData::GoldChanged.Subscribe([this](int32_t change) { seen_ += change; });
  }
  ~RecordOnSave() {
    subscription_.Reset();
    world_.reset();
    Platform::Reset();
  }

  UserData& user() { return UserData::Instance(); }
  int64_t seen() const { return seen_; }

 private:
  SqlitePreferencesStore store_;
  std::unique_ptr<World> world_;
  Subscription subscription_;
  int64_t seen_ = 0;
};

// Gold stays inside the clamp so every call really changes the saved value.
int32_t NextGold(int32_t gold) {
  return gold >= UserData::maximumGold ? 0 : gold + 1;
}

void BM_UserDataSetGold(benchmark::State& state) {
  BenchFolder folder;
  RecordOnSave record(folder / "save.db");
  UserData& user = record.user();
  int32_t gold = 0;
  for (auto _ : state) user.SetGold(gold = NextGold(gold));
  benchmark::DoNotOptimize(record.seen());
}
BENCHMARK(BM_UserDataSetGold);

void BM_BareGoldUpsert(benchmark::State& state) {
  BenchFolder folder;
  BareUpsert bare(folder / "bare.db");
  int32_t gold = 0;
  for (auto _ : state) bare.SetInt("gold", gold = NextGold(gold));
}
BENCHMARK(BM_BareGoldUpsert);

// Both in turns, in short rounds, so that a noisy neighbour hits both alike; reports each
// one's nanoseconds per gold change and their ratio.
void BM_SetGoldOverBareRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  constexpr int kRound = 500;
  BenchFolder folder;
  RecordOnSave record(folder / "save.db");
  UserData& user = record.user();
  BareUpsert bare(folder / "bare.db");
  Clock::duration recordTime{}, bareTime{};
  int32_t gold = 0;
  int32_t bareGold = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int i = 0; i < kRound; ++i) user.SetGold(gold = NextGold(gold));
    const auto middle = Clock::now();
    for (int i = 0; i < kRound; ++i) bare.SetInt("gold", bareGold = NextGold(bareGold));
    recordTime += middle - start;
    bareTime += Clock::now() - middle;
  }
  const double sets = static_cast<double>(state.iterations()) * kRound;
  const double recordNs = std::chrono::duration<double, std::nano>(recordTime).count() / sets;
  const double bareNs = std::chrono::duration<double, std::nano>(bareTime).count() / sets;
  state.counters["record_ns"] = recordNs;
  state.counters["bare_ns"] = bareNs;
  state.counters["ratio"] = recordNs / bareNs;
  benchmark::DoNotOptimize(record.seen());
}
BENCHMARK(BM_SetGoldOverBareRatio)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vanguard
