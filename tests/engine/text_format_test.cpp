/*
 * Compares formatted text with expected text in tables of pattern, arguments and result.
 * ExpectCases walks a table and passes each row through FormatOf, which turns the row's vector
 * into the initializer list that Format takes. Both use the invariant culture unless another is
 * given, so these rows don't depend on the current culture. The last test changes that shared
 * setting and has to put it back.
 */
#include "engine/text_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vanguard {
namespace {

// One row of a table; expected is compared as a whole string, so spaces and signs count.
struct FormatCase {
  std::string format;
  std::vector<FormatArg> args;
  std::string expected;
};

// Format takes an initializer list; the table holds vectors, so spread them by count.
std::string FormatOf(const FormatCase& c, const Culture& culture = Culture::Invariant()) {
  const auto& a = c.args;
  switch (a.size()) {
    case 0:
      return TextFormat::Format(c.format, {}, culture);
    case 1:
      return TextFormat::Format(c.format, {a[0]}, culture);
    case 2:
      return TextFormat::Format(c.format, {a[0], a[1]}, culture);
    // Reads three arguments, so a row may hold at most three; a fourth would be dropped here
    // without notice.
    default:
      return TextFormat::Format(c.format, {a[0], a[1], a[2]}, culture);
  }
}

void ExpectCases(const std::vector<FormatCase>& cases,
                 const Culture& culture = Culture::Invariant()) {
  for (const FormatCase& c : cases) {
    // The pattern is added to the message because a failure in this loop would otherwise not tell
    // which row it came from.
    EXPECT_EQ(FormatOf(c, culture), c.expected) << "format \"" << c.format << "\"";
  }
}

TEST(TextFormatTest, TheGamesOwnPatterns) {
  ExpectCases({
      // Bonus overview: at most two decimals, no trailing zeros or point.
      {"{0:0.##}%", {0.125 * 100}, "12.5%"},
      {"{0:0.##}%", {0.125f * 100.0f}, "12.5%"},
      {"{0:0.##}%", {0.3f * 100.0f}, "30%"},
      {"{0:0.##}%", {0.0}, "0%"},
      {"{0:0.##}", {30.0}, "30"},
      {"{0:0.##}", {1800.0}, "1800"},
      {"{0:0.##}", {int64_t{1800}}, "1800"},
      {"{0:0.##}", {300.0f}, "300"},
      {"{0:0.##}", {2.675f}, "2.68"},
      {"{0:0.##}", {1.005}, "1.01"},
      {"{0:0.##}", {0.05}, "0.05"},
      {"{0:0.##}", {0.001}, "0"},
      {"{0:0.##}", {9.999}, "10"},
      {"{0:0.#}", {2.25}, "2.3"},
      {"{0:0.#}", {2.0}, "2"},
      // Amounts, ranks and prices.
      {"{0:n0}", {int64_t{1234567}}, "1,234,567"},
      {"{0:N0}", {1234567.4}, "1,234,567"},
      {"{0:n0}", {-1234567}, "-1,234,567"},
      {"{0:n0}", {999}, "999"},
      {"{0:n0}", {0}, "0"},
      {"{0:n0}", {999999.5}, "1,000,000"},
      {"{0:n0}", {int64_t{2147483647}}, "2,147,483,647"},
      {"{0:N2}", {1234.5}, "1,234.50"},
      {"{0:#,##0}", {1234567}, "1,234,567"},
      {"{0:#,##0}", {12}, "12"},
      {"{0:#,##0}", {0}, "0"},
      // Pool copies are numbered with at least three digits.
      {"{0:#000}", {7}, "007"},
      {"{0:#000}", {1}, "001"},
      {"{0:#000}", {1234}, "1234"},
      {"{0:#000}", {999.6}, "1000"},
      // Countdowns and whole seconds.
      {"{0:00}", {5}, "05"},
      {"{0:00}", {123}, "123"},
      {"{0:0}:{1:00}", {4, 7}, "4:07"},
      {"{0:0}:{1:00}", {29, 59}, "29:59"},
      {"{0:00} : {1:00}", {1, 59}, "01 : 59"},
      {"{0:0}{1}", {119.6f, std::string("s")}, "120s"},
      {"Lv.{0}", {12}, "Lv.12"},
      {"{0} {1}", {std::string("Stage"), 42}, "Stage 42"},
  });
}

// The sign is decided after rounding: -0.4 rounds to 0 and loses its minus, while -0.5 rounds away
// from zero to -1 and keeps it.
TEST(TextFormatTest, RoundsHalfAwayFromZeroAndNeverWritesMinusZero) {
  ExpectCases({
      {"{0:0}", {2.5}, "3"},
      {"{0:0}", {-2.5}, "-3"},
      {"{0:0}", {3.5}, "4"},
      {"{0:0}", {0.4}, "0"},
      {"{0:0}", {-0.4}, "0"},
      {"{0:0.##}", {-0.001}, "0"},
      {"{0:F2}", {-0.001}, "0.00"},
      {"{0:0}", {-0.0}, "0"},
      {"{0}", {-0.0}, "0"},
      {"{0:n0}", {-0.5}, "-1"},
      {"{0:0.##}", {-12.345}, "-12.35"},
  });
}

// Percent patterns multiply by 100 before they round, so 0.125 becomes 12.5 and then 13%. D2
// counts digits without the sign, hence -05. A comma after the last digit place divides by a
// thousand: 12345 becomes 12.345 and prints as 12. Text arguments skip the number pattern
// altogether.
TEST(TextFormatTest, StandardAndCustomPatterns) {
  ExpectCases({
      {"{0:F2}", {3.14159}, "3.14"},
      {"{0:F2}", {0.125}, "0.13"},
      {"{0:F0}", {1234.5}, "1235"},
      {"{0:f1}", {7}, "7.0"},
      {"{0:D2}", {5}, "05"},
      {"{0:D2}", {-5}, "-05"},
      {"{0:D3}", {1234}, "1234"},
      {"{0:P0}", {0.125}, "13%"},
      {"{0:P0}", {0.5}, "50%"},
      {"{0:P1}", {0.1234}, "12.3%"},
      {"{0:0%}", {0.25}, "25%"},
      {"{0:0.#%}", {0.125}, "12.5%"},
      {"{0:0' pts'}", {5}, "5 pts"},
      {"{0:0\" x\"}", {5}, "5 x"},
      {"{0:0\\%}", {5}, "5%"},
      {"{0:0,}", {12345}, "12"},
      {"{0:x0}", {5}, "5"},
      {"{0:0.##}", {std::string("text ignores patterns")}, "text ignores patterns"},
  });
}

// A float must be printed from its own precision: 0.3f widened to double would show extra digits.
// Small numbers switch to an exponent between 0.0001 and 1.5E-05. The lowest int64 is listed
// because its magnitude doesn't fit the type, so it can't be formatted by negating it first.
TEST(TextFormatTest, PlainNumbersPrintShortestText) {
  ExpectCases({
      {"{0}", {0.3}, "0.3"},
      {"{0}", {0.3f}, "0.3"},
      {"{0}", {0.05f * 100.0f}, "5"},
      {"{0}", {0.1 + 0.2}, "0.30000000000000004"},
      {"{0}", {12.5}, "12.5"},
      {"{0}", {1800.0}, "1800"},
      {"{0}", {-7}, "-7"},
      {"{0}", {0.0001}, "0.0001"},
      {"{0}", {1.5e-5}, "1.5E-05"},
      {"{0}", {1e20}, "1E+20"},
      {"{0}", {std::numeric_limits<int64_t>::max()}, "9223372036854775807"},
      {"{0}", {std::numeric_limits<int64_t>::min()}, "-9223372036854775808"},
      {"{0:n0}", {std::numeric_limits<int64_t>::min()}, "-9,223,372,036,854,775,808"},
      {"{0}", {std::numeric_limits<double>::quiet_NaN()}, "NaN"},
      {"{0:0.##}", {-std::numeric_limits<double>::infinity()}, "-Infinity"},
  });
}

// A positive width pads on the left and a negative one on the right. Width counts characters, not
// bytes: the two Korean syllables take six bytes in UTF-8 but still get two spaces to fill a width
// of 4. Doubled braces give one literal brace, so {{{0}}} is a brace, an item and a brace.
TEST(TextFormatTest, AlignmentAndBraces) {
  ExpectCases({
      {"{0,5}", {42}, "   42"},
      {"{0,-5}|", {42}, "42   |"},
      {"{0,4:0.0}", {1.25}, " 1.3"},
      {"{0 , 3}", {7}, "  7"},
      {"[{0,4}]", {std::string("용사")}, "[  용사]"},
      {"{{{0}}}", {1}, "{1}"},
      {"{{0}}", {1}, "{0}"},
      {"100%", {}, "100%"},
  });
}

// Bad items neither throw nor vanish, and the scan goes on after them: in the first row {1} has no
// argument and stays, while {0} is still replaced. A lone brace is copied too, so the item after
// it is still found.
TEST(TextFormatTest, MalformedItemsStayAsWritten) {
  ExpectCases({
      {"{1} and {0}", {5}, "{1} and 5"},
      {"Lv.{0}", {}, "Lv.{0}"},
      {"a {x} b", {5}, "a {x} b"},
      {"{-1}", {5}, "{-1}"},
      {"{0,x}", {5}, "{0,x}"},
      {"{0 x}", {5}, "{0 x}"},
      {"tail {0", {5}, "tail {0"},
      {"{ {0}", {5}, "{ 5"},
      {"a } b {0}", {5}, "a } b 5"},
      {"{}", {5}, "{}"},
      {"{0:0", {5}, "{0:0"},
      {"{9999999}", {5}, "{9999999}"},
  });
}

TEST(TextFormatTest, CultureSeparators) {
  // The group separator comes first and the decimal separator second, the reverse of the invariant
  // signs.
  const Culture comma{'.', ','};
  ExpectCases(
      {
          {"{0:n0}", {1234567}, "1.234.567"},
          {"{0:0.##}", {12.5}, "12,5"},
          {"{0}", {0.5}, "0,5"},
          {"{0:N1}", {1234.25}, "1.234,3"},
      },
      comma);
  EXPECT_EQ(TextFormat::FormatNumber(1234567, "n0", comma), "1.234.567");
  EXPECT_EQ(TextFormat::FormatNumber(0.125 * 100, "0.##", Culture::ForLanguage("ko")), "12.5");
}

TEST(TextFormatTest, DefaultCultureIsTheCurrentOne) {
  // The current culture is shared by the whole process, so it is saved here and restored below;
  // otherwise later tests that pass no culture would see spaces and commas.
  const Culture previous = TextFormat::CurrentCulture();
  TextFormat::SetCurrentCulture({' ', ','});
  EXPECT_EQ(TextFormat::Format("{0:n0} / {1:0.#}", {1234567, 2.5}), "1 234 567 / 2,5");
  TextFormat::SetCurrentCulture(previous);
  // Groups with commas again, so this also relies on the culture that was current when the test
  // began.
  EXPECT_EQ(TextFormat::Format("{0:n0}", {1234567}), "1,234,567");
}

}  // namespace
}  // namespace vanguard
