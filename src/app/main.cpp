/*
 * Turns the command line into one run of the program and its result into the exit status. main
 * settles the commands that need no running game first (content check, export, import) and hands
 * the rest to Play, which sets up the services, content, language and backend in that order, then
 * picks the headless runner, the start-up check or the window. The clock is chosen before the
 * services because they take ownership of it, while the headless runner keeps a plain reference to
 * the same object. Runtime errors end as status 2; other exceptions go to FatalError.
 */
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/command_line.h"
#include "app/fatal_error.h"
#include "app/headless_runner.h"
#include "app/platform_services.h"
#include "app/save_file_commands.h"
#include "app/window_front_end.h"
#include "definitions/content_check.h"
#include "definitions/game_definitions.h"
#include "engine/localization.h"
#include "engine/manual_clock.h"
#include "engine/platform.h"
#include "engine/random.h"
#include "engine/seeded_random.h"
#include "engine/system_clock.h"
#include "net/online_services.h"

namespace {

namespace fs = std::filesystem;
using vanguard::CommandLine;

// A variable set to an empty string counts as unset and falls back to the path compiled in; the
// parser receives the result as its default.
fs::path DefaultContentDir() {
  if (const char* env = std::getenv("VANGUARD_CONTENT_DIR"); env != nullptr && *env != '\0') {
    return env;
  }
  return VANGUARD_CONTENT_DIR;
}

// --headless alone: the content, the language and the save are all in order.
int StartUpCheck(const CommandLine::Options& o, const vanguard::PlatformServices& services) {
  const vanguard::GameDefinitions& definitions = vanguard::GameDefinitions::Shared();
  std::cout << "Endless Vanguard, headless start-up check\n"
            << "  content: " << o.contentDir << " (" << definitions.CharacterDataList().size()
            << " heroes, " << definitions.TreasureDataList().size() << " treasures, "
            << definitions.StageDataList().size() << " stage bands, "
            << definitions.Quests().list.size() << " quests)\n"
            << "  language: " << vanguard::Localization::Instance().Language() << "\n"
            << "  save: " << services.SavePath().string() << "\n";
  return 0;
}

// The window, or the screenshot; with no display, the same game paced in real time
// without one, until it is stopped.
int PlayInWindow(const CommandLine::Options& o, vanguard::PlatformServices& services) {
  using namespace vanguard;
  WindowFrontEnd::Options window;
  window.width = o.width;
  window.height = o.height;
  if (o.screenshot) window.screenshot = fs::path(*o.screenshot);
  window.frames = o.frames;
  window.screen = o.screen;
  window.safeArea = o.safeArea;
  window.adverts = o.adverts;
  window.whileInBackground = [&services] {
    services.Notifications().DeliverDue(Platform::Clock().UtcNow());
  };
  // Only noDisplay falls through to the windowless run; any other status, success or failure, is
  // the program's answer.
  const int status = WindowFrontEnd(window, std::cout, std::cerr).Run();
  if (status != WindowFrontEnd::noDisplay) return status;

  // The registered clock is the system's here, which the runner cannot advance, so a manual one
  // starting at the present time replaces it before the run begins.
  ManualClock headlessClock(SystemClock().UtcNow());
  Platform::SetClock(&headlessClock);
  HeadlessRunner::Options options;
  options.minutes = std::numeric_limits<double>::infinity();
  options.realTime = true;
  options.adverts = window.adverts;
  return HeadlessRunner(options, headlessClock, std::cout).Run();
}

int Play(const CommandLine::Options& o) {
  using namespace vanguard;
  // The seeded source goes in before the services and content are set up, so random draws made
  // during set-up come from it too.
  if (o.seed) Random::SetSource(std::make_unique<SeededRandom>(*o.seed));

  // A headless run keeps its own clock, moved by the simulated frames.
  auto simulatedClock =
      o.minutes ? std::make_unique<ManualClock>(o.startTime.value_or(SystemClock().UtcNow()))
                : nullptr;
  // Taken before the move below empties simulatedClock; it stays valid because services owns the
  // clock until Play returns, and null means no simulated run.
  ManualClock* runClock = simulatedClock.get();
  std::unique_ptr<DeviceClock> clock =
      simulatedClock ? std::move(simulatedClock)
                     : std::unique_ptr<DeviceClock>(std::make_unique<SystemClock>());
  PlatformServices services(o.dataDir, o.contentDir, std::move(clock));
  // The content is read, and a fault in it stops the start-up, before anything else runs.
  GameDefinitions::Shared();
  Localization& localization = Localization::Instance();
  localization.Load(services.Content(), {"en", "ko"});
  localization.SetLanguage(o.language.empty() ? Localization::SystemLanguage() : o.language);
  // The backend (and its chat): a running server when asked for, else our own in the data
  // folder.
  OnlineServices::Register(o.server, o.dataDir);
  if (runClock != nullptr) {
    HeadlessRunner::Options options;
    options.minutes = *o.minutes;
    options.bot = o.bot;
    options.realTime = o.realTime;
    options.adverts = o.adverts;
    if (o.csvFile) options.csvFile = *o.csvFile;
    if (o.reportFile) options.reportFile = *o.reportFile;
    options.saveFile = services.SavePath();
    return HeadlessRunner(options, *runClock, std::cout).Run();
  }
  // Reached only without minutes: a headless request with a duration has already returned from the
  // runner above.
  if (o.headless) return StartUpCheck(o, services);
  return PlayInWindow(o, services);
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine::Parsed parsed =
      CommandLine::Parse(argc, argv, DefaultContentDir().string(), std::cout, std::cerr);
  if (!parsed.options) return parsed.status;
  if (parsed.options->checkData) {
    return vanguard::ContentCheck::Run(parsed.options->contentDir, std::cout);
  }
  try {
    const CommandLine::Options& o = *parsed.options;
    // Both commands take the data folder's lock themselves, so they return before Play builds
    // PlatformServices, which would take the same lock.
    if (o.exportSave)
      return vanguard::SaveFileCommands::Export(o.dataDir, *o.exportSave, std::cout, std::cerr);
    if (o.importSave) {
      return vanguard::SaveFileCommands::Import(
          o.dataDir, *o.importSave, vanguard::SystemClock().UtcNow(), std::cout, std::cerr);
    }
    return Play(o);
  } catch (const std::runtime_error& error) {
    // The set-up errors (content, save, data folder, files) each say what and where.
    std::cerr << "error: " << error.what() << '\n';
    return 2;
  } catch (...) {
    return vanguard::FatalError::Report(std::cerr);
  }
}
