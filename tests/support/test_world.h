#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/date_time.h"
#include "engine/manual_clock.h"
#include "engine/preferences_store.h"
#include "engine/random_source.h"
#include "engine/world.h"
#include "progress/toasts.h"
#include "support/recording_analytics_client.h"

namespace vanguard {

// A folder under the system's temp folder, removed with everything in it when destroyed.
class TempFolder final {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Keeps every toast shown, in order.
class RecordingToasts final : public Toasts {
 public:
  void ShowNormal(std::string_view text) override { normal.emplace_back(text); }

  std::vector<std::string> normal;
};

// One fresh game world per test, so that no test depends on another: a new World, a new
// save (in memory, or an SQLite file when a path is given), a manual device clock at a
// fixed UTC moment, a seeded random source, and the authored content of the source tree
// with its definitions (GameDefinitions::Shared) and the en/ko texts, loaded once per
// process. Everything is registered with Platform (and Toasts, with a recording double)
// while the world lives and forgotten when it goes, the record and the registry with it.
//
// The language is "en" at the start of each world. A test that installs other definitions
// with GameDefinitions::SetShared puts null back before it ends, so that the next world
// loads the authored ones again.
class TestWorld final {
 public:
  struct Options {
    // Empty: an in-memory save. Otherwise the SQLite save in that file (kept by the caller,
    // so a later world can open it again).
    std::filesystem::path saveFile;
    DateTime now = StartTime();
    uint32_t seed = 20240315;
  };

  // 2024-03-15 12:00:00 UTC, a Friday, mid-day so that a day's rollover is hours away.
  static DateTime StartTime();

  TestWorld();
  explicit TestWorld(Options options);
  ~TestWorld();
  TestWorld(const TestWorld&) = delete;
  TestWorld& operator=(const TestWorld&) = delete;

  World& world() { return *world_; }
  PreferencesStore& store() { return *store_; }
  ManualClock& clock() { return clock_; }
  RecordingToasts& toasts() { return toasts_; }
  RecordingAnalyticsClient& analytics() { return analytics_; }
  RecordingAnalyticsClient& secondAnalytics() { return secondAnalytics_; }

  // Runs frames of the given unscaled length.
  void Step(int frames = 1, float seconds = 1.0f / 60.0f);

 private:
  ManualClock clock_;
  std::unique_ptr<PreferencesStore> store_;
  RecordingToasts toasts_;
  RecordingAnalyticsClient analytics_;
  RecordingAnalyticsClient secondAnalytics_;
  std::unique_ptr<RandomSource> previousRandom_;
  std::unique_ptr<World> world_;
};

}  // namespace vanguard
