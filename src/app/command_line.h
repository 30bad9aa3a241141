#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "app/window_front_end.h"
#include "engine/date_time.h"
#include "online/house_advert_network.h"
#include "server/http/http_backend_client.h"

namespace vanguard {

// What the player asks of the program, read and checked whole before anything starts: a
// flag that needs another, or a value out of shape, ends the run with a message saying
// what is wanted.
class CommandLine final {
 public:
  struct Options {
    bool headless = false;
    bool checkData = false;
    std::string dataDir;  // the player's data folder unless asked otherwise
    std::string contentDir;
    std::string language;  // empty: the system's
    std::optional<uint32_t> seed;
    std::optional<double> minutes;
    std::optional<DateTime> startTime;  // of a headless run's clock; none: now
    bool bot = false;
    bool realTime = false;
    std::optional<std::string> csvFile;
    // Copy the save out to, or bring it back from, a file, and exit.
    std::optional<std::string> exportSave;
    std::optional<std::string> importSave;
    std::optional<std::string> reportFile;
    HouseAdvertNetwork::Settings adverts;
    std::optional<std::string> screenshot;
    int frames = 90;
    std::string screen = "main";
    std::optional<WindowFrontEnd::SafeAreaMargins> safeArea;
    int width = 540;
    int height = 960;
    // None: the game keeps its own backend in the data folder.
    std::optional<backend::HttpEndpoint> server;
  };

  // The options, or the status the program ends with now (0 after --help, else the
  // command line was wrong); either way what it had to say has gone to `out` or `err`.
  struct Parsed {
    std::optional<Options> options;
    int status = 0;
  };

  // `contentDir` is where the authored content is unless --content-dir says otherwise.
  static Parsed Parse(int argc, const char* const* argv, const std::string& contentDir,
                      std::ostream& out, std::ostream& err);
};

}  // namespace vanguard
