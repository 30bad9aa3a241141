/*
 * Checks what a ranking report claims: whether its party text has the one accepted shape, and how
 * high a score can have risen since the last one. PartyProblem goes from the outer JSON inwards
 * and returns the first problem found, as text for the sender. Each check is also what makes the
 * next access valid, so their order matters.
 */
#include "server/core/ranking_referee.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "definitions/character_data.h"
#include "definitions/game_definitions.h"

namespace vanguard::backend {
namespace {

using nlohmann::json;

// An integer field within [min, max]; none when it is absent. Refusals are phrased for the
// one who sent it.
std::optional<std::string> OutOfRange(const json& hero, const char* name, int64_t min, int64_t max,
                                      bool required) {
  // The hero must already be known to be a JSON object.
  const auto found = hero.find(name);
  if (found == hero.end()) {
    return required ? std::optional<std::string>(std::string("a party hero needs \"") + name + "\"")
                    : std::nullopt;
  }
  if (!found->is_number_integer()) {
    return std::string("a party hero's \"") + name + "\" must be an integer";
  }
  // JSON readers keep non-negative integers unsigned; one beyond 63 bits is out of any range.
  const bool huge = found->is_number_unsigned() && found->get<uint64_t>() > INT64_MAX;
  // The 0 only stands in for a number that does not fit; in_range is false for it whatever the
  // limits are.
  const int64_t value = huge ? 0 : found->get<int64_t>();
  const bool in_range = !huge && value >= min && value <= max;
  if (!in_range) {
    return std::string("a party hero's \"") + name + "\" must be from " + std::to_string(min) +
           " to " + std::to_string(max);
  }
  return std::nullopt;
}

}  // namespace

RankingReferee::RankingReferee(RankingRules rules) : rules_(std::move(rules)) {}

std::optional<std::string> RankingReferee::PartyProblem(std::string_view data) const {
  if (data.empty()) return std::nullopt;
  // Parsing without exceptions gives a discarded value for malformed text, which fails the object
  // test below.
  const json party = json::parse(data, nullptr, false);
  if (!party.is_object()) return "the party must be empty or a JSON object";
  // One entry that is named partyMembers leaves no room for others. It also makes the lookup below
  // valid, since indexing a const object needs the key to exist.
  if (party.size() != 1 || !party.contains("partyMembers")) {
    return "the party holds \"partyMembers\" and nothing else";
  }
  const json& members = party["partyMembers"];
  if (!members.is_array()) return "\"partyMembers\" must be an array";
  if (members.size() > kMaxPartyHeroes) {
    return "a party has at most " + std::to_string(kMaxPartyHeroes) + " heroes";
  }
  std::set<int64_t> seen;
  for (const json& hero : members) {
    if (!hero.is_object()) return "a party hero must be a JSON object";
    for (const auto& [key, value] : hero.items()) {
      if (key != "id" && key != "awaken" && key != "level" && key != "grade") {
        return "a party hero has no \"" + key + "\"";
      }
    }
    // Level and grade may be left out, but id and awaken may not. The upper limit on id is what
    // lets it be narrowed to int32_t for the lookup further down.
    if (auto problem = OutOfRange(hero, "id", 1, INT32_MAX, true)) return problem;
    if (auto problem = OutOfRange(hero, "awaken", 0, CharacterData::kAwakenSteps, true)) {
      return problem;
    }
    if (auto problem = OutOfRange(hero, "level", 1, CharacterData::kLevelCount, false)) {
      return problem;
    }
    if (auto problem = OutOfRange(hero, "grade", 1, CharacterData::kGradeCount, false)) {
      return problem;
    }
    const int64_t id = hero["id"].get<int64_t>();
    if (!seen.insert(id).second) return "hero " + std::to_string(id) + " is in the party twice";
    // Without game content only the form, the ranges and repeated heroes are checked; whether a
    // hero exists and has the stated grade is not.
    if (!rules_.content) continue;
    const CharacterData* known = rules_.content->FindCharacterData(static_cast<int32_t>(id));
    if (known == nullptr) return "there is no hero " + std::to_string(id);
    if (hero.contains("grade") && hero["grade"].get<int64_t>() != known->grade) {
      return "hero " + std::to_string(id) + " is of grade " + std::to_string(known->grade);
    }
  }
  return std::nullopt;
}

std::optional<int64_t> RankingReferee::HighestAllowed(int64_t score, int64_t since,
                                                      int64_t now) const {
  // A value of 0 or less turns the check off, and returning here also keeps the division below
  // from dividing by zero.
  if (rules_.seconds_per_stage <= 0) return std::nullopt;
  // A now earlier than since counts as no time passed, so the limit does not sink below score plus
  // burst.
  const int64_t elapsed = std::max<int64_t>(0, now - since);
  // Only whole intervals count: from score 100 with a burst of 10 and 30 seconds per stage, 95
  // seconds allow 100 + 10 + 3 = 113.
  return score + rules_.stage_burst + elapsed / rules_.seconds_per_stage;
}

}  // namespace vanguard::backend
