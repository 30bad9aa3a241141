// What the battle world costs to draw on the software renderer at 540 x 960: backdrop,
// a party of five with shadows and weapons, the monster and the effects in flight. The
// game steps between draws untimed, so the figures move and the copies are reused as in
// play.
#include <benchmark/benchmark.h>

#include "app/glyph_cache.h"
#include "app/offscreen_target.h"
#include "app/viewport.h"
#include "app/world_renderer.h"
#include "battle_game.h"
#include "engine/ui/canvas.h"

namespace vanguard::bench {
namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;

void BM_BattleWorldFrame(benchmark::State& state) {
  BattleGame game;
  game.Frames(120);
  OffscreenTarget target{kWidth, kHeight};
  GlyphCache glyphs{target.renderer(), *GlyphCache::FindFonts(nullptr)};
  WorldRenderer world{target.renderer(), glyphs, target.surface()};
  const Viewport viewport = Viewport::Fit(kWidth, kHeight, Canvas::designResolution);
  // A few seconds of play first: the figures' poses have been met once and their copies
  // made, as in any session past its first moments.
  for (int i = 0; i < 240; ++i) {
    game.Frame();
    world.Draw(viewport);
    glyphs.EndFrame();
  }
  double made = 0;
  for (auto _ : state) {
    state.PauseTiming();
    game.Frame();
    state.ResumeTiming();
    world.Draw(viewport);
    glyphs.EndFrame();
    benchmark::DoNotOptimize(target.ReadPixels());
    made += world.stats().texturesMade;
  }
  state.counters["made"] = benchmark::Counter(made, benchmark::Counter::kAvgIterations);
  state.counters["sprites"] = world.stats().sprites;
  state.counters["copies"] = world.stats().cachedTextures;
}
BENCHMARK(BM_BattleWorldFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vanguard::bench
