#include "progress/passive_master.h"

#include <algorithm>

#include "definitions/common_logic.h"

namespace vanguard {
namespace {

// Keeps the one-entry-per-source rule: the new amount replaces whatever that source had.
void Replace(std::vector<Passive>& list, const Passive& passive) {
  std::erase_if(list, [&](const Passive& p) { return p.instanceId == passive.instanceId; });
  list.push_back(passive);
}

void RemoveSource(std::vector<Passive>& list, const std::string& instanceId) {
  std::erase_if(list, [&](const Passive& p) { return p.instanceId == instanceId; });
}

float Sum(const std::vector<Passive>& list) {
  float total = 0.0f;
  for (const Passive& passive : list) total += passive.amount;
  return total;
}

float SumOf(const std::map<PassiveType, std::vector<Passive>>& lists, PassiveType type) {
  const auto it = lists.find(type);
  return it == lists.end() ? 0.0f : Sum(it->second);
}

}  // namespace

PassiveMaster* PassiveMaster::instance = nullptr;

// The instance is published from the constructor rather than from Awake: the record's
// treasure registration may run before the scene object is first active, and the
// registry has to be reachable by then. The newest registry is the one in use.
PassiveMaster::PassiveMaster() {
  instance = this;
  for (size_t value = 0; value < EnumNames(PassiveType{}).size(); ++value) {
    passives[static_cast<PassiveType>(value)];
  }
}

PassiveMaster::~PassiveMaster() {
  if (instance == this) instance = nullptr;
}

// Every list exists from creation on, so `at` only fails for a value outside the
// enumeration, which is a stray cast by the caller.
void PassiveMaster::AddPassive(const Passive& passive) {
  Replace(passives.at(passive.type), passive);
  PassiveValueChanged.Invoke(passive.type);
}

void PassiveMaster::AddPassive(int32_t characterId, const Passive& passive) {
  Replace(selfPassives[characterId][passive.type], passive);
  PassiveValueChanged.Invoke(passive.type);
}

void PassiveMaster::AddPassive(const std::string& instanceId, PassiveType type, float value) {
  AddPassive(Passive{instanceId, type, value});
}

// Removals notify as well: a total that drops (a hero leaving the party with a game-speed
// bonus) must reach the listeners just as a rise does.
void PassiveMaster::RemovePassive(const Passive& passive) {
  RemovePassive(passive.instanceId, passive.type);
}

void PassiveMaster::RemovePassive(int32_t characterId, const Passive& passive) {
  RemoveSource(selfPassives[characterId][passive.type], passive.instanceId);
  PassiveValueChanged.Invoke(passive.type);
}

void PassiveMaster::RemovePassive(const std::string& instanceId, PassiveType type) {
  RemoveSource(passives.at(type), instanceId);
  PassiveValueChanged.Invoke(type);
}

float PassiveMaster::GetBuffValue(PassiveType type) const {
  return SumOf(passives, type);
}

float PassiveMaster::GetBuffValue(PassiveType baseType, ClassType classType, int32_t grade) const {
  return SumOf(passives, baseType) +
         SumOf(passives, CommonLogic::GetClassVariant(baseType, classType)) +
         SumOf(passives, CommonLogic::GetGradeVariant(baseType, grade));
}

PassiveType PassiveMaster::ConvertSelfType(PassiveType type) {
  for (int32_t self = 0; self < static_cast<int32_t>(PassiveType::ResistKnockback_Self); ++self) {
    const auto selfType = static_cast<PassiveType>(self);
    if (CommonLogic::GetFamilyBase(selfType) == type) return selfType;
  }
  // Knockback resistance is also the answer for anything that is no family base.
  return PassiveType::ResistKnockback_Self;
}

float PassiveMaster::GetSelfBuffValue(int32_t characterId, PassiveType type) const {
  const auto hero = selfPassives.find(characterId);
  return hero == selfPassives.end() ? 0.0f : SumOf(hero->second, ConvertSelfType(type));
}

float PassiveMaster::GetCharacterBuffValue(PassiveType baseType, const CharacterData& data) const {
  return GetBuffValue(baseType, data.type, data.grade) + GetSelfBuffValue(data.id, baseType);
}

}  // namespace vanguard
