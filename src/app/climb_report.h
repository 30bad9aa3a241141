#pragma once

#include <cstdint>
#include <filesystem>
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

  // Throws std::runtime_error naming the file when it cannot be drawn or written.
  void WritePng(const std::filesystem::path& file) const;

  static constexpr int width = 1200;
  static constexpr int height = 900;

 private:
  std::vector<Sample> samples_;
};

}  // namespace vanguard
