#pragma once

#include <cstdint>
#include <functional>

namespace vanguard {

// The backend's ranking upload as the battle needs it. The backend client implements it
// and registers itself while it lives; with none registered (offline tools, tests) the
// report is written to the debug log, so a missing client is visible rather than silent.
class RankingReporter {
 public:
  virtual ~RankingReporter() = default;

  // Submits the player's score (always LastClearedStage); taskDone may be empty.
  virtual void UpdateTotalRank(int32_t score, std::function<void(bool success)> taskDone) = 0;

  static void Register(RankingReporter* reporter);
  static RankingReporter* Registered();
  // Through the registered reporter, without a completion; logged when there is none.
  static void Report(int32_t score);
};

}  // namespace vanguard
