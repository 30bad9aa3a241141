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

size_t KindCount() {
  return EnumNames(PassiveType{}).size();
}

// 0 for a value outside the enumeration, which no list holds.
float TotalOf(const std::vector<float>& totals, PassiveType type) {
  const auto index = static_cast<size_t>(type);
  return index < totals.size() ? totals[index] : 0.0f;
}

}  // namespace

PassiveMaster* PassiveMaster::instance = nullptr;

// The instance is published from the constructor rather than from Awake: the record's
// treasure registration may run before the scene object is first active, and the
// registry has to be reachable by then. The newest registry is the one in use.
PassiveMaster::PassiveMaster() : totals_(KindCount(), 0.0f) {
  instance = this;
  for (size_t value = 0; value < KindCount(); ++value) passives[static_cast<PassiveType>(value)];
}

PassiveMaster::~PassiveMaster() {
  if (instance == this) instance = nullptr;
}

// Every list exists from creation on, so `at` only fails for a value outside the
// enumeration, which is a stray cast by the caller.
void PassiveMaster::AddPassive(const Passive& passive) {
  Replace(passives.at(passive.type), passive);
  Retotal(passive.type);
  PassiveValueChanged.Invoke(passive.type);
}

void PassiveMaster::AddPassive(int32_t characterId, const Passive& passive) {
  Replace(selfPassives[characterId][passive.type], passive);
  Retotal(characterId, passive.type);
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
  Retotal(characterId, passive.type);
  PassiveValueChanged.Invoke(passive.type);
}

void PassiveMaster::RemovePassive(const std::string& instanceId, PassiveType type) {
  RemoveSource(passives.at(type), instanceId);
  Retotal(type);
  PassiveValueChanged.Invoke(type);
}

void PassiveMaster::Retotal(PassiveType type) {
  totals_[static_cast<size_t>(type)] = Sum(passives.at(type));
}

void PassiveMaster::Retotal(int32_t characterId, PassiveType type) {
  std::vector<float>& totals = selfTotals_[characterId];
  totals.resize(KindCount(), 0.0f);
  totals[static_cast<size_t>(type)] = Sum(selfPassives[characterId][type]);
}

float PassiveMaster::GetBuffValue(PassiveType type) const {
  return TotalOf(totals_, type);
}

float PassiveMaster::GetBuffValue(PassiveType baseType, ClassType classType, int32_t grade) const {
  return TotalOf(totals_, baseType) +
         TotalOf(totals_, CommonLogic::GetClassVariant(baseType, classType)) +
         TotalOf(totals_, CommonLogic::GetGradeVariant(baseType, grade));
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
  const auto hero = selfTotals_.find(characterId);
  return hero == selfTotals_.end() ? 0.0f : TotalOf(hero->second, ConvertSelfType(type));
}

float PassiveMaster::GetCharacterBuffValue(PassiveType baseType, const CharacterData& data) const {
  return GetBuffValue(baseType, data.type, data.grade) + GetSelfBuffValue(data.id, baseType);
}

}  // namespace vanguard
