// The window's drawing: one frame of the main screen over the battle at 540 x 960 on the
// software renderer against a frame that only clears and presents, in the same run, and
// the start-up from nothing to the first drawn frame.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/glyph_cache.h"
#include "app/offscreen_target.h"
#include "app/scene_renderer.h"
#include "bench/battle_game.h"

namespace vanguard {
namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;

GlyphCache::Fonts Fonts() {
  std::string problem;
  std::optional<GlyphCache::Fonts> fonts = GlyphCache::FindFonts(&problem);
  if (!fonts) std::abort();
  return *fonts;
}

void BM_BareFrame(benchmark::State& state) {
  OffscreenTarget target(kWidth, kHeight);
  for (auto _ : state) {
    SDL_SetRenderDrawColor(target.renderer(), 12, 12, 18, 255);
    SDL_RenderClear(target.renderer());
    SDL_RenderPresent(target.renderer());
  }
}
BENCHMARK(BM_BareFrame)->Unit(benchmark::kMicrosecond);

// The main screen with the battle after a minute of play, drawn and presented.
void BM_MainScreenFrame(benchmark::State& state) {
  bench::BattleGame game;
  game.Frames(60 * 60);
  OffscreenTarget target(kWidth, kHeight);
  GlyphCache glyphs(target.renderer(), Fonts());
  SceneRenderer scene(target.renderer(), glyphs, target.surface());
  for (auto _ : state) {
    game.Frame();
    scene.Draw(kWidth, kHeight);
    SDL_RenderPresent(target.renderer());
  }
}
BENCHMARK(BM_MainScreenFrame)->Unit(benchmark::kMicrosecond);

// From no game at all to the first drawn frame: the save, the content, the fonts, the
// game scene's first frame and its drawing.
void BM_StartupToFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    bench::BattleGame game;
    OffscreenTarget target(kWidth, kHeight);
    GlyphCache glyphs(target.renderer(), Fonts());
    SceneRenderer scene(target.renderer(), glyphs, target.surface());
    game.Frame();
    scene.Draw(kWidth, kHeight);
    SDL_RenderPresent(target.renderer());
  }
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace vanguard
