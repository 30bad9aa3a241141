#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <CLI/CLI.hpp>

#include "app/fatal_error.h"
#include "app/headless_runner.h"
#include "app/platform_services.h"
#include "app/screen_showcase.h"
#include "app/window_front_end.h"
#include "definitions/content_check.h"
#include "definitions/game_definitions.h"
#include "engine/localization.h"
#include "engine/manual_clock.h"
#include "engine/platform.h"
#include "engine/random.h"
#include "engine/resources.h"
#include "engine/seeded_random.h"
#include "engine/sqlite_preferences_store.h"
#include "engine/system_clock.h"
#include "net/online_services.h"
#include "server/http/http_backend_client.h"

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
  bool realTime = false;
  std::optional<std::string> csvFile;
  float adFillRate = 1.0f;
  float adVideoSeconds = 5.0f;
  std::optional<std::string> screenshot;
  int frames = 90;
  std::string screen = "main";
  std::optional<std::string> safeArea;
  int width = 540;
  int height = 960;
  std::optional<std::string> serverUrl;
  app.add_flag("--headless", headless,
               "Run without a window; without --minutes it checks the start-up and exits");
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
                 "With --headless: play this many simulated minutes, as fast as possible unless "
                 "--real-time")
      ->check(CLI::PositiveNumber);
  app.add_flag("--real-time", realTime,
               "With --minutes: pace the run to the wall clock instead of as fast as possible, "
               "and report how well it kept up");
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
  app.add_option("--screenshot", screenshot,
                 "Render offscreen (no window needed) and write the last frame to FILE as PNG");
  app.add_option("--frames", frames, "With --screenshot: frames of 1/60 s to play first")
      ->check(CLI::Range(1, 100000))
      ->capture_default_str();
  std::string screens;
  for (std::string_view name : ScreenShowcase::Names()) {
    screens += (screens.empty() ? "" : ", ") + std::string(name);
  }
  app.add_option("--screen", screen, "The screen to bring up: " + screens)
      ->check(CLI::IsMember(
          std::vector<std::string>(ScreenShowcase::Names().begin(), ScreenShowcase::Names().end())))
      ->capture_default_str();
  app.add_option("--safe-area", safeArea,
                 "Simulate a device's unsafe margins in pixels: TOP,BOTTOM,LEFT,RIGHT");
  app.add_option("--width", width, "Window (or screenshot) width in pixels")
      ->check(CLI::Range(120, 8192))
      ->capture_default_str();
  app.add_option("--height", height, "Window (or screenshot) height in pixels")
      ->check(CLI::Range(120, 8192))
      ->capture_default_str();
  app.add_option("--server", serverUrl,
                 "Play against a running vanguard-server at URL (http://HOST:PORT); without it "
                 "the game keeps its own backend in the data folder");
  CLI11_PARSE(app, argc, argv);
  std::optional<backend::HttpEndpoint> endpoint;
  if (serverUrl) {
    endpoint = backend::HttpEndpoint::Parse(*serverUrl);
    if (!endpoint) {
      std::cerr << "error: --server wants a URL like http://127.0.0.1:8080, not " << *serverUrl
                << "\n";
      return 1;
    }
  }
  std::optional<WindowFrontEnd::SafeAreaMargins> margins;
  if (safeArea) {
    WindowFrontEnd::SafeAreaMargins m;
    char tail = 0;
    if (std::sscanf(safeArea->c_str(), "%d,%d,%d,%d%c", &m.top, &m.bottom, &m.left, &m.right,
                    &tail) != 4 ||
        m.top < 0 || m.bottom < 0 || m.left < 0 || m.right < 0) {
      std::cerr << "error: --safe-area wants four pixel margins, TOP,BOTTOM,LEFT,RIGHT (e.g. "
                   "88,68,0,0)\n";
      return 1;
    }
    margins = m;
  }
  if (screenshot && headless) {
    std::cerr << "error: --screenshot renders offscreen already; leave out --headless\n";
    return 1;
  }
  if (minutes && !headless) {
    std::cerr << "error: --minutes needs --headless\n";
    return 1;
  }
  if ((bot || csvFile || realTime) && !minutes) {
    std::cerr << "error: --bot, --csv and --real-time need --headless --minutes\n";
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
    // The backend (and its chat): a running server when asked for, else our own in the data
    // folder.
    OnlineServices::Register(endpoint, dataDir);
    if (runClock != nullptr) {
      HeadlessRunner::Options options;
      options.minutes = *minutes;
      options.bot = bot;
      options.realTime = realTime;
      options.adverts.fillRate = adFillRate;
      options.adverts.videoSeconds = adVideoSeconds;
      if (csvFile) options.csvFile = *csvFile;
      return HeadlessRunner(options, *runClock, std::cout).Run();
    }
    if (headless) {
      std::cout << "Endless Vanguard, headless start-up check\n"
                << "  content: " << contentDir << " (" << definitions.CharacterDataList().size()
                << " heroes, " << definitions.TreasureDataList().size() << " treasures, "
                << definitions.StageDataList().size() << " stage bands, "
                << definitions.Quests().list.size() << " quests)\n"
                << "  language: " << localization.Language() << "\n"
                << "  save: " << savePath.string() << "\n";
      return 0;
    }

    WindowFrontEnd::Options window;
    window.width = width;
    window.height = height;
    if (screenshot) window.screenshot = fs::path(*screenshot);
    window.frames = frames;
    window.screen = screen;
    window.safeArea = margins;
    window.adverts.fillRate = adFillRate;
    window.adverts.videoSeconds = adVideoSeconds;
    window.whileInBackground = [&services] {
      services.Notifications().DeliverDue(Platform::Clock().UtcNow());
    };
    const int status = WindowFrontEnd(window, std::cout, std::cerr).Run();
    if (status != WindowFrontEnd::noDisplay) return status;

    // No display: the same game, paced in real time, until it is stopped.
    ManualClock headlessClock(SystemClock().UtcNow());
    Platform::SetClock(&headlessClock);
    HeadlessRunner::Options options;
    options.minutes = std::numeric_limits<double>::infinity();
    options.realTime = true;
    options.adverts = window.adverts;
    return HeadlessRunner(options, headlessClock, std::cout).Run();
  } catch (const std::runtime_error& error) {
    // The set-up errors (content, save, data folder, files) each say what and where.
    std::cerr << "error: " << error.what() << '\n';
    return 2;
  } catch (...) {
    return FatalError::Report(std::cerr);
  }
  return 0;
}
