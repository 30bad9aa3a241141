// The window's drawing: one frame of the main screen over the battle at 540 x 960 on the
// software renderer against a frame that only clears and presents, in the same run, the
// start-up from nothing to the first drawn frame, and the wait from "Touch to start" to
// the battle on screen.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/game_startup.h"
#include "app/glyph_cache.h"
#include "app/offscreen_target.h"
#include "app/platform_services.h"
#include "app/scene_renderer.h"
#include "battle/stage_master.h"
#include "bench/battle_game.h"
#include "bench/bench_support.h"
#include "definitions/game_definitions.h"
#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/platform.h"
#include "engine/system_clock.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/world.h"
#include "net/online_services.h"
#include "online/house_advert_network.h"
#include "progress/save_keys.h"
#include "screens/play/ui_main.h"
#include "screens/shop/ui_logo.h"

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

// The same frame in a tall and a wide window, where the field fills the room beside the
// phone's frame.
void BM_MainScreenFrameAtWindowSize(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  bench::BattleGame game;
  game.Frames(60 * 60);
  OffscreenTarget target(width, height);
  GlyphCache glyphs(target.renderer(), Fonts());
  SceneRenderer scene(target.renderer(), glyphs, target.surface());
  for (auto _ : state) {
    game.Frame();
    scene.Draw(width, height);
    SDL_RenderPresent(target.renderer());
  }
}
BENCHMARK(BM_MainScreenFrameAtWindowSize)
    ->Args({720, 1600})
    ->Args({1280, 720})
    ->Unit(benchmark::kMicrosecond);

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

// A returning player taps "Touch to start" on the title, as the window starts the game
// (our own backend in the data folder, the frames paced by the wall clock and drawn), until
// the battle is fully in view. Reported per tap, in milliseconds: till the next picture
// (what the player sees first), till the battle's first picture, and till its blind has
// lifted from the first monster; and how long of it the picture was dark (the blind at
// least nine tenths shut).
void BM_TouchToStartToBattle(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const auto ms = [](Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
  };
  double firstPicture = 0, battlePicture = 0, battleInView = 0, dark = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench::BenchFolder folder;
    const std::filesystem::path data = folder / "data";
    {
      const Debug::Sink previousSink = Debug::SetSink([](LogLevel, std::string_view) {});
      PlatformServices services(data, VANGUARD_CONTENT_DIR, std::make_unique<SystemClock>());
      GameDefinitions::SetShared(nullptr);
      GameDefinitions::Shared();
      Localization::Instance().Load(services.Content(), {"en", "ko"});
      Localization::Instance().SetLanguage("en");
      services.Save().SetString(SaveKeys::nickname, "Bench");
      OnlineServices::Register(std::nullopt, data);
      {
        World world;
        OffscreenTarget target(kWidth, kHeight);
        GlyphCache glyphs(target.renderer(), Fonts());
        SceneRenderer scene(target.renderer(), glyphs, target.surface());
        services.GetDevice().SetScreenSize(kWidth, kHeight);
        GameStartup::Begin(world, HouseAdvertNetwork::Settings{}, true);
        Clock::time_point last = Clock::now();
        const auto frame = [&] {
          const Clock::time_point now = Clock::now();
          world.Step(std::chrono::duration<float>(now - last).count());
          last = now;
          scene.Draw(kWidth, kHeight);
          SDL_RenderPresent(target.renderer());
        };
        for (int i = 0; i < 10; ++i) frame();
        UILogo* logo = nullptr;
        if (GameObject* canvas = GameObject::FindInScenes("TitleCanvas")) {
          logo = canvas->GetComponentInChildren<UILogo>();
        }
        if (logo == nullptr) std::abort();
        state.ResumeTiming();
        const Clock::time_point tap = Clock::now();
        EventSystem::Current().Click(*logo->startGameButton);
        bool sawPicture = false, sawBattle = false, sawMonster = false;
        const Clock::time_point deadline = tap + std::chrono::seconds(20);
        while (Clock::now() < deadline) {
          const Clock::time_point before = Clock::now();
          frame();
          const Clock::time_point after = Clock::now();
          if (!sawPicture) firstPicture += ms(after - tap), sawPicture = true;
          const StageMaster* stage = StageMaster::instance;
          if (stage == nullptr || UIMain::Instance() == nullptr) continue;
          if (!sawBattle) battlePicture += ms(after - tap), sawBattle = true;
          const float blind = stage->imageBlind->color().a;
          if (blind >= 0.9f) dark += ms(after - before);
          sawMonster = sawMonster || stage->currentMonster != nullptr;
          if (sawMonster && blind <= 0.0f) {
            battleInView += ms(after - tap);
            break;
          }
        }
        state.PauseTiming();
      }
      OnlineServices::Unregister();
      GameDefinitions::SetShared(nullptr);
      Debug::SetSink(previousSink);
    }
    state.ResumeTiming();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["next_picture_ms"] = firstPicture / n;
  state.counters["battle_picture_ms"] = battlePicture / n;
  state.counters["battle_in_view_ms"] = battleInView / n;
  state.counters["dark_ms"] = dark / n;
}
BENCHMARK(BM_TouchToStartToBattle)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace vanguard
