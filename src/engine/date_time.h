#pragma once

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "engine/time_span.h"

namespace vanguard {

enum class DayOfWeek : int32_t {
  Sunday = 0,
  Monday = 1,
  Tuesday = 2,
  Wednesday = 3,
  Thursday = 4,
  Friday = 5,
  Saturday = 6,
};

// A moment in UTC: 100-nanosecond ticks since 0001-01-01 00:00:00 on the proleptic
// Gregorian calendar, up to 9999-12-31 23:59:59.9999999. The save keeps moments as the
// decimal text of these ticks. Anything that would leave that range throws
// std::out_of_range; input from outside (a save, a server answer) goes through the
// Try forms, which never throw.
class DateTime final {
 public:
  static constexpr int64_t MaxTicks = 3'155'378'975'999'999'999;
  static const DateTime MinValue;
  static const DateTime MaxValue;
  static const DateTime UnixEpoch;

  // MinValue, the "not read yet" sentinel of the player record.
  constexpr DateTime() = default;
  explicit DateTime(int64_t ticks);
  DateTime(int32_t year, int32_t month, int32_t day, int32_t hour = 0, int32_t minute = 0,
           int32_t second = 0, int32_t millisecond = 0);

  static std::optional<DateTime> TryCreate(int32_t year, int32_t month, int32_t day,
                                           int32_t hour = 0, int32_t minute = 0, int32_t second = 0,
                                           int32_t millisecond = 0);
  // Only ASCII digits with an optional leading '-', nothing around them, and a value
  // that is a valid tick count.
  static std::optional<DateTime> TryParseTicksText(std::string_view text);
  static DateTime FromUnixSeconds(int64_t seconds);
  static DateTime FromUnixMilliseconds(int64_t milliseconds);

  static bool IsLeapYear(int32_t year);
  // 0 for a month outside 1 to 12.
  static int32_t DaysInMonth(int32_t year, int32_t month);

  constexpr int64_t Ticks() const { return ticks_; }
  int32_t Year() const;
  int32_t Month() const;
  int32_t Day() const;
  int32_t Hour() const { return static_cast<int32_t>(ticks_ / TimeSpan::TicksPerHour % 24); }
  int32_t Minute() const { return static_cast<int32_t>(ticks_ / TimeSpan::TicksPerMinute % 60); }
  int32_t Second() const { return static_cast<int32_t>(ticks_ / TimeSpan::TicksPerSecond % 60); }
  int32_t Millisecond() const {
    return static_cast<int32_t>(ticks_ / TimeSpan::TicksPerMillisecond % 1000);
  }
  vanguard::DayOfWeek DayOfWeek() const;
  // The same day at 00:00:00.
  DateTime Date() const { return DateTime(Unchecked{}, ticks_ - ticks_ % TimeSpan::TicksPerDay); }

  DateTime AddTicks(int64_t ticks) const { return *this + TimeSpan(ticks); }
  DateTime AddMilliseconds(double value) const { return *this + TimeSpan::FromMilliseconds(value); }
  DateTime AddSeconds(double value) const { return *this + TimeSpan::FromSeconds(value); }
  DateTime AddMinutes(double value) const { return *this + TimeSpan::FromMinutes(value); }
  DateTime AddHours(double value) const { return *this + TimeSpan::FromHours(value); }
  DateTime AddDays(double value) const { return *this + TimeSpan::FromDays(value); }

  // Whole seconds (milliseconds) since 1970-01-01, rounded down for earlier moments.
  int64_t ToUnixSeconds() const;
  int64_t ToUnixMilliseconds() const;

  std::string ToTicksText() const { return std::to_string(ticks_); }
  // ISO 8601 with every tick: "2021-01-01T00:00:00.0000000Z".
  std::string ToString() const;

  friend DateTime operator+(DateTime moment, TimeSpan span);
  friend DateTime operator-(DateTime moment, TimeSpan span);
  friend TimeSpan operator-(DateTime later, DateTime earlier) {
    return TimeSpan(later.ticks_ - earlier.ticks_);
  }
  DateTime& operator+=(TimeSpan span) { return *this = *this + span; }
  DateTime& operator-=(TimeSpan span) { return *this = *this - span; }

  constexpr auto operator<=>(const DateTime&) const = default;

 private:
  struct Civil;
  struct Unchecked {};
  constexpr DateTime(Unchecked, int64_t ticks) : ticks_(ticks) {}
  Civil ToCivil() const;

  int64_t ticks_ = 0;
};

inline constexpr DateTime DateTime::MinValue{};
inline constexpr DateTime DateTime::MaxValue{Unchecked{}, DateTime::MaxTicks};
inline constexpr DateTime DateTime::UnixEpoch{Unchecked{}, 621'355'968'000'000'000};

std::ostream& operator<<(std::ostream& out, DateTime moment);

}  // namespace vanguard
