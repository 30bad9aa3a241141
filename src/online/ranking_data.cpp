/*
 * Converts the party of a ranking record to and from its stored JSON text, and takes such a party
 * from the running stage. Writing is strict about form, while reading drops what it can't use
 * instead of failing.
 */
#include "online/ranking_data.h"

#include <nlohmann/json.hpp>

#include "battle/character.h"
#include "battle/stage_master.h"
#include "progress/character_info.h"

namespace vanguard {

std::string RankingData::ToJson() const {
  // ordered_json keeps "id" before "awaken", as every record is stored.
  nlohmann::ordered_json members = nlohmann::ordered_json::array();
  for (const RankingPartyCharacter& member : partyMembers) {
    // A list of pairs that begin with a string becomes a JSON object, not a nested array. An empty
    // party is stored as {"partyMembers":[]}.
    members.push_back({{"id", member.id}, {"awaken", member.awaken}});
  }
  nlohmann::ordered_json object;
  object["partyMembers"] = std::move(members);
  return object.dump();
}

RankingData RankingData::FromJson(std::string_view text) {
  RankingData data;
  // With exceptions turned off, bad text gives a discarded value, which is no object and so ends
  // at the next check.
  const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  if (!parsed.is_object()) return data;
  const auto members = parsed.find("partyMembers");
  if (members == parsed.end() || !members->is_array()) return data;
  for (const nlohmann::json& member : *members) {
    // A bad member is skipped by itself and its neighbors are kept; an "awaken" of 1.5 or "2" is
    // no integer and drops the member.
    if (!member.is_object()) continue;
    const auto id = member.find("id");
    const auto awaken = member.find("awaken");
    if (id == member.end() || awaken == member.end() || !id->is_number_integer() ||
        !awaken->is_number_integer()) {
      continue;
    }
    data.partyMembers.push_back({id->get<int32_t>(), awaken->get<int32_t>()});
  }
  return data;
}

RankingData RankingData::OfCurrentParty() {
  RankingData party;
  if (StageMaster::instance == nullptr) return party;
  for (const Character* hero : StageMaster::instance->characters) {
    // Empty slots are left out, so the heroes behind them move up in the list.
    if (hero != nullptr && hero->info != nullptr)
      party.partyMembers.push_back({hero->info->id, hero->info->awaken});
  }
  return party;
}

}  // namespace vanguard
