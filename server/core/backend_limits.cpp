/*
 * Decides which texts the backend accepts. One strict UTF-8 decoder walks the text and hands each
 * code point to a visitor; counting and the nickname rule are such visitors, while the control
 * character test reads raw bytes and does not check validity. The visitor runs before the rest of
 * the text has been checked, so what it gathered counts only once the walk has returned true.
 */
#include "server/core/backend_limits.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace vanguard::backend {
namespace {

// Both ends belong to the range, so a single character has the same first and last.
struct Range {
  char32_t first;
  char32_t last;
};

// What a nickname may not hold, by Unicode general category: Cf (format), Zs other than
// U+0020, Zl and Zp first, then Co, Cc and the noncharacters.
constexpr std::array<Range, 30> kFormatAndSpace{{
    {0x00A0, 0x00A0},
    {0x00AD, 0x00AD},
    {0x0600, 0x0605},
    {0x061C, 0x061C},
    {0x06DD, 0x06DD},
    {0x070F, 0x070F},
    {0x0890, 0x0891},
    {0x08E2, 0x08E2},
    {0x1680, 0x1680},
    {0x180E, 0x180E},
    {0x2000, 0x200F},
    {0x2028, 0x202F},
    {0x205F, 0x2064},
    {0x2066, 0x206F},
    {0x3000, 0x3000},
    {0xFEFF, 0xFEFF},
    {0xFFF9, 0xFFFB},
    {0x110BD, 0x110BD},
    {0x110CD, 0x110CD},
    {0x13430, 0x1343F},
    {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A},
    {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
    // Private use (Co).
    {0xE000, 0xF8FF},
    {0xF0000, 0xFFFFD},
    {0x100000, 0x10FFFD},
    // Control (Cc): C0, DEL and C1.
    {0x0000, 0x001F},
    {0x007F, 0x009F},
    // Noncharacters of the Arabic block; those ending in FFFE or FFFF are checked apart.
    {0xFDD0, 0xFDEF},
}};

bool IsHidden(char32_t c) {
  // The mask drops the plane and the lowest bit, so one test covers the last two code points of
  // every plane: 0x1FFFE and 0x1FFFF both give 0xFFFE.
  if ((c & 0xFFFE) == 0xFFFE) return true;  // U+FFFE, U+FFFF, U+1FFFE ... noncharacters
  return std::any_of(kFormatAndSpace.begin(), kFormatAndSpace.end(),
                     [c](const Range& range) { return c >= range.first && c <= range.last; });
}

}  // namespace

bool ForEachCodePoint(std::string_view text, const std::function<void(char32_t)>& visit) {
  for (size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    uint32_t value = 0;
    if (lead < 0x80) {
      length = 1;
      value = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      value = lead & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text stops here, before its missing bytes are read.
    if (at + length > text.size()) return false;
    for (size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      if ((next & 0xC0) != 0x80) return false;
      value = (value << 6) | (next & 0x3F);
    }
    // Indexed by length, the least value that needs that many bytes. The bytes C0 AF decode to
    // 0x2F, below the 0x80 of a two-byte form, and are refused as overlong.
    static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      return false;
    }
    visit(static_cast<char32_t>(value));
    at += length;
  }
  return true;
}

std::optional<size_t> CodePointCount(std::string_view text) {
  size_t count = 0;
  if (!ForEachCodePoint(text, [&count](char32_t) { ++count; })) return std::nullopt;
  return count;
}

bool HasControlCharacter(std::string_view text) {
  for (size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == 0x7F) return true;
    // C1 controls are U+0080..U+009F, encoded as 0xC2 0x80..0x9F.
    if (byte == 0xC2 && at + 1 < text.size()) {
      // In valid UTF-8 the byte 0xC2 is only ever a lead, so this cannot match the tail of another
      // character: C2 85 (U+0085) is a control, C2 A0 (U+00A0) is not.
      const auto next = static_cast<unsigned char>(text[at + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

std::optional<std::string> NicknameProblem(std::string_view nickname) {
  size_t count = 0;
  std::optional<char32_t> hidden;
  std::optional<char> separator;
  // Notes only the first offender of each kind; the checks below rank the reasons, so a "+"
  // followed by a broken byte is reported as invalid UTF-8.
  const bool valid = ForEachCodePoint(nickname, [&](char32_t c) {
    ++count;
    if (c == ',' || c == '+') {
      if (!separator) separator = static_cast<char>(c);
    } else if (IsHidden(c) && !hidden) {
      hidden = c;
    }
  });
  if (!valid) return "the nickname is not valid UTF-8";
  if (count == 0) return "the nickname must not be empty";
  if (count > kMaxNicknameCodePoints) {
    return "the nickname is longer than " + std::to_string(kMaxNicknameCodePoints) + " characters";
  }
  if (separator) return std::string("the nickname may not hold \"") + *separator + "\"";
  if (hidden) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(*hidden));
    return std::string("the nickname may not hold the invisible or control character ") + code;
  }
  // front() and back() need a text that is not empty, which the count check above ensures.
  if (nickname.front() == ' ' || nickname.back() == ' ') {
    return "the nickname may not begin or end with a space";
  }
  return std::nullopt;
}

}  // namespace vanguard::backend
