/*
 * Builds a whole playable world in one object by putting its own store, clock, content, log sink
 * and random source into process-wide slots and then loading the battle scene. Callers move it
 * forward with Frame or Frames, and the destructor empties or restores the slots. Since the slots
 * are shared, two games alive at once would replace each other's services.
 */
#pragma once

// A game on a fresh SQLite save with a party of five, as the headless runner plays it:
// what the battle and window benchmarks measure against.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/game_scene.h"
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

namespace vanguard::bench {

namespace fs = std::filesystem;

constexpr float kFrame = 1.0f / 60.0f;

class BattleGame {
 public:
  // Unpresented, as a headless run plays it: no damage numbers, sparks or sound effects.
  explicit BattleGame(bool presented = true)
      : content_(VANGUARD_CONTENT_DIR), clock_(DateTime(2024, 3, 15, 12, 0, 0)) {
    std::string pattern = (fs::temp_directory_path() / "vanguard-bench-XXXXXX").string();
    // mkdtemp rewrites the X's in place, so the string must be writable and afterwards holds the
    // real folder name.
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    store_ = std::make_unique<SqlitePreferencesStore>(folder_ / "save.db");
    previousSink_ = Debug::SetSink([](LogLevel, std::string_view) {});
    previousRandom_ = Random::SetSource(std::make_unique<SeededRandom>(20240315));
    Platform::Reset();
    Platform::SetPreferences(store_.get());
    Platform::SetClock(&clock_);
    Platform::SetContent(&content_);
    Localization::Instance().Load(content_, {"en", "ko"});
    Localization::Instance().SetLanguage("en");
    GameDefinitions::SetShared(nullptr);

    const int32_t party[] = {51001, 41002, 33002, 11001, 12001};
    // All ten slots are written before the scene loads: slot 4 gets 12001, slots 5 to 9 get 0.
    for (int32_t slot = 0; slot < 10; ++slot) {
      store_->SetInt(SaveKeys::PartyMember(slot), slot < 5 ? party[slot] : 0);
    }
    world_ = std::make_unique<World>();
    world_->SetPresented(presented);
    GameScene::Register(world_->sceneManager());
    world_->sceneManager().LoadScene(GameScene::sceneName);
  }

  ~BattleGame() {
    // The world goes first, while the services it ran on are still installed; Platform then drops
    // its raw pointers before the store is destroyed.
    world_.reset();
    Platform::Reset();
    GameDefinitions::SetShared(nullptr);
    Random::SetSource(std::move(previousRandom_));
    Debug::SetSink(previousSink_);
    store_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  void Frame() {
    world_->Step(kFrame);
    // The clock follows the delta of the step just taken, so this must come after Step.
    clock_.Advance(static_cast<double>(world_->time().unscaledDeltaTime));
  }

  void Frames(int count) {
    for (int i = 0; i < count; ++i) Frame();
  }

 private:
  fs::path folder_;
  Resources content_;
  ManualClock clock_;
  std::unique_ptr<SqlitePreferencesStore> store_;
  Debug::Sink previousSink_;
  std::unique_ptr<RandomSource> previousRandom_;
  std::unique_ptr<World> world_;
};

}  // namespace vanguard::bench
