/*
 * Sets up and tears down the process-wide services a game test runs against. The constructor picks
 * a store, swaps the random source, registers its own members with Platform and Toasts, then
 * builds the World; the destructor undoes this, with the World going first. Since those
 * registrations are global, two TestWorlds must not be alive at once.
 */
#include "support/test_world.h"

#include <stdlib.h>

#include <stdexcept>
#include <utility>

#include "definitions/game_definitions.h"
#include "engine/localization.h"
#include "engine/memory_preferences_store.h"
#include "engine/platform.h"
#include "engine/random.h"
#include "engine/resources.h"
#include "engine/seeded_random.h"
#include "engine/sqlite_preferences_store.h"
#include "progress/server_time.h"

namespace vanguard {
namespace {

namespace fs = std::filesystem;

// The authored content never changes during a run, so it is read once.
const Resources& Content() {
  static const Resources content(VANGUARD_CONTENT_DIR);
  static const bool textsLoaded = [] {
    Localization::Instance().Load(content, {"en", "ko"});
    return true;
  }();
  (void)textsLoaded;
  return content;
}

}  // namespace

TempFolder::TempFolder() {
  // mkdtemp overwrites the six X characters in place, so the string must be writable and holds the
  // real path afterwards.
  std::string pattern = (fs::temp_directory_path() / "vanguard-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload reports a failed removal without throwing; an exception leaving a
  // destructor would end the process.
  fs::remove_all(path_, ignored);
}

DateTime TestWorld::StartTime() {
  return DateTime(2024, 3, 15, 12, 0, 0);
}

TestWorld::TestWorld() : TestWorld(Options{}) {}

TestWorld::TestWorld(Options options) : clock_(options.now) {
  if (options.saveFile.empty()) {
    store_ = std::make_unique<MemoryPreferencesStore>();
  } else {
    store_ = std::make_unique<SqlitePreferencesStore>(options.saveFile);
  }
  // SetSource hands back the source it replaces, kept here for the destructor to restore.
  previousRandom_ = Random::SetSource(std::make_unique<SeededRandom>(options.seed));

  Platform::Reset();
  Platform::SetPreferences(store_.get());
  Platform::SetClock(&clock_);
  Platform::SetContent(&Content());
  // Answers at once so that tests need not wait on a check thread.
  analytics_.answer = RecordingAnalyticsClient::Answer::Immediately;
  Platform::SetAnalytics(&analytics_);
  secondAnalytics_.answer = RecordingAnalyticsClient::Answer::Immediately;
  Platform::SetSecondAnalytics(&secondAnalytics_);
  ServerTime::Register(nullptr);
  Toasts::Register(&toasts_);
  Localization::Instance().SetLanguage("en");
  GameDefinitions::Shared();

  world_ = std::make_unique<World>();
}

TestWorld::~TestWorld() {
  // The world first: its objects (the record among them) may still reach the services.
  world_.reset();
  Toasts::Register(nullptr);
  ServerTime::Register(nullptr);
  Platform::Reset();
  Random::SetSource(std::move(previousRandom_));
}

// Zero or fewer frames runs nothing; Step(2, 0.5f) steps the world twice, by 0.5 seconds each.
void TestWorld::Step(int frames, float seconds) {
  for (int i = 0; i < frames; ++i) world_->Step(seconds);
}

}  // namespace vanguard
