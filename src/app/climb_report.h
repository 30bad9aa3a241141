#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vanguard {

// The climb of a headless run drawn as a PNG: the stage played and the best cleared, gold
// and rebirths, one point per simulated minute, each in a panel of its own over the same
// time axis, with a line at every rebirth. What a balance change did is seen at a glance,
// where the CSV needs a spreadsheet.
class ClimbReport final {
 public:
  struct Sample {
    int64_t minute = 0;
    int32_t stage = 0;
    int32_t best = 0;
    int64_t gold = 0;
    int64_t rebirths = 0;
  };

  void Add(const Sample& sample) { samples_.push_back(sample); }
  const std::vector<Sample>& samples() const { return samples_; }

  // One climb runs from a rebirth (or the start) to the next; its peak is the highest stage
  // played in it.
  struct Climb {
    int64_t from = 0;
    int64_t to = 0;
    int32_t peak = 0;
  };
  // How the run was paced, against the targets the content is tuned for.
  struct Pacing {
    std::optional<int64_t> firstRebirth;  // minute
    std::vector<Climb> climbs;
    // The longest stretch with neither a new highest stage nor a rebirth, to the run's end.
    int64_t longestStall = 0;
    int64_t stallFrom = 0;

    // What misses a target, one line each: the first rebirth outside 40-80 minutes, a
    // finished climb not 10% past the best before it, 20 minutes or more of stall.
    std::vector<std::string> Faults() const;
    // "climbs 0-62:119 62-135:140 (+18%) ..., longest stall 12 min from minute 80"
    std::string Describe() const;
  };
  Pacing Assess() const;

  // Throws std::runtime_error naming the file when it cannot be drawn or written.
  void WritePng(const std::filesystem::path& file) const;

  static constexpr int width = 1200;
  static constexpr int height = 900;

 private:
  std::vector<Sample> samples_;
};

}  // namespace vanguard
