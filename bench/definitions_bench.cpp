#include <benchmark/benchmark.h>

#include "definitions/content_check.h"
#include "definitions/game_definitions.h"
#include "engine/localization.h"
#include "engine/resources.h"

namespace vanguard {
namespace {

// What start-up pays before the title screen: every definition record and both text
// tables, read and parsed from the content folder.
void BM_LoadDefinitionsAndTexts(benchmark::State& state) {
  const Resources resources(VANGUARD_CONTENT_DIR);
  for (auto _ : state) {
    auto definitions = GameDefinitions::Load(resources);
    Localization localization;
    localization.Load(resources, {"en", "ko"});
    benchmark::DoNotOptimize(definitions);
    benchmark::DoNotOptimize(localization.TableOf("ko"));
  }
}
BENCHMARK(BM_LoadDefinitionsAndTexts)->Unit(benchmark::kMillisecond);

void BM_LoadDefinitions(benchmark::State& state) {
  const Resources resources(VANGUARD_CONTENT_DIR);
  for (auto _ : state) benchmark::DoNotOptimize(GameDefinitions::Load(resources));
}
BENCHMARK(BM_LoadDefinitions)->Unit(benchmark::kMillisecond);

void BM_LoadTexts(benchmark::State& state) {
  const Resources resources(VANGUARD_CONTENT_DIR);
  for (auto _ : state) {
    Localization localization;
    localization.Load(resources, {"en", "ko"});
    benchmark::DoNotOptimize(localization.TableOf("ko"));
  }
}
BENCHMARK(BM_LoadTexts)->Unit(benchmark::kMillisecond);

// `vanguard --check-data` as CI runs it: the loads above plus every check.
void BM_CheckContent(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ContentCheck::CheckFolder(VANGUARD_CONTENT_DIR));
}
BENCHMARK(BM_CheckContent)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vanguard
