/*
 * Turns the shared enumerations into localized display texts, checks nickname text, and computes
 * where a passive type sits among its relatives. The text functions build a key from an
 * enumerator's name and look it up, and amounts pass through one rounding helper before they are
 * formatted. The passive functions are plain arithmetic on enum values, so they depend on the
 * numeric layout of PassiveType and must change together with it.
 */
#include "definitions/common_logic.h"

#include <cassert>
#include <charconv>
#include <optional>
#include <string>

#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/text_format.h"

namespace vanguard {
namespace {

constexpr int32_t kFamilyFirst = static_cast<int32_t>(PassiveType::AttackRate_Total);
constexpr int32_t kFamilyLast = static_cast<int32_t>(PassiveType::RegistKnockback_Total);
// One family is its base, seven class values and four grade values: 1 + 7 + 4 = 12. The bases
// therefore run 7, 19, 31 and so on up to 67.
constexpr int32_t kFamilySize = 12;

// Only ASCII capitals are lowered, so the key does not depend on the process locale; the prefix is
// copied as it is.
std::string LowerKey(std::string_view prefix, std::string_view name) {
  std::string key(prefix);
  for (char c : name) key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return key;
}

// The amount is multiplied in 32-bit float, as the game always has, and 0.3f x 100 comes
// out as 30.000002. A float carries about seven significant digits; rounding the amount
// to seven keeps a plain "{0}" placeholder from showing the player that noise.
double DisplayAmount(PassiveType type, float value) {
  const float amount = CommonLogic::IsPercentPassive(type) ? value * 100.0f : value;
  char digits[32];
  // Writing seven digits and parsing them back gives the double nearest to the short decimal:
  // 30.000002 becomes "30" and then 30.0.
  const auto written = std::to_chars(digits, digits + sizeof digits, static_cast<double>(amount),
                                     std::chars_format::general, 7);
  double rounded = amount;
  std::from_chars(digits, written.ptr, rounded);
  return rounded;
}

// Decodes one code point at `pos` and advances past it; none for malformed UTF-8
// (bad lead or continuation bytes, overlong forms, surrogates, beyond U+10FFFF).
std::optional<char32_t> NextCodePoint(std::string_view text, size_t& pos) {
  // The caller must pass pos < text.size(). The unsigned cast matters because char may be signed,
  // and the range tests below would then see negative values.
  const auto lead = static_cast<unsigned char>(text[pos]);
  size_t length = 0;
  char32_t code = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  // A sequence cut off by the end of the text is refused before its missing bytes would be read.
  if (text.size() - pos < length) return std::nullopt;
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[pos + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: EA B0 80 gives 0xA, then 0x2B0, then 0xAC00, the first
    // Hangul syllable.
    code = (code << 6) | (next & 0x3F);
  }
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return std::nullopt;
  }
  pos += length;
  return code;
}

bool IsNicknameCharacter(char32_t c) {
  return c == U' ' || c == U'^' || (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') ||
         (c >= U'A' && c <= U'Z') || (c >= 0xAC00 && c <= 0xD7A3);
}

}  // namespace

std::string CommonLogic::GetCostString(CostType type) {
  return Localize(LowerKey("ui.", ToString(type)));
}

std::string CommonLogic::GetClassString(ClassType type) {
  return Localize(LowerKey("ui.", ToString(type)));
}

std::string CommonLogic::GetGradeString(int32_t grade) {
  return Localize("grade" + std::to_string(grade));
}

std::string CommonLogic::GetPassiveString(PassiveType type, float value) {
  return TextFormat::Format(Localize(ToString(type)), {DisplayAmount(type, value)});
}

std::string CommonLogic::GetBuffString(PassiveType type, float value) {
  return TextFormat::Format(IsPercentPassive(type) ? "{0:0.##}%" : "{0:0.##}",
                            {DisplayAmount(type, value)});
}

// Empty text passes, since the loop never runs; length is judged separately by CheckStringLenth.
bool CommonLogic::CheckString(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    const auto code = NextCodePoint(text, pos);
    if (!code || !IsNicknameCharacter(*code)) return false;
  }
  return true;
}

// A Hangul syllable takes three bytes, so six of them count as 18 here.
bool CommonLogic::CheckStringLenth(std::string_view text, int32_t min, int32_t max) {
  const auto bytes = static_cast<int64_t>(text.size());
  return min <= bytes && bytes <= max;
}

void CommonLogic::ChangeLayersRecursively(GameObject& object, int layer) {
  object.SetLayer(layer);
  for (size_t i = 0; i < object.childCount(); ++i) {
    ChangeLayersRecursively(*object.GetChild(i), layer);
  }
}

float CommonLogic::GetMoveSpeed(ClassType type) {
  switch (type) {
    case ClassType::Fighter:
    case ClassType::Knight:
    case ClassType::Lancer:
      return 3.5f;
    case ClassType::Witch:
    case ClassType::Archer:
    case ClassType::Priest:
      return 2.5f;
    case ClassType::Theif:
      return 5.0f;
  }
  return 1.0f;
}

bool CommonLogic::IsPercentPassive(PassiveType type) {
  return type != PassiveType::DailyResetCount && type != PassiveType::BuffDuration;
}

// Self type 5 gives 7 + 5 x 12 = 67.
PassiveType CommonLogic::GetFamilyBase(PassiveType selfType) {
  const auto self = static_cast<int32_t>(selfType);
  assert(self >= 0 && self < static_cast<int32_t>(PassiveType::Self_End));
  return static_cast<PassiveType>(kFamilyFirst + self * kFamilySize);
}

// The extra 1 steps over the base itself: classes 0..6 land on base + 1 to base + 7.
PassiveType CommonLogic::GetClassVariant(PassiveType familyBase, ClassType classType) {
  const auto base = static_cast<int32_t>(familyBase);
  assert(base >= kFamilyFirst && base <= kFamilyLast && (base - kFamilyFirst) % kFamilySize == 0);
  assert(IsDefined(classType));
  return static_cast<PassiveType>(base + static_cast<int32_t>(classType) + 1);
}

// Grades follow the classes: grade 1 is base + 8 and grade 4 is base + 11, the family's last slot.
PassiveType CommonLogic::GetGradeVariant(PassiveType familyBase, int32_t grade) {
  const auto base = static_cast<int32_t>(familyBase);
  assert(base >= kFamilyFirst && base <= kFamilyLast && (base - kFamilyFirst) % kFamilySize == 0);
  assert(grade >= 1 && grade <= 4);
  return static_cast<PassiveType>(base + grade + 7);
}

}  // namespace vanguard
