#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "definitions/enums.h"

namespace vanguard {

class GameObject;

// Display texts and small rules over the shared enumerations.
class CommonLogic final {
 public:
  // Localized names through keys built from the lower-cased enumerator name
  // ("ui.resetpoint", "ui.theif") and "grade{0}".
  static std::string GetCostString(CostType type);
  static std::string GetClassString(ClassType type);
  static std::string GetGradeString(int32_t grade);

  // The localized description of a bonus: the text of the type's name used as a format
  // with one argument, the amount as a percentage (plain for DailyResetCount and
  // BuffDuration, which are counts and seconds).
  static std::string GetPassiveString(PassiveType type, float value);
  // The same amount through a fixed pattern: "{0:0.##}%", or "{0:0.##}" for the plain kinds.
  static std::string GetBuffString(PassiveType type, float value);

  // Nickname characters: space, '^', ASCII digits and letters and the Hangul syllables
  // U+AC00..U+D7A3. The text is decoded as UTF-8; text that is not valid UTF-8 fails.
  static bool CheckString(std::string_view text);
  // min <= the text's length in UTF-8 bytes <= max.
  static bool CheckStringLenth(std::string_view text, int32_t min, int32_t max);

  // Sets the drawing layer of a node and all its descendants, depth first; a hero model
  // placed inside a screen then draws with that screen.
  static void ChangeLayersRecursively(GameObject& object, int layer);

  // Units per second before bonuses; 1 for a value outside the classes.
  static float GetMoveSpeed(ClassType type);

  // Whether a passive amount is a fraction shown as a percentage (every kind but the
  // plain counts DailyResetCount and BuffDuration).
  static bool IsPercentPassive(PassiveType type);

  // Passive families. The base of a family is its `_Total` value; the self type
  // AttackRate_Self (0) belongs to AttackRate_Total (7) and so on up to
  // ResistKnockback_Self (5) and RegistKnockback_Total (67). The arguments must be in
  // range (a self type, a family base, a class, a grade 1..4); that is asserted, as the
  // arithmetic would otherwise land in a neighbouring family.
  static PassiveType GetFamilyBase(PassiveType selfType);
  static PassiveType GetClassVariant(PassiveType familyBase, ClassType classType);
  static PassiveType GetGradeVariant(PassiveType familyBase, int32_t grade);
};

}  // namespace vanguard
