// The battle's frame: one frame of the "Game" scene with a full party, the simulated game
// time a headless run gets through per CPU second, and the heap allocations of a warm frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/game_scene.h"
#include "battle/stage_master.h"
#include "bench/battle_game.h"
#include "definitions/game_definitions.h"
#include "engine/date_time.h"
#include "engine/debug_log.h"
#include "engine/localization.h"
#include "engine/manual_clock.h"
#include "engine/platform.h"
#include "engine/random.h"
#include "engine/resources.h"
#include "engine/seeded_random.h"
#include "engine/sqlite_preferences_store.h"
#include "engine/world.h"
#include "progress/save_keys.h"
#include "progress/user_data.h"
#include "support/allocation_counter.h"

namespace vanguard {
namespace {

using bench::BattleGame;

// One frame of the battle with five heroes, once the pools have grown.
void BM_GameSceneFrame(benchmark::State& state) {
  BattleGame game;
  game.Frames(60 * 60);
  const uint64_t before = AllocationCounter::ThisThread();
  for (auto _ : state) game.Frame();
  state.counters["allocs_per_frame"] =
      static_cast<double>(AllocationCounter::ThisThread() - before) /
      static_cast<double>(state.iterations());
  state.counters["heroes"] = static_cast<double>(StageMaster::instance->characters.size());
}
BENCHMARK(BM_GameSceneFrame);

// Game seconds simulated per CPU second by the headless loop (60 frames a game second):
// ten simulated minutes from a fresh save, start-up included, drawing and sounding nothing.
void BM_HeadlessBattleGameTime(benchmark::State& state) {
  constexpr int kFrames = 10 * 60 * 60;
  uint64_t frames = 0;
  for (auto _ : state) {
    BattleGame game(false);
    game.Frames(kFrames);
    frames += kFrames;
  }
  state.counters["game_s_per_cpu_s"] =
      benchmark::Counter(static_cast<double>(frames) / 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessBattleGameTime)->Unit(benchmark::kMillisecond)->Iterations(3);

// Heap allocations over ten warm game seconds, per frame: what the fight itself costs
// the allocator (spawned numbers, tweens, transitions) once every pool has grown.
void BM_WarmFrameAllocations(benchmark::State& state) {
  BattleGame game;
  game.Frames(2 * 60 * 60);
  uint64_t counted = 0;
  uint64_t frames = 0;
  for (auto _ : state) {
    const uint64_t before = AllocationCounter::ThisThread();
    game.Frames(600);
    counted += AllocationCounter::ThisThread() - before;
    frames += 600;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(counted) / static_cast<double>(frames);
}
BENCHMARK(BM_WarmFrameAllocations)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace vanguard
