#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace vanguard {

// How numbers are written: the digit-group and decimal separators of a culture.
struct Culture {
  char groupSeparator = ',';
  char decimalSeparator = '.';

  static Culture Invariant() { return {}; }
  // The culture of a language ("en", "ko"); both use ',' and '.'.
  static Culture ForLanguage(std::string_view language);
};

// One argument of a composite format.
using FormatArg = std::variant<int64_t, double, std::string>;

// The composite format of the game's texts: "{index[,alignment][:pattern]}" items with
// "{{" and "}}" as literal braces. Patterns on numbers: custom ones built from '0', '#',
// '.', ',', '%' and literal text (quoted with ' or ", or escaped with '\'), for example
// "0", "00", "0.##", "#000", "#,##0", and the standard ones "N0"/"n0" (grouped, given
// decimals), "F2", "D3", "P0". Rounding is half away from zero. Text arguments ignore
// the pattern. An item whose index has no argument, or an unbalanced brace, is left in
// the output as written (the text is shown rather than lost).
//
// Without a pattern an integer prints its plain digits and a double its shortest
// round-trip text ("0.3"). A float argument arrives widened to double; a value that is
// not whole and that a float holds exactly prints with the float's shortest digits, so
// 0.3f prints "0.3" as the float would. Before a pattern rounds, a double is taken to 15
// significant digits. A value that rounds to zero never prints as "-0".
class TextFormat final {
 public:
  static std::string Format(std::string_view format, std::initializer_list<FormatArg> args);
  static std::string Format(std::string_view format, std::initializer_list<FormatArg> args,
                            const Culture& culture);

  // A single number through one pattern ("0.##", "n0").
  static std::string FormatNumber(double value, std::string_view pattern, const Culture& culture);
  static std::string FormatNumber(int64_t value, std::string_view pattern, const Culture& culture);
  // Settles the choice between the two above for the game's 32-bit counters.
  static std::string FormatNumber(int32_t value, std::string_view pattern, const Culture& culture) {
    return FormatNumber(static_cast<int64_t>(value), pattern, culture);
  }

  // The culture used when none is given (follows the current language).
  static const Culture& CurrentCulture();
  static void SetCurrentCulture(const Culture& culture);
};

}  // namespace vanguard
