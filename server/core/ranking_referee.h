#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/core/backend_rules.h"

namespace vanguard::backend {

// Judges what a ranking report claims, by the rules it is given (see RankingRules).
class RankingReferee final {
 public:
  static constexpr size_t kMaxPartyHeroes = 5;

  explicit RankingReferee(RankingRules rules);

  // Why the party text of a report cannot be shown to others, or none when it can: empty,
  // or {"partyMembers":[{"id", "awaken" [, "level"] [, "grade"]}, ...]} and nothing else.
  std::optional<std::string> PartyProblem(std::string_view data) const;

  // The highest score an account may report now, having held `score` since `since` (both
  // Unix seconds); none when rises are not checked.
  std::optional<int64_t> HighestAllowed(int64_t score, int64_t since, int64_t now) const;

 private:
  RankingRules rules_;
};

}  // namespace vanguard::backend
