#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "app/headless_runner.h"
#include "app/platform_services.h"
#include "definitions/content_check.h"
#include "definitions/game_definitions.h"
#include "engine/localization.h"
#include "engine/manual_clock.h"
#include "engine/random.h"
#include "engine/resources.h"
#include "engine/save_error.h"
#include "engine/seeded_random.h"
#include "engine/sqlite_preferences_store.h"
#include "engine/system_clock.h"

namespace {

namespace fs = std::filesystem;

// The player's data folder: XDG first, then the home folder, so the save lands where
// desktop users expect it and a test can point it anywhere with --data-dir.
fs::path DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
    return fs::path(xdg) / "endless-vanguard";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return fs::path(home) / ".local" / "share" / "endless-vanguard";
  }
  return fs::current_path() / "endless-vanguard-data";
}

fs::path DefaultContentDir() {
  if (const char* env = std::getenv("VANGUARD_CONTENT_DIR"); env != nullptr && *env != '\0') {
    return env;
  }
  return VANGUARD_CONTENT_DIR;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vanguard;

  CLI::App app{"Endless Vanguard: an idle role-playing game.", "vanguard"};
  bool headless = false;
  bool checkData = false;
  std::string dataDir = DefaultDataDir().string();
  std::string contentDir = DefaultContentDir().string();
  std::string language;
  std::optional<uint32_t> seed;
  std::optional<double> minutes;
  bool bot = false;
  std::optional<std::string> csvFile;
  float adFillRate = 1.0f;
  float adVideoSeconds = 5.0f;
  app.add_flag("--headless", headless,
               "Run without a window (the only mode until the window exists); without "
               "--minutes it checks the start-up and exits");
  app.add_flag("--check-data", checkData,
               "Validate the authored content and exit (0 when it is sound)");
  app.add_option("--data-dir", dataDir, "Folder of the save and other player files")
      ->capture_default_str();
  app.add_option("--content-dir", contentDir, "Folder of the authored content")
      ->capture_default_str();
  app.add_option("--lang", language, "Language of the texts (default: the system's)")
      ->check(CLI::IsMember({"en", "ko"}));
  app.add_option("--seed", seed, "Seed of the random source, for repeatable runs");
  app.add_option("--minutes", minutes,
                 "With --headless: play this many simulated minutes as fast as possible")
      ->check(CLI::PositiveNumber);
  app.add_flag("--bot", bot,
               "With --minutes: a simple player plays through the screens (level-ups, boss, "
               "buffs by video, quests, attendance, rebirths)");
  app.add_option("--ad-fill-rate", adFillRate,
                 "Share of advert loads that succeed, 0 to 1 (below 1 exercises failed loads)")
      ->check(CLI::Range(0.0f, 1.0f))
      ->capture_default_str();
  app.add_option("--ad-seconds", adVideoSeconds, "Length of a rewarded video in seconds")
      ->check(CLI::Range(0.0f, 600.0f))
      ->capture_default_str();
  app.add_option("--csv", csvFile, "With --minutes: write the progression per minute to FILE");
  CLI11_PARSE(app, argc, argv);
  if (minutes && !headless) {
    std::cerr << "error: --minutes needs --headless\n";
    return 1;
  }
  if ((bot || csvFile) && !minutes) {
    std::cerr << "error: --bot and --csv need --headless --minutes\n";
    return 1;
  }

  if (checkData) {
    return ContentCheck::Run(contentDir, std::cout);
  }

  try {
    if (seed) Random::SetSource(std::make_unique<SeededRandom>(*seed));

    // A headless run keeps its own clock, moved by the simulated frames.
    auto simulatedClock = minutes ? std::make_unique<ManualClock>(SystemClock().UtcNow()) : nullptr;
    ManualClock* runClock = simulatedClock.get();
    std::unique_ptr<DeviceClock> clock =
        simulatedClock ? std::move(simulatedClock)
                       : std::unique_ptr<DeviceClock>(std::make_unique<SystemClock>());
    PlatformServices services(dataDir, contentDir, std::move(clock));
    const GameDefinitions& definitions = GameDefinitions::Shared();
    Localization& localization = Localization::Instance();
    localization.Load(services.Content(), {"en", "ko"});
    localization.SetLanguage(language.empty() ? Localization::SystemLanguage() : language);
    const fs::path savePath = services.SavePath();
    if (runClock != nullptr) {
      HeadlessRunner::Options options;
      options.minutes = *minutes;
      options.bot = bot;
      options.adverts.fillRate = adFillRate;
      options.adverts.videoSeconds = adVideoSeconds;
      if (csvFile) options.csvFile = *csvFile;
      return HeadlessRunner(options, *runClock, std::cout).Run();
    }

    std::cout << "Endless Vanguard: the window is not built yet, so the game runs headless.\n"
              << "  content: " << contentDir << " (" << definitions.CharacterDataList().size()
              << " heroes, " << definitions.TreasureDataList().size() << " treasures, "
              << definitions.StageDataList().size() << " stage bands, "
              << definitions.Quests().list.size() << " quests)\n"
              << "  language: " << localization.Language() << "\n"
              << "  save: " << savePath.string() << "\n";
  } catch (const ResourceError& error) {
    std::cerr << "error: " << error.what() << '\n';
    return 2;
  } catch (const SaveError& error) {
    std::cerr << "error: " << error.what() << '\n';
    return 2;
  } catch (const fs::filesystem_error& error) {
    std::cerr << "error: " << error.what() << '\n';
    return 2;
  }
  return 0;
}
