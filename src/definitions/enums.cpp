/*
 * Holds the name tables behind printing, parsing and range checks of the enumerations. A table is
 * indexed by enumerator value, and the EnumNames overload for a type hands it out as a span; the
 * header's templates take the range limit from the span's length and look names up in it in both
 * directions. ToString wraps EnumName in a plain function per type. The order of entries is
 * therefore binding: a name that moves is read and printed as a different value.
 */
#include "definitions/enums.h"

#include <array>

namespace vanguard {
namespace {

using namespace std::string_view_literals;

// The sv suffix makes the deduced element type string_view, which the spans returned below
// require. The array's size is deduced too, so a forgotten name shortens the table and the last
// enumerator stops counting as defined.
constexpr std::array kCostTypeNames = {"Gold"sv,    "ResetPoint"sv, "Gem"sv,           "NCoupon"sv,
                                       "PCoupon"sv, "ADSkip"sv,     "PremiumTicket"sv, "AD"sv};

// Index 5 is Treasure here but ADSkip in the cost table, so the same number in content means
// different things depending on the field's type.
constexpr std::array kRewardTypeNames = {"Gold"sv,    "ResetPoint"sv,   "Gem"sv,
                                         "NCoupon"sv, "PCoupon"sv,      "Treasure"sv,
                                         "ADSkip"sv,  "PremiumTicket"sv};

// The sixth class is "Theif" here but "theif" in the passive and drop tables. Parsing is
// case-sensitive, so "AttackRate_" joined with this name finds no PassiveType.
constexpr std::array kClassTypeNames = {"Fighter"sv, "Knight"sv, "Witch"sv, "Archer"sv,
                                        "Priest"sv,  "Theif"sv,  "Lancer"sv};

constexpr std::array kStatTypeNames = {"AttackPower"sv, "AttackRate"sv,     "AttackSpeed"sv,
                                       "AttackDelay"sv, "CriticalChance"sv, "CriticalDamage"sv};

// The blocks follow the header's family layout, so a position can be computed: CriticalChance
// starts at 31 and Witch is class 2, which gives 31 + 2 + 1 = 34, the entry
// "CriticalChance_Witch". Self_End holds place 6 to keep later entries aligned, and it parses like
// any other name.
constexpr std::array kPassiveTypeNames = {
    "AttackRate_Self"sv,
    "AttackSpeed_Self"sv,
    "CriticalChance_Self"sv,
    "CriticalDamage_Self"sv,
    "MoveSpeed_Self"sv,
    "ResistKnockback_Self"sv,
    "Self_End"sv,

    "AttackRate_Total"sv,
    "AttackRate_Fighter"sv,
    "AttackRate_Knight"sv,
    "AttackRate_Witch"sv,
    "AttackRate_Archer"sv,
    "AttackRate_Priest"sv,
    "AttackRate_theif"sv,
    "AttackRate_Lancer"sv,
    "AttackRate_Grade1"sv,
    "AttackRate_Grade2"sv,
    "AttackRate_Grade3"sv,
    "AttackRate_Grade4"sv,

    "AttackSpeed_Total"sv,
    "AttackSpeed_Fighter"sv,
    "AttackSpeed_Knight"sv,
    "AttackSpeed_Witch"sv,
    "AttackSpeed_Archer"sv,
    "AttackSpeed_Priest"sv,
    "AttackSpeed_theif"sv,
    "AttackSpeed_Lancer"sv,
    "AttackSpeed_Grade1"sv,
    "AttackSpeed_Grade2"sv,
    "AttackSpeed_Grade3"sv,
    "AttackSpeed_Grade4"sv,

    "CriticalChance_Total"sv,
    "CriticalChance_Fighter"sv,
    "CriticalChance_Knight"sv,
    "CriticalChance_Witch"sv,
    "CriticalChance_Archer"sv,
    "CriticalChance_Priest"sv,
    "CriticalChance_theif"sv,
    "CriticalChance_Lancer"sv,
    "CriticalChance_Grade1"sv,
    "CriticalChance_Grade2"sv,
    "CriticalChance_Grade3"sv,
    "CriticalChance_Grade4"sv,

    "CriticalDamage_Total"sv,
    "CriticalDamage_Fighter"sv,
    "CriticalDamage_Knight"sv,
    "CriticalDamage_Witch"sv,
    "CriticalDamage_Archer"sv,
    "CriticalDamage_Priest"sv,
    "CriticalDamage_theif"sv,
    "CriticalDamage_Lancer"sv,
    "CriticalDamage_Grade1"sv,
    "CriticalDamage_Grade2"sv,
    "CriticalDamage_Grade3"sv,
    "CriticalDamage_Grade4"sv,

    "MoveSpeed_Total"sv,
    "MoveSpeed_Fighter"sv,
    "MoveSpeed_Knight"sv,
    "MoveSpeed_Witch"sv,
    "MoveSpeed_Archer"sv,
    "MoveSpeed_Priest"sv,
    "MoveSpeed_theif"sv,
    "MoveSpeed_Lancer"sv,
    "MoveSpeed_Grade1"sv,
    "MoveSpeed_Grade2"sv,
    "MoveSpeed_Grade3"sv,
    "MoveSpeed_Grade4"sv,

    "RegistKnockback_Total"sv,
    "RegistKnockback_Fighter"sv,
    "RegistKnockback_Knight"sv,
    "RegistKnockback_Witch"sv,
    "RegistKnockback_Archer"sv,
    "RegistKnockback_Priest"sv,
    "RegistKnockback_theif"sv,
    "RegistKnockback_Lancer"sv,
    "RegistKnockback_Grade1"sv,
    "RegistKnockback_Grade2"sv,
    "RegistKnockback_Grade3"sv,
    "RegistKnockback_Grade4"sv,

    "DailyResetCount"sv,
    "BuffDuration"sv,
    "OfflineLimit"sv,
    "GameSpeed"sv,
    "GoldBonus"sv,
    "ResetPointBonus"sv,
};
// 7 entries up to Self_End, 6 families of 12 and 6 game-wide kinds make 85. The check catches a
// missing or extra name, but not two names that changed places.
static_assert(kPassiveTypeNames.size() == 85);

constexpr std::array kQuestTypeNames = {"StageIn"sv,         "KillBoss"sv,    "LevelUpCharacter"sv,
                                        "AwakenCharacter"sv, "GetTreasure"sv, "GetCharacter"sv,
                                        "Reset"sv,           "ADView"sv};

constexpr std::array kTreasureOpenCostNames = {"Drop"sv, "Gold"sv, "ResetPoint"sv, "Gem"sv, "AD"sv};

// After All come the pairs of seven groups, each group joined only with those after it: 6 + 5 + 4
// + 3 + 2 + 1 = 21 pairs, 22 entries in total.
constexpr std::array kCharacterDropClassTypeNames = {
    "All"sv,
    "Novice_Warrior"sv,
    "Novice_Witch"sv,
    "Novice_Archer"sv,
    "Novice_Priest"sv,
    "Novice_theif"sv,
    "Novice_Lancer"sv,
    "Warrior_Witch"sv,
    "Warrior_Archer"sv,
    "Warrior_Priest"sv,
    "Warrior_theif"sv,
    "Warrior_Lancer"sv,
    "Witch_Archer"sv,
    "Witch_Priest"sv,
    "Witch_theif"sv,
    "Witch_Lancer"sv,
    "Archer_Priest"sv,
    "Archer_theif"sv,
    "Archer_Lancer"sv,
    "Priest_theif"sv,
    "Priest_Lancer"sv,
    "theif_Lancer"sv,
};
static_assert(kCharacterDropClassTypeNames.size() == 22);

constexpr std::array kAnimationTypeNames = {"Idle"sv,   "Run"sv,   "Walk"sv,
                                            "Attack"sv, "Skill"sv, "Dead"sv};

// Full rows hold five names, so an index is five times the row plus the column, both from 0:
// "waterhit" opens row 4 and has value 20.
constexpr std::array kSoundTypeNames = {
    "nothing"sv,     "stagebgm"sv,      "stage20"sv,         "stage50"sv,     "stage100"sv,
    "button"sv,      "boss"sv,          "gradeup"sv,         "levelup"sv,     "popup"sv,
    "reset"sv,       "reward"sv,        "gachaopen"sv,       "gachaspawn"sv,  "bowattack"sv,
    "bowhit"sv,      "daggerattack"sv,  "fighterhit"sv,      "firehit"sv,     "lancerhit"sv,
    "waterhit"sv,    "magicattackup"sv, "magicattackdown"sv, "swordattack"sv, "swordhit"sv,
    "punchattack"sv, "lancerattack"sv,
};
static_assert(kSoundTypeNames.size() == 27);

// Lower case is part of the name: content that writes "Hero" is refused.
constexpr std::array kModelKindNames = {"hero"sv, "monster"sv, "projectile"sv, "effect"sv};

}  // namespace

// The parameter's type alone picks the overload. The returned span stays valid for the whole run
// because the tables are constants with static storage. A new enumeration needs its own overload
// with exactly this return type before the GameEnum templates accept it.
std::span<const std::string_view> EnumNames(CostType) {
  return kCostTypeNames;
}
std::span<const std::string_view> EnumNames(RewardType) {
  return kRewardTypeNames;
}
std::span<const std::string_view> EnumNames(ClassType) {
  return kClassTypeNames;
}
std::span<const std::string_view> EnumNames(StatType) {
  return kStatTypeNames;
}
std::span<const std::string_view> EnumNames(PassiveType) {
  return kPassiveTypeNames;
}
std::span<const std::string_view> EnumNames(QuestType) {
  return kQuestTypeNames;
}
std::span<const std::string_view> EnumNames(TreasureOpenCost) {
  return kTreasureOpenCostNames;
}
std::span<const std::string_view> EnumNames(CharacterDropClassType) {
  return kCharacterDropClassTypeNames;
}
std::span<const std::string_view> EnumNames(AnimationType) {
  return kAnimationTypeNames;
}
std::span<const std::string_view> EnumNames(SoundType) {
  return kSoundTypeNames;
}
std::span<const std::string_view> EnumNames(ModelKind) {
  return kModelKindNames;
}

// EnumName tests the range before indexing, so a stray cast cannot read past a table. The view
// points into static text and can be kept: CostType value 5 gives "ADSkip", and RewardType value 5
// gives "Treasure".
std::string_view ToString(CostType value) {
  return EnumName(value);
}
std::string_view ToString(RewardType value) {
  return EnumName(value);
}
std::string_view ToString(ClassType value) {
  return EnumName(value);
}
std::string_view ToString(StatType value) {
  return EnumName(value);
}
std::string_view ToString(PassiveType value) {
  return EnumName(value);
}
std::string_view ToString(QuestType value) {
  return EnumName(value);
}
std::string_view ToString(TreasureOpenCost value) {
  return EnumName(value);
}
std::string_view ToString(CharacterDropClassType value) {
  return EnumName(value);
}
std::string_view ToString(AnimationType value) {
  return EnumName(value);
}
std::string_view ToString(SoundType value) {
  return EnumName(value);
}
std::string_view ToString(ModelKind value) {
  return EnumName(value);
}

}  // namespace vanguard
