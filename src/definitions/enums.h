#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

namespace vanguard {

// The values below are stored in authored content and in the local save, and several
// names become localization keys, save keys, animation states or clip names, so both the
// numbers and the spelling (including "Theif", "theif" and "RegistKnockback") are fixed.
// Every enumeration here is contiguous from 0, which lets one name table per type serve
// printing, parsing and range checks alike.

// Currencies a price can be paid in. Differs from RewardType from value 5 on: convert
// through ConvertType, never by cast.
enum class CostType : int32_t {
  Gold = 0,
  ResetPoint = 1,
  Gem = 2,
  NCoupon = 3,
  PCoupon = 4,
  ADSkip = 5,
  PremiumTicket = 6,
  AD = 7,
};

enum class RewardType : int32_t {
  Gold = 0,
  ResetPoint = 1,
  Gem = 2,
  NCoupon = 3,
  PCoupon = 4,
  Treasure = 5,
  ADSkip = 6,
  PremiumTicket = 7,
};

enum class ClassType : int32_t {
  Fighter = 0,
  Knight = 1,
  Witch = 2,
  Archer = 3,
  Priest = 4,
  Theif = 5,
  Lancer = 6,
};

enum class StatType : int32_t {
  AttackPower = 0,
  AttackRate = 1,
  AttackSpeed = 2,
  AttackDelay = 3,
  CriticalChance = 4,
  CriticalDamage = 5,
};

// Self types (0..5), the Self_End marker, six families of twelve variants each
// (family base + 0 total, + class + 1, + grade + 7) and six game-wide kinds.
enum class PassiveType : int32_t {
  AttackRate_Self = 0,
  AttackSpeed_Self = 1,
  CriticalChance_Self = 2,
  CriticalDamage_Self = 3,
  MoveSpeed_Self = 4,
  ResistKnockback_Self = 5,
  Self_End = 6,

  AttackRate_Total = 7,
  AttackRate_Fighter = 8,
  AttackRate_Knight = 9,
  AttackRate_Witch = 10,
  AttackRate_Archer = 11,
  AttackRate_Priest = 12,
  AttackRate_theif = 13,
  AttackRate_Lancer = 14,
  AttackRate_Grade1 = 15,
  AttackRate_Grade2 = 16,
  AttackRate_Grade3 = 17,
  AttackRate_Grade4 = 18,

  AttackSpeed_Total = 19,
  AttackSpeed_Fighter = 20,
  AttackSpeed_Knight = 21,
  AttackSpeed_Witch = 22,
  AttackSpeed_Archer = 23,
  AttackSpeed_Priest = 24,
  AttackSpeed_theif = 25,
  AttackSpeed_Lancer = 26,
  AttackSpeed_Grade1 = 27,
  AttackSpeed_Grade2 = 28,
  AttackSpeed_Grade3 = 29,
  AttackSpeed_Grade4 = 30,

  CriticalChance_Total = 31,
  CriticalChance_Fighter = 32,
  CriticalChance_Knight = 33,
  CriticalChance_Witch = 34,
  CriticalChance_Archer = 35,
  CriticalChance_Priest = 36,
  CriticalChance_theif = 37,
  CriticalChance_Lancer = 38,
  CriticalChance_Grade1 = 39,
  CriticalChance_Grade2 = 40,
  CriticalChance_Grade3 = 41,
  CriticalChance_Grade4 = 42,

  CriticalDamage_Total = 43,
  CriticalDamage_Fighter = 44,
  CriticalDamage_Knight = 45,
  CriticalDamage_Witch = 46,
  CriticalDamage_Archer = 47,
  CriticalDamage_Priest = 48,
  CriticalDamage_theif = 49,
  CriticalDamage_Lancer = 50,
  CriticalDamage_Grade1 = 51,
  CriticalDamage_Grade2 = 52,
  CriticalDamage_Grade3 = 53,
  CriticalDamage_Grade4 = 54,

  MoveSpeed_Total = 55,
  MoveSpeed_Fighter = 56,
  MoveSpeed_Knight = 57,
  MoveSpeed_Witch = 58,
  MoveSpeed_Archer = 59,
  MoveSpeed_Priest = 60,
  MoveSpeed_theif = 61,
  MoveSpeed_Lancer = 62,
  MoveSpeed_Grade1 = 63,
  MoveSpeed_Grade2 = 64,
  MoveSpeed_Grade3 = 65,
  MoveSpeed_Grade4 = 66,

  RegistKnockback_Total = 67,
  RegistKnockback_Fighter = 68,
  RegistKnockback_Knight = 69,
  RegistKnockback_Witch = 70,
  RegistKnockback_Archer = 71,
  RegistKnockback_Priest = 72,
  RegistKnockback_theif = 73,
  RegistKnockback_Lancer = 74,
  RegistKnockback_Grade1 = 75,
  RegistKnockback_Grade2 = 76,
  RegistKnockback_Grade3 = 77,
  RegistKnockback_Grade4 = 78,

  DailyResetCount = 79,
  BuffDuration = 80,
  OfflineLimit = 81,
  GameSpeed = 82,
  GoldBonus = 83,
  ResetPointBonus = 84,
};

enum class QuestType : int32_t {
  StageIn = 0,
  KillBoss = 1,
  LevelUpCharacter = 2,
  AwakenCharacter = 3,
  GetTreasure = 4,
  GetCharacter = 5,
  Reset = 6,
  ADView = 7,
};

enum class TreasureOpenCost : int32_t {
  Drop = 0,
  Gold = 1,
  ResetPoint = 2,
  Gem = 3,
  AD = 4,
};

enum class CharacterDropClassType : int32_t {
  All = 0,
  Novice_Warrior = 1,
  Novice_Witch = 2,
  Novice_Archer = 3,
  Novice_Priest = 4,
  Novice_theif = 5,
  Novice_Lancer = 6,
  Warrior_Witch = 7,
  Warrior_Archer = 8,
  Warrior_Priest = 9,
  Warrior_theif = 10,
  Warrior_Lancer = 11,
  Witch_Archer = 12,
  Witch_Priest = 13,
  Witch_theif = 14,
  Witch_Lancer = 15,
  Archer_Priest = 16,
  Archer_theif = 17,
  Archer_Lancer = 18,
  Priest_theif = 19,
  Priest_Lancer = 20,
  theif_Lancer = 21,
};

// The name is the animation state that gets played.
enum class AnimationType : int32_t {
  Idle = 0,
  Run = 1,
  Walk = 2,
  Attack = 3,
  Skill = 4,
  Dead = 5,
};

// The name is the audio clip's resource name; `nothing` names no clip.
enum class SoundType : int32_t {
  nothing = 0,
  stagebgm = 1,
  stage20 = 2,
  stage50 = 3,
  stage100 = 4,
  button = 5,
  boss = 6,
  gradeup = 7,
  levelup = 8,
  popup = 9,
  reset = 10,
  reward = 11,
  gachaopen = 12,
  gachaspawn = 13,
  bowattack = 14,
  bowhit = 15,
  daggerattack = 16,
  fighterhit = 17,
  firehit = 18,
  lancerhit = 19,
  waterhit = 20,
  magicattackup = 21,
  magicattackdown = 22,
  swordattack = 23,
  swordhit = 24,
  punchattack = 25,
  lancerattack = 26,
};

// What an authored model template is the template of; the names are written in content
// exactly like this.
enum class ModelKind : int32_t {
  hero = 0,
  monster = 1,
  projectile = 2,
  effect = 3,
};

// The name table of each enumeration, indexed by value. The argument only selects the
// table, so `EnumNames(CostType{})` works.
std::span<const std::string_view> EnumNames(CostType);
std::span<const std::string_view> EnumNames(RewardType);
std::span<const std::string_view> EnumNames(ClassType);
std::span<const std::string_view> EnumNames(StatType);
std::span<const std::string_view> EnumNames(PassiveType);
std::span<const std::string_view> EnumNames(QuestType);
std::span<const std::string_view> EnumNames(TreasureOpenCost);
std::span<const std::string_view> EnumNames(CharacterDropClassType);
std::span<const std::string_view> EnumNames(AnimationType);
std::span<const std::string_view> EnumNames(SoundType);
std::span<const std::string_view> EnumNames(ModelKind);

template <class E>
concept GameEnum = std::is_enum_v<E> && requires(E e) {
  { EnumNames(e) } -> std::same_as<std::span<const std::string_view>>;
};

template <GameEnum E>
bool IsDefined(E value) {
  const auto raw = static_cast<int64_t>(value);
  return raw >= 0 && raw < static_cast<int64_t>(EnumNames(E{}).size());
}

// The exact enumerator name; an undefined value (a stray cast) gives "".
template <GameEnum E>
std::string_view EnumName(E value) {
  return IsDefined(value) ? EnumNames(E{})[static_cast<size_t>(value)] : std::string_view{};
}

std::string_view ToString(CostType value);
std::string_view ToString(RewardType value);
std::string_view ToString(ClassType value);
std::string_view ToString(StatType value);
std::string_view ToString(PassiveType value);
std::string_view ToString(QuestType value);
std::string_view ToString(TreasureOpenCost value);
std::string_view ToString(CharacterDropClassType value);
std::string_view ToString(AnimationType value);
std::string_view ToString(SoundType value);
std::string_view ToString(ModelKind value);

// The value of an exact (case-sensitive) enumerator name.
template <GameEnum E>
std::optional<E> ParseEnum(std::string_view name) {
  const auto names = EnumNames(E{});
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

// The value of an integer, when it is one of the enumeration's values.
template <GameEnum E>
std::optional<E> EnumFromInt(int64_t raw) {
  if (raw < 0 || raw >= static_cast<int64_t>(EnumNames(E{}).size())) return std::nullopt;
  return static_cast<E>(raw);
}

}  // namespace vanguard
