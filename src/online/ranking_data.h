#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vanguard {

struct RankingPartyCharacter {
  int32_t id = 0;
  int32_t awaken = 0;
};

// The party stored with a ranking record, so that others can see who reached the stage.
struct RankingData {
  std::vector<RankingPartyCharacter> partyMembers;

  // {"partyMembers":[{"id":51001,"awaken":2},...]}, in party order.
  std::string ToJson() const;
  // Empty text, text that is not such an object, and members without integer fields read
  // as an empty party (or without those members): another player's record must never
  // stop the ranking from showing.
  static RankingData FromJson(std::string_view text);
  // The heroes fighting in the stage now, in party order (none without a stage).
  static RankingData OfCurrentParty();
};

}  // namespace vanguard
