// What the interface costs to draw on the software renderer at 540 x 960: the main screen
// over the battle, against a frame that only fills the output once and reads it back (what
// a bare clear and present costs there).
#include <benchmark/benchmark.h>

#include "app/canvas_renderer.h"
#include "app/glyph_cache.h"
#include "app/offscreen_target.h"
#include "app/viewport.h"
#include "battle_game.h"
#include "engine/game_object.h"
#include "engine/rect_transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"

namespace vanguard::bench {
namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;

struct Drawing {
  OffscreenTarget target{kWidth, kHeight};
  GlyphCache glyphs{target.renderer(), *GlyphCache::FindFonts(nullptr)};
  CanvasRenderer canvases{target.renderer(), glyphs, target.surface()};
  Viewport viewport = Viewport::Fit(kWidth, kHeight, Canvas::designResolution);

  void Frame() {
    canvases.Draw(viewport);
    glyphs.EndFrame();
    benchmark::DoNotOptimize(target.ReadPixels());
  }
};

void BM_CanvasFillOnly(benchmark::State& state) {
  World world;
  GameObject& root = GameObject::Create("Clear");
  root.AddComponent<RectTransform>().SetSizeDelta(Canvas::designResolution);
  root.AddComponent<Canvas>();
  root.AddComponent<Image>().SetColor(Color::black());
  Drawing drawing;
  for (auto _ : state) drawing.Frame();
}
BENCHMARK(BM_CanvasFillOnly)->Unit(benchmark::kMicrosecond);

void BM_CanvasMainScreen(benchmark::State& state) {
  BattleGame game;
  game.Frames(120);
  Drawing drawing;
  for (auto _ : state) {
    state.PauseTiming();
    game.Frame();
    state.ResumeTiming();
    drawing.Frame();
  }
}
BENCHMARK(BM_CanvasMainScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vanguard::bench
