#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/character_data.h"
#include "definitions/enums.h"
#include "engine/class_event.h"
#include "engine/component.h"
#include "progress/passive.h"

namespace vanguard {

// Every active bonus of the battle scene, and their totals by kind, for the whole game or
// for one hero. Registering under an instance id that is already present replaces that
// source's earlier amount, so a source updates its bonus without removing it first.
class PassiveMaster final : public Component {
 public:
  // Set while a registry exists (it lives on the battle scene).
  static PassiveMaster* instance;
  static inline ClassEvent<PassiveMaster, PassiveType> PassiveValueChanged;

  PassiveMaster();
  ~PassiveMaster() override;

  void AddPassive(const Passive& passive);
  void AddPassive(int32_t characterId, const Passive& passive);
  void AddPassive(const std::string& instanceId, PassiveType type, float value);
  void RemovePassive(const Passive& passive);
  void RemovePassive(int32_t characterId, const Passive& passive);
  void RemovePassive(const std::string& instanceId, PassiveType type);

  float GetBuffValue(PassiveType type) const;
  float GetBuffValue(PassiveType baseType, ClassType classType, int32_t grade) const;
  static PassiveType ConvertSelfType(PassiveType type);
  float GetSelfBuffValue(int32_t characterId, PassiveType type) const;
  float GetCharacterBuffValue(PassiveType baseType, const CharacterData& data) const;

  // All 85 kinds have a list from creation on; self lists are made on demand.
  std::map<PassiveType, std::vector<Passive>> passives;
  std::map<int32_t, std::map<PassiveType, std::vector<Passive>>> selfPassives;

 private:
  void Retotal(PassiveType type);
  void Retotal(int32_t characterId, PassiveType type);

  // The battle asks for these totals on every blow, so each change keeps them up to date,
  // each summed over its list in the list's order as a sum on demand would be. By kind;
  // by hero, then kind.
  std::vector<float> totals_;
  std::map<int32_t, std::vector<float>> selfTotals_;
};

}  // namespace vanguard
