#include "engine/text_format.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <optional>
#include <type_traits>

namespace vanguard {
namespace {

// A number as decimal digits: value = 0.digits x 10^exponent. The digits carry no leading
// or trailing zeros and are empty for zero, so rounding works on the text the player reads
// rather than on the binary value.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;

  bool IsZero() const { return digits.empty(); }
  int Size() const { return static_cast<int>(digits.size()); }
  char DigitAt(int index) const { return index >= 0 && index < Size() ? digits[index] : '0'; }
};

void TrimZeros(Decimal& number) {
  while (!number.digits.empty() && number.digits.back() == '0') number.digits.pop_back();
  if (number.digits.empty()) number.exponent = 0;
}

// Reads the "-d.ddde+XX" text of std::to_chars in scientific form.
Decimal FromScientific(std::string_view text) {
  Decimal number;
  if (text.front() == '-') {
    number.negative = true;
    text.remove_prefix(1);
  }
  const size_t e = text.find('e');
  for (const char ch : text.substr(0, e)) {
    if (ch != '.') number.digits += ch;
  }
  std::string_view power = text.substr(e + 1);
  if (power.front() == '+') power.remove_prefix(1);
  int exponent = 0;
  std::from_chars(power.data(), power.data() + power.size(), exponent);
  number.exponent = exponent + 1;
  TrimZeros(number);
  return number;
}

Decimal FromInteger(int64_t value) {
  Decimal number;
  number.negative = value < 0;
  // Through unsigned arithmetic so that the lowest int64_t has a magnitude too.
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : value;
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, magnitude).ptr;
  number.digits.assign(buffer, end);
  number.exponent = number.Size();
  if (magnitude == 0) number.digits.clear();
  TrimZeros(number);
  return number;
}

// FormatArg has no float alternative, so a float reaches us widened to double: 0.3f as
// 0.300000011920928955. A value that is not whole and that a float holds exactly is
// taken for the float it almost surely was and written with the float's own shortest
// digits ("0.3"). Whole numbers are left alone: their digits agree in both widths.
bool CameFromFloat(double value) {
  return std::trunc(value) != value && std::fabs(value) <= FLT_MAX &&
         static_cast<double>(static_cast<float>(value)) == value;
}

enum class Digits { Shortest, Rounded };

// Shortest: the fewest digits that read back as the same value, for plain "{0}".
// Rounded: 15 significant digits before a pattern rounds, so that 0.29 * 100, held as
// 28.999999999999996, is written as 29 and not as 28.99.
Decimal FromDouble(double value, Digits digits) {
  if (value == 0) return {};
  char buffer[64];
  char* const last = buffer + sizeof buffer;
  std::to_chars_result result;
  if (CameFromFloat(value)) {
    result = std::to_chars(buffer, last, static_cast<float>(value), std::chars_format::scientific);
  } else if (digits == Digits::Shortest) {
    result = std::to_chars(buffer, last, value, std::chars_format::scientific);
  } else {
    result = std::to_chars(buffer, last, value, std::chars_format::scientific, 14);
  }
  return FromScientific({buffer, result.ptr});
}

// Keeps `decimals` digits after the decimal point (a negative count rounds to tens,
// hundreds...), rounding half away from zero.
void Round(Decimal& number, int decimals) {
  const int keep = number.exponent + decimals;
  if (keep >= number.Size()) return;
  if (keep < 0) {
    number.digits.clear();
    TrimZeros(number);
    return;
  }
  const bool up = number.digits[keep] >= '5';
  number.digits.resize(keep);
  if (up) {
    int i = keep - 1;
    while (i >= 0 && number.digits[i] == '9') --i;
    if (i < 0) {
      number.digits = "1";
      ++number.exponent;
    } else {
      ++number.digits[i];
      number.digits.resize(i + 1);
    }
  }
  TrimZeros(number);
}

// A rounded zero never shows a sign: the player should not read "-0".
void AppendSign(std::string& out, const Decimal& number) {
  if (number.negative && !number.IsZero()) out += '-';
}

bool IsGroupBoundary(int position) {
  return position > 1 && (position - 1) % 3 == 0;
}

void AppendInteger(std::string& out, const Decimal& number, int minDigits, char group) {
  for (int position = std::max(number.exponent, minDigits); position >= 1; --position) {
    out += number.DigitAt(number.exponent - position);
    if (group != '\0' && IsGroupBoundary(position)) out += group;
  }
}

void AppendFraction(std::string& out, const Decimal& number, int decimals, char separator) {
  if (decimals <= 0) return;
  out += separator;
  for (int i = 0; i < decimals; ++i) out += number.DigitAt(number.exponent + i);
}

// The standard patterns: a letter and at most two digits of precision ("N0", "F2", "D3").
bool IsStandard(std::string_view pattern) {
  const auto isDigit = [](char ch) { return ch >= '0' && ch <= '9'; };
  return !pattern.empty() && pattern.size() <= 3 &&
         std::isalpha(static_cast<unsigned char>(pattern[0])) &&
         std::all_of(pattern.begin() + 1, pattern.end(), isDigit);
}

// Empty for a standard letter the game does not use; the caller writes the plain number.
std::optional<std::string> FormatStandard(Decimal number, std::string_view pattern,
                                          const Culture& culture) {
  int precision = -1;
  if (pattern.size() > 1) {
    std::from_chars(pattern.data() + 1, pattern.data() + pattern.size(), precision);
  }
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(pattern[0])));
  int decimals = precision < 0 ? 2 : precision;
  int minDigits = 1;
  char group = '\0';
  switch (letter) {
    case 'P':
      if (!number.IsZero()) number.exponent += 2;
      [[fallthrough]];
    case 'N':
      group = culture.groupSeparator;
      break;
    case 'F':
      break;
    case 'D':
      // Meant for integers; a fraction is rounded away rather than refused.
      minDigits = std::max(precision, 1);
      decimals = 0;
      break;
    default:
      return std::nullopt;
  }
  Round(number, decimals);
  std::string out;
  AppendSign(out, number);
  AppendInteger(out, number, minDigits, group);
  AppendFraction(out, number, decimals, culture.decimalSeparator);
  if (letter == 'P') out += '%';
  return out;
}

// The index of the last character of the quoted or escaped literal that starts at `i`.
size_t LiteralEnd(std::string_view pattern, size_t i) {
  if (pattern[i] == '\\') return std::min(i + 1, pattern.size() - 1);
  const size_t close = pattern.find(pattern[i], i + 1);
  return close == std::string_view::npos ? pattern.size() - 1 : close;
}

bool IsQuote(char ch) {
  return ch == '\'' || ch == '"' || ch == '\\';
}

// What a custom pattern asks for, read before any digit is written.
struct CustomPattern {
  int digitCount = 0;   // placeholders, '0' and '#'
  int decimalPos = -1;  // placeholders before the decimal point
  int firstZero = INT_MAX;
  int lastZero = 0;
  int scale = 0;  // powers of ten the number is multiplied by
  bool grouping = false;
};

CustomPattern ReadCustom(std::string_view pattern) {
  CustomPattern p;
  int groupPos = -1;
  int groupCount = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    switch (pattern[i]) {
      case '#':
        ++p.digitCount;
        break;
      case '0':
        p.firstZero = std::min(p.firstZero, p.digitCount);
        p.lastZero = ++p.digitCount;
        break;
      case '.':
        if (p.decimalPos < 0) p.decimalPos = p.digitCount;
        break;
      case ',':
        if (p.digitCount > 0 && p.decimalPos < 0) {
          if (groupPos >= 0 && groupPos == p.digitCount) {
            ++groupCount;
            break;
          }
          if (groupPos >= 0) p.grouping = true;
          groupPos = p.digitCount;
          groupCount = 1;
        }
        break;
      case '%':
        p.scale += 2;
        break;
      default:
        if (IsQuote(pattern[i])) i = LiteralEnd(pattern, i);
        break;
    }
  }
  if (p.decimalPos < 0) p.decimalPos = p.digitCount;
  if (groupPos >= 0) {
    if (groupPos == p.decimalPos) {
      p.scale -= 3 * groupCount;
    } else {
      p.grouping = true;
    }
  }
  return p;
}

// Custom patterns built from '0' (digit or zero), '#' (digit if any), '.', ',' (grouping
// between digits, or dividing by a thousand before the decimal point), '%' (times 100)
// and literal text. The digits that do not fit the integer placeholders are all written
// at the first one, so "#000" writes 1234 whole.
std::string FormatCustom(Decimal number, std::string_view pattern, const Culture& culture) {
  const auto [digitCount, decimalPos, firstZero, lastZero, scale, grouping] = ReadCustom(pattern);
  if (!number.IsZero()) number.exponent += scale;
  Round(number, digitCount - decimalPos);

  // Placeholders are walked with the position of the digit they stand for: positive in
  // the integer part (1 = units), zero or below in the fraction.
  const int zeroFrom = firstZero < decimalPos ? decimalPos - firstZero : 0;
  const int zeroTo = lastZero > decimalPos ? decimalPos - lastZero : 0;
  int position = std::max(number.exponent, decimalPos);
  int pending = number.exponent - decimalPos;
  int next = 0;
  bool decimalWritten = false;
  std::string out;
  AppendSign(out, number);
  const auto write = [&](char digit) {
    if (digit != '\0') {
      out += digit;
      if (grouping && IsGroupBoundary(position)) out += culture.groupSeparator;
    }
    --position;
  };
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char ch = pattern[i];
    if (pending > 0 && (ch == '#' || ch == '0' || ch == '.')) {
      for (; pending > 0; --pending) write(number.DigitAt(next++));
    }
    switch (ch) {
      case '#':
      case '0':
        if (pending < 0) {
          ++pending;
          write(position <= zeroFrom ? '0' : '\0');
        } else if (next < number.Size()) {
          write(number.digits[next++]);
        } else {
          write(position > zeroTo ? '0' : '\0');
        }
        break;
      case '.':
        if (position == 0 && !decimalWritten &&
            (zeroTo < 0 || (decimalPos < digitCount && next < number.Size()))) {
          out += culture.decimalSeparator;
          decimalWritten = true;
        }
        break;
      case ',':
        break;
      default:
        if (IsQuote(ch)) {
          const size_t end = LiteralEnd(pattern, i);
          const bool closed = ch != '\\' && end > i && pattern[end] == ch;
          out.append(pattern.substr(i + 1, end - i - (closed ? 1 : 0)));
          i = end;
        } else {
          out += ch;
        }
        break;
    }
  }
  return out;
}

std::optional<std::string> FormatPattern(const Decimal& number, std::string_view pattern,
                                         const Culture& culture) {
  if (pattern.empty()) return std::nullopt;
  if (IsStandard(pattern)) return FormatStandard(number, pattern, culture);
  return FormatCustom(number, pattern, culture);
}

std::string FormatShortest(double value, const Culture& culture) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  const Decimal number = FromDouble(value, Digits::Shortest);
  if (number.IsZero()) return "0";
  std::string out;
  AppendSign(out, number);
  const int power = number.exponent - 1;
  if (power > -5 && power < 15) {
    AppendInteger(out, number, 1, '\0');
    AppendFraction(out, number, number.Size() - number.exponent, culture.decimalSeparator);
    return out;
  }
  out += number.digits[0];
  if (number.Size() > 1) {
    out += culture.decimalSeparator;
    out.append(number.digits, 1);
  }
  out += power < 0 ? "E-" : "E+";
  const std::string digits = std::to_string(std::abs(power));
  if (digits.size() < 2) out += '0';
  return out + digits;
}

size_t CodePoints(std::string_view text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char ch) {
    return (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  }));
}

// Reads an unsigned number of at most six digits at `i`; the bound keeps a typo from
// asking for a million-character padding.
std::optional<int> ReadNumber(std::string_view text, size_t& i) {
  size_t end = i;
  while (end < text.size() && end - i < 7 && text[end] >= '0' && text[end] <= '9') ++end;
  if (end == i || end - i > 6) return std::nullopt;
  int value = 0;
  std::from_chars(text.data() + i, text.data() + end, value);
  i = end;
  return value;
}

void SkipSpaces(std::string_view text, size_t& i) {
  while (i < text.size() && text[i] == ' ') ++i;
}

// Writes one "index[,alignment][:pattern]" item; false when it is malformed or names a
// missing argument, so that the caller keeps it as written.
bool AppendItem(std::string& out, std::string_view item, std::initializer_list<FormatArg> args,
                const Culture& culture) {
  size_t i = 0;
  const std::optional<int> index = ReadNumber(item, i);
  if (!index || static_cast<size_t>(*index) >= args.size()) return false;
  SkipSpaces(item, i);
  int alignment = 0;
  if (i < item.size() && item[i] == ',') {
    ++i;
    SkipSpaces(item, i);
    const bool left = i < item.size() && item[i] == '-';
    if (left) ++i;
    const std::optional<int> width = ReadNumber(item, i);
    if (!width) return false;
    alignment = left ? -*width : *width;
    SkipSpaces(item, i);
  }
  std::string_view pattern;
  if (i < item.size()) {
    if (item[i] != ':') return false;
    pattern = item.substr(i + 1);
  }

  const std::string text = std::visit(
      [&](const auto& value) -> std::string {
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>) {
          return value;
        } else {
          return TextFormat::FormatNumber(value, pattern, culture);
        }
      },
      *(args.begin() + *index));
  const size_t width = static_cast<size_t>(std::abs(alignment));
  const size_t length = CodePoints(text);
  const size_t padding = width > length ? width - length : 0;
  if (alignment > 0) out.append(padding, ' ');
  out += text;
  if (alignment < 0) out.append(padding, ' ');
  return true;
}

Culture& CurrentCultureStorage() {
  static Culture culture;
  return culture;
}

}  // namespace

Culture Culture::ForLanguage(std::string_view /*language*/) {
  return {};
}

std::string TextFormat::Format(std::string_view format, std::initializer_list<FormatArg> args) {
  return Format(format, args, CurrentCulture());
}

std::string TextFormat::Format(std::string_view format, std::initializer_list<FormatArg> args,
                               const Culture& culture) {
  std::string out;
  // Room ahead only for a long format: a short text fits the string's own buffer, and the
  // battle writes one (a stage label, a kill count) at every turn.
  if (format.size() >= out.capacity()) out.reserve(format.size() + 16);
  size_t i = 0;
  while (i < format.size()) {
    const size_t brace = format.find_first_of("{}", i);
    if (brace == std::string_view::npos) {
      out.append(format.substr(i));
      break;
    }
    out.append(format.substr(i, brace - i));
    i = brace;
    const bool doubled = i + 1 < format.size() && format[i + 1] == format[i];
    if (format[i] == '}' || doubled) {
      // "{{" and "}}" are literal braces; a lone '}' is kept as written.
      out += format[i];
      i += doubled ? 2 : 1;
      continue;
    }
    const size_t close = format.find_first_of("{}", i + 1);
    if (close == std::string_view::npos || format[close] == '{') {
      // An unclosed '{' is kept as written, up to the next item.
      const size_t stop = close == std::string_view::npos ? format.size() : close;
      out.append(format.substr(i, stop - i));
      i = stop;
      continue;
    }
    if (!AppendItem(out, format.substr(i + 1, close - i - 1), args, culture)) {
      out.append(format.substr(i, close + 1 - i));
    }
    i = close + 1;
  }
  return out;
}

std::string TextFormat::FormatNumber(double value, std::string_view pattern,
                                     const Culture& culture) {
  if (std::isfinite(value)) {
    if (auto text = FormatPattern(FromDouble(value, Digits::Rounded), pattern, culture)) {
      return *text;
    }
  }
  return FormatShortest(value, culture);
}

std::string TextFormat::FormatNumber(int64_t value, std::string_view pattern,
                                     const Culture& culture) {
  if (auto text = FormatPattern(FromInteger(value), pattern, culture)) return *text;
  return std::to_string(value);
}

const Culture& TextFormat::CurrentCulture() {
  return CurrentCultureStorage();
}

void TextFormat::SetCurrentCulture(const Culture& culture) {
  CurrentCultureStorage() = culture;
}

}  // namespace vanguard
