/*
 * Turns the command line into checked options in three steps. Parse first fills in the defaults,
 * then CLI11 stores the flags through the bindings made in Define: most go straight into Options,
 * and four values that need more shaping go into Texts. Check then converts those four and refuses
 * flags that don't fit together, stopping at the first problem. Options reach the caller only when
 * every step passes; otherwise the result carries just an exit status.
 */
#include "app/command_line.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string_view>
#include <vector>

#include "app/screen_showcase.h"

namespace vanguard {
namespace {

namespace fs = std::filesystem;

// The player's data folder: XDG first, then the home folder, so the save lands where
// desktop users expect it and a test can point it anywhere with --data-dir.
fs::path DefaultDataDir() {
  // A variable that is set but empty counts as unset; joining onto an empty path would give a
  // folder relative to wherever the program was started.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
    return fs::path(xdg) / "endless-vanguard";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return fs::path(home) / ".local" / "share" / "endless-vanguard";
  }
  // With neither variable set, the folder depends on the directory the program is started from, so
  // a start from elsewhere looks for another save.
  return fs::current_path() / "endless-vanguard-data";
}

// What the flags take as text, read by Check into the options' own shapes.
struct Texts {
  std::optional<std::string> serverUrl;
  std::optional<std::string> serverCa;
  std::optional<std::string> safeArea;
  std::optional<std::string> startTime;
};

// "YYYY-MM-DDTHH:MM:SSZ", UTC and nothing else, so a run's clock never depends on where it
// is started.
std::optional<DateTime> ParseUtc(const std::string& text) {
  // `length` must start at 0: sscanf writes it only once the closing Z has matched, and `%n` does
  // not count towards the six fields.
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, length = 0;
  // The widths are upper limits, so the length test is what refuses short fields:
  // 2026-3-1T9:00:00Z reads six numbers but is 17 characters, not 20. Comparing with the text's
  // size refuses anything after the Z.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%n", &year, &month, &day, &hour, &minute,
                  &second, &length) != 6 ||
      static_cast<size_t>(length) != text.size() || length != 20) {
    return std::nullopt;
  }
  // The scan checks shape and not ranges, so month 13 gets this far and is left to TryCreate.
  return DateTime::TryCreate(year, month, day, hour, minute, second);
}

// The flags with their help.
void Define(CLI::App& app, CommandLine::Options& o, Texts& t) {
  // CLI11 keeps references to these fields and writes them during parse, so `o` and `t` must
  // outlive that call.
  app.add_flag("--headless", o.headless,
               "Run without a window; without --minutes it checks the start-up and exits");
  app.add_flag("--check-data", o.checkData,
               "Validate the authored content and exit (0 when it is sound)");
  // The default shown in the help is the field's value at this moment, so it has to be set before
  // Define runs.
  app.add_option("--data-dir", o.dataDir, "Folder of the save and other player files")
      ->capture_default_str();
  app.add_option("--content-dir", o.contentDir, "Folder of the authored content")
      ->capture_default_str();
  app.add_option("--lang", o.language, "Language of the texts (default: the system's)")
      ->check(CLI::IsMember({"en", "ko"}));
  app.add_option("--seed", o.seed, "Seed of the random source, for repeatable runs");
  app.add_option("--minutes", o.minutes,
                 "With --headless: play this many simulated minutes, as fast as possible unless "
                 "--real-time")
      ->check(CLI::PositiveNumber);
  app.add_flag("--real-time", o.realTime,
               "With --minutes: pace the run to the wall clock instead of as fast as possible, "
               "and report how well it kept up");
  app.add_flag("--bot", o.bot,
               "With --minutes: a simple player plays through the screens (level-ups, boss, "
               "buffs by video, quests, attendance, rebirths)");
  app.add_option("--ad-fill-rate", o.adverts.fillRate,
                 "Share of advert loads that succeed, 0 to 1 (below 1 exercises failed loads)")
      ->check(CLI::Range(0.0f, 1.0f))
      ->capture_default_str();
  app.add_option("--ad-seconds", o.adverts.videoSeconds, "Length of a rewarded video in seconds")
      ->check(CLI::Range(0.0f, 600.0f))
      ->capture_default_str();
  app.add_option("--start-time", t.startTime,
                 "With --minutes: start the simulated clock at this UTC time, "
                 "YYYY-MM-DDTHH:MM:SSZ (default: now), so a seeded run repeats whenever it runs");
  app.add_option("--csv", o.csvFile, "With --minutes: write the progression per minute to FILE");
  app.add_option("--export-save", o.exportSave,
                 "Copy the save to FILE (a new file) for another computer, and exit");
  app.add_option("--import-save", o.importSave,
                 "Replace the save with the one in FILE, made by --export-save, and exit; the "
                 "save it replaces is kept in the data folder's backups")
      ->check(CLI::ExistingFile);
  app.add_option("--report", o.reportFile,
                 "With --minutes: plot the climb (stage, best, gold, rebirths per minute) to FILE "
                 "as PNG at the end");
  app.add_option("--screenshot", o.screenshot,
                 "Render offscreen (no window needed) and write the last frame to FILE as PNG");
  app.add_option("--frames", o.frames, "With --screenshot: frames of 1/60 s to play first")
      ->check(CLI::Range(1, 100000))
      ->capture_default_str();
  // Joins the names for the help text, with a separator before each but the first: a and b become
  // "a, b".
  std::string screens;
  for (std::string_view name : ScreenShowcase::Names()) {
    screens += (screens.empty() ? "" : ", ") + std::string(name);
  }
  // Help and check draw on the same list, so a new showcase screen appears in both.
  app.add_option("--screen", o.screen, "The screen to bring up: " + screens)
      ->check(CLI::IsMember(
          std::vector<std::string>(ScreenShowcase::Names().begin(), ScreenShowcase::Names().end())))
      ->capture_default_str();
  app.add_option("--safe-area", t.safeArea,
                 "Simulate a device's unsafe margins in pixels: TOP,BOTTOM,LEFT,RIGHT");
  app.add_option("--width", o.width, "Window (or screenshot) width in pixels")
      ->check(CLI::Range(120, 8192))
      ->capture_default_str();
  app.add_option("--height", o.height, "Window (or screenshot) height in pixels")
      ->check(CLI::Range(120, 8192))
      ->capture_default_str();
  // Kept so that --server-ca can name it as a requirement; CLI11 then refuses --server-ca alone
  // while parsing.
  CLI::Option* server = app.add_option(
      "--server", t.serverUrl,
      "Play against a running vanguard-server at URL (https://HOST[:PORT], or http:// on a "
      "trusted network); without it the game keeps its own backend in the data folder");
  app.add_option("--server-ca", t.serverCa,
                 "Also trust the certificate authority in FILE (PEM) for an https:// server, "
                 "beside the system's (a private or test authority)")
      ->check(CLI::ExistingFile)
      ->needs(server);
}

// What the flags cannot check one by one: the values' shapes and the flags that need
// another. Empty when all is well, else what to tell the player.
std::string Check(CommandLine::Options& o, const Texts& t) {
  // Unpacks by position: the names must follow the order of the fields in Texts. All four share
  // one type, so a swap would still compile.
  const auto& [serverUrl, serverCa, safeArea, startTime] = t;
  if (serverUrl) {
    o.server = backend::HttpEndpoint::Parse(*serverUrl);
    if (!o.server) {
      return "--server wants a URL like https://game.example or http://127.0.0.1:8080, not " +
             *serverUrl;
    }
    // Whether the endpoint uses TLS is known only after the URL is parsed, so this can't be a rule
    // in Define.
    if (serverCa && !o.server->tls) return "--server-ca is for an https:// server";
    if (serverCa) o.server->extra_ca = *serverCa;
  }
  if (safeArea) {
    WindowFrontEnd::SafeAreaMargins m;
    // Catches trailing text: `%c` matches only if something follows the fourth number. "88,68,0,0"
    // gives 4 matches, "88,68,0,0,5" gives 5 and "88,68,0" gives 3, so only the first passes.
    char tail = 0;
    if (std::sscanf(safeArea->c_str(), "%d,%d,%d,%d%c", &m.top, &m.bottom, &m.left, &m.right,
                    &tail) != 4 ||
        m.top < 0 || m.bottom < 0 || m.left < 0 || m.right < 0) {
      return "--safe-area wants four pixel margins, TOP,BOTTOM,LEFT,RIGHT (e.g. 88,68,0,0)";
    }
    o.safeArea = m;
  }
  if (o.screenshot && o.headless) {
    return "--screenshot renders offscreen already; leave out --headless";
  }
  if (startTime) {
    o.startTime = ParseUtc(*startTime);
    if (!o.startTime) return "--start-time wants a UTC time like 2026-03-01T09:00:00Z";
  }
  if (o.exportSave && o.importSave) return "--export-save and --import-save go one at a time";
  if (o.minutes && !o.headless) return "--minutes needs --headless";
  // The line before has already refused --minutes without --headless, so testing `minutes` alone
  // covers both here.
  if ((o.bot || o.csvFile || o.reportFile || o.realTime || startTime) && !o.minutes) {
    return "--bot, --csv, --report, --real-time and --start-time need --headless --minutes";
  }
  return {};
}

}  // namespace

CommandLine::Parsed CommandLine::Parse(int argc, const char* const* argv,
                                       const std::string& contentDir, std::ostream& out,
                                       std::ostream& err) {
  CLI::App app{"Endless Vanguard: an idle role-playing game.", "vanguard"};
  Options options;
  // Both folders are set before Define, which captures them as the defaults in the help.
  options.dataDir = DefaultDataDir().string();
  options.contentDir = contentDir;
  Texts texts;
  Define(app, options, texts);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help arrives here too, since CLI11 throws for it; exit then prints the help to `out` and
    // returns 0, while real errors go to `err` with a nonzero code.
    return {std::nullopt, app.exit(error, out, err)};
  }
  if (const std::string problem = Check(options, texts); !problem.empty()) {
    err << "error: " << problem << '\n';
    return {std::nullopt, 1};
  }
  // Moving is fine although `app` still refers to `options`: parsing is over and nothing writes
  // through those references again.
  return {std::move(options), 0};
}

}  // namespace vanguard
