#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>

#include "online/house_advert_network.h"

namespace vanguard {

class ManualClock;

// Plays the game scene on the saved progress with no window, at a fixed frame step, as
// fast as the CPU allows. The device clock is simulated: it advances by each frame's
// unscaled time, so buffs, cool-downs and game days run as in real play. One line per
// simulated minute and a summary go to `out`, and once an hour what a long run must keep
// flat (memory, the save's size, the CPU a frame costs); the same save and seed give the
// same run.
class HeadlessRunner final {
 public:
  struct Options {
    // Infinity plays until Ctrl-C or the game quits.
    double minutes = 1.0;
    // Paced to the wall clock instead of as fast as possible: the game without a window,
    // played as it would be in one. The progress lines and the summary then tell the
    // speed against wall time, below 1x when the machine could not keep up.
    bool realTime = false;
    // A simple player that plays through the screens (HeadlessBot).
    bool bot = false;
    // The house advert network's fill rate and video length.
    HouseAdvertNetwork::Settings adverts;
    // The progression per minute, as comma-separated values, with what a climb is
    // balanced from: the fighting party's attack before critical hits, the health of the
    // monster on the field, and the time left when the last boss fight ended.
    std::optional<std::filesystem::path> csvFile;
    // The climb (stage, best, gold, rebirths per minute) plotted to a PNG at the end.
    std::optional<std::filesystem::path> reportFile;
    // The save the run plays on: its size goes into the hourly line of a long run.
    std::optional<std::filesystem::path> saveFile;
  };

  static constexpr float frameSeconds = 1.0f / 60.0f;

  HeadlessRunner(Options options, ManualClock& clock, std::ostream& out);

  // 0 when the run ended normally (its time is up, Ctrl-C or the game quit), 2 when the
  // CSV or report file cannot be written or the game stopped on a fault (reported on standard
  // error).
  int Run();

 private:
  int Play();

  Options options_;
  ManualClock& clock_;
  std::ostream& out_;
};

}  // namespace vanguard
