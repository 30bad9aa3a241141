// The window's start-up cost of making every sound: all clips together should take well
// under 200 ms.
#include <benchmark/benchmark.h>

#include "app/clip_synthesizer.h"

namespace vanguard {
namespace {

void BM_SynthesizeAllClips(benchmark::State& state) {
  double seconds = 0.0;
  for (auto _ : state) {
    const std::vector<ClipSynthesizer::Clip> clips = ClipSynthesizer::SynthesizeAll();
    seconds = 0.0;
    for (const ClipSynthesizer::Clip& clip : clips) seconds += clip.Seconds();
    benchmark::DoNotOptimize(clips.data());
  }
  state.counters["audio_seconds"] = seconds;
}
BENCHMARK(BM_SynthesizeAllClips)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace vanguard
