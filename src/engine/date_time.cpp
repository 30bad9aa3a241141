/*
 * Converts between tick counts and calendar fields, and does range-checked arithmetic on moments.
 * Two inverse functions carry the calendar work: DaysFromCivil turns a date into a day number, and
 * ToCivil turns the day number held in the ticks back into year, month and day. Checks come before
 * a value is handed out: the constructors and operators throw, while the Try forms return an empty
 * optional. Code that has already proved its range builds the result through the Unchecked
 * constructor.
 */
#include "engine/date_time.h"

#include <charconv>
#include <cstdio>
#include <ostream>
#include <stdexcept>

namespace vanguard {
namespace {

// Days between 0001-01-01 and 1970-01-01.
constexpr int64_t kDaysBeforeUnixEpoch = 719'162;

[[noreturn]] void OutOfRange() {
  throw std::out_of_range("DateTime: the moment is outside 0001-01-01 to 9999-12-31");
}

// Days since 0001-01-01 of a valid date (the civil-days algorithm over 400-year eras,
// with March as the first month so that the leap day ends the year).
int64_t DaysFromCivil(int64_t year, int32_t month, int32_t day) {
  // January and February count as the last months of the year before, so 2021-01-01 is worked out
  // in year 2020.
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  // (153 * m + 2) / 5 is the number of days before month m, counted from March as 0: 0 for March,
  // 31 for April, 61 for May.
  const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // An era of 400 years has 146,097 days, and 719,468 days lie between 0000-03-01 and 1970-01-01.
  // For 1970-01-01 the era is 4 and dayOfEra 135,080, which add up to 719,468 and leave 719,162.
  return era * 146'097 + dayOfEra - 719'468 + kDaysBeforeUnixEpoch;
}

}  // namespace

struct DateTime::Civil {
  int32_t year;
  int32_t month;
  int32_t day;
};

DateTime::DateTime(int64_t ticks) : ticks_(ticks) {
  if (ticks < 0 || ticks > MaxTicks) OutOfRange();
}

DateTime::DateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                   int32_t second, int32_t millisecond) {
  // TryCreate holds the only copy of the field rules, so the throwing and the non-throwing form
  // accept the same dates.
  const std::optional<DateTime> moment =
      TryCreate(year, month, day, hour, minute, second, millisecond);
  if (!moment) {
    char text[96];
    std::snprintf(text, sizeof text, "DateTime: %d-%d-%d %d:%d:%d.%d is not a valid moment", year,
                  month, day, hour, minute, second, millisecond);
    throw std::out_of_range(text);
  }
  ticks_ = moment->ticks_;
}

std::optional<DateTime> DateTime::TryCreate(int32_t year, int32_t month, int32_t day, int32_t hour,
                                            int32_t minute, int32_t second, int32_t millisecond) {
  // The month needs no test of its own: DaysInMonth answers 0 for a bad one, and every day from 1
  // up exceeds that.
  if (year < 1 || year > 9999 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
      hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
      millisecond > 999) {
    return std::nullopt;
  }
  return DateTime(Unchecked{}, DaysFromCivil(year, month, day) * TimeSpan::TicksPerDay +
                                   hour * TimeSpan::TicksPerHour +
                                   minute * TimeSpan::TicksPerMinute +
                                   second * TimeSpan::TicksPerSecond +
                                   millisecond * TimeSpan::TicksPerMillisecond);
}

std::optional<DateTime> DateTime::TryParseTicksText(std::string_view text) {
  int64_t ticks = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, ticks);
  // Empty text, a leading space or '+', and a number too big for 64 bits come back as an error;
  // trailing characters show as stop != end.
  if (error != std::errc() || stop != end || ticks < 0 || ticks > MaxTicks) return std::nullopt;
  return DateTime(Unchecked{}, ticks);
}

DateTime DateTime::FromUnixSeconds(int64_t seconds) {
  int64_t ticks = 0;
  // The product is checked here because a wrapped result could land inside the valid range;
  // AddTicks then checks the moment itself.
  if (__builtin_mul_overflow(seconds, TimeSpan::TicksPerSecond, &ticks)) OutOfRange();
  return UnixEpoch.AddTicks(ticks);
}

DateTime DateTime::FromUnixMilliseconds(int64_t milliseconds) {
  int64_t ticks = 0;
  if (__builtin_mul_overflow(milliseconds, TimeSpan::TicksPerMillisecond, &ticks)) OutOfRange();
  return UnixEpoch.AddTicks(ticks);
}

bool DateTime::IsLeapYear(int32_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int32_t DateTime::DaysInMonth(int32_t year, int32_t month) {
  static constexpr int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

DateTime::Civil DateTime::ToCivil() const {
  // The inverse of DaysFromCivil.
  const int64_t days = ticks_ / TimeSpan::TicksPerDay - kDaysBeforeUnixEpoch + 719'468;
  // Days now count from 0000-03-01, so 0001-01-01 is day 306.
  const int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
  const int64_t dayOfEra = days - era * 146'097;
  // Leap days are taken out before dividing by 365, so that a leap day stays in its own year: day
  // 1460 gives 1459 / 365 = 3, not 4.
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Month 0 is March. Day 306 gives 1532 / 153 = 10, which is January, and the line below gives
  // day 1.
  const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  const int32_t day = static_cast<int32_t>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  const int32_t month =
      static_cast<int32_t>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  // Gives January and February back the year that DaysFromCivil took from them.
  const int32_t year = static_cast<int32_t>(yearOfEra + era * 400 + (month <= 2));
  return {year, month, day};
}

int32_t DateTime::Year() const {
  return ToCivil().year;
}
int32_t DateTime::Month() const {
  return ToCivil().month;
}
int32_t DateTime::Day() const {
  return ToCivil().day;
}

vanguard::DayOfWeek DateTime::DayOfWeek() const {
  // 0001-01-01 was a Monday.
  return static_cast<vanguard::DayOfWeek>((ticks_ / TimeSpan::TicksPerDay + 1) % 7);
}

int64_t DateTime::ToUnixSeconds() const {
  const int64_t ticks = ticks_ - UnixEpoch.ticks_;
  // Division truncates towards zero, so a negative remainder takes one more off: one tick before
  // 1970 gives 0 - 1 = -1.
  return ticks / TimeSpan::TicksPerSecond - (ticks % TimeSpan::TicksPerSecond < 0);
}

int64_t DateTime::ToUnixMilliseconds() const {
  const int64_t ticks = ticks_ - UnixEpoch.ticks_;
  return ticks / TimeSpan::TicksPerMillisecond - (ticks % TimeSpan::TicksPerMillisecond < 0);
}

std::string DateTime::ToString() const {
  const Civil civil = ToCivil();
  // Room for the widest values the compiler can imagine, not just the valid ones.
  char text[96];
  // The fraction is the ticks within the second, padded to seven digits: one millisecond is 10,000
  // ticks and prints as .0010000.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%07lldZ", civil.year, civil.month,
                civil.day, Hour(), Minute(), Second(),
                static_cast<long long>(ticks_ % TimeSpan::TicksPerSecond));
  return text;
}

DateTime operator+(DateTime moment, TimeSpan span) {
  int64_t ticks = 0;
  // Catches 64-bit overflow only; the constructor below refuses sums that fit but lie outside the
  // calendar range.
  if (__builtin_add_overflow(moment.ticks_, span.Ticks(), &ticks)) OutOfRange();
  return DateTime(ticks);
}

DateTime operator-(DateTime moment, TimeSpan span) {
  int64_t ticks = 0;
  if (__builtin_sub_overflow(moment.ticks_, span.Ticks(), &ticks)) OutOfRange();
  return DateTime(ticks);
}

std::ostream& operator<<(std::ostream& out, DateTime moment) {
  return out << moment.ToString();
}

}  // namespace vanguard
