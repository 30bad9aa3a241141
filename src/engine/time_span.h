/*
 * Represents a duration as one signed 64-bit tick count, from which the totals, the components,
 * the ordering and the text are all derived. Reading and comparing are done inline, while
 * conversions from fractional units and the checked arithmetic are only declared here. Spans are
 * small values that are copied freely.
 */
#pragma once

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace vanguard {

// A signed length of time in 100-nanosecond ticks. Conversions from fractional units
// round to the nearest tick; a result that does not fit in 64-bit ticks throws
// std::out_of_range.
class TimeSpan final {
 public:
  // Each constant builds on the one before, up to 864,000,000,000 ticks in a day; the arithmetic
  // is 64-bit throughout because a day already exceeds 32 bits.
  static constexpr int64_t TicksPerMillisecond = 10'000;
  static constexpr int64_t TicksPerSecond = 1'000 * TicksPerMillisecond;
  static constexpr int64_t TicksPerMinute = 60 * TicksPerSecond;
  static constexpr int64_t TicksPerHour = 60 * TicksPerMinute;
  static constexpr int64_t TicksPerDay = 24 * TicksPerHour;

  // Only declared here, because the class is still incomplete inside its own body; the constexpr
  // definitions follow it.
  static const TimeSpan Zero;
  static const TimeSpan MinValue;
  static const TimeSpan MaxValue;

  constexpr TimeSpan() = default;
  // Explicit, so that a bare integer is not silently taken for a number of ticks.
  constexpr explicit TimeSpan(int64_t ticks) : ticks_(ticks) {}

  static TimeSpan FromMilliseconds(double milliseconds);
  static TimeSpan FromSeconds(double seconds);
  static TimeSpan FromMinutes(double minutes);
  static TimeSpan FromHours(double hours);
  static TimeSpan FromDays(double days);

  constexpr int64_t Ticks() const { return ticks_; }

  // The totals express the whole span in one unit, unlike the components below: 90 minutes has
  // TotalHours 1.5, but Hours 1 and Minutes 30.
  double TotalMilliseconds() const { return static_cast<double>(ticks_) / TicksPerMillisecond; }
  double TotalSeconds() const { return static_cast<double>(ticks_) / TicksPerSecond; }
  double TotalMinutes() const { return static_cast<double>(ticks_) / TicksPerMinute; }
  double TotalHours() const { return static_cast<double>(ticks_) / TicksPerHour; }
  double TotalDays() const { return static_cast<double>(ticks_) / TicksPerDay; }

  // Components take the sign of the span: -1.5 days is -1 day and -12 hours.
  constexpr int32_t Days() const { return static_cast<int32_t>(ticks_ / TicksPerDay); }
  // Division drops the smaller units and the remainder drops the larger ones: for 26 hours, 26 %
  // 24 gives 2, with Days giving 1.
  constexpr int32_t Hours() const { return static_cast<int32_t>(ticks_ / TicksPerHour % 24); }
  constexpr int32_t Minutes() const { return static_cast<int32_t>(ticks_ / TicksPerMinute % 60); }
  constexpr int32_t Seconds() const { return static_cast<int32_t>(ticks_ / TicksPerSecond % 60); }
  constexpr int32_t Milliseconds() const {
    return static_cast<int32_t>(ticks_ / TicksPerMillisecond % 1000);
  }

  TimeSpan operator-() const;
  TimeSpan& operator+=(TimeSpan other);
  TimeSpan& operator-=(TimeSpan other);
  // The left operand is a copy, so the caller's span is unchanged, and the overflow check of +=
  // applies here too.
  friend TimeSpan operator+(TimeSpan a, TimeSpan b) { return a += b; }
  friend TimeSpan operator-(TimeSpan a, TimeSpan b) { return a -= b; }
  friend TimeSpan operator*(TimeSpan span, double factor);
  friend TimeSpan operator*(double factor, TimeSpan span) { return span * factor; }
  friend TimeSpan operator/(TimeSpan span, double divisor);

  // Compares the tick counts, and being defaulted it also supplies == and !=.
  constexpr auto operator<=>(const TimeSpan&) const = default;

  // "[-][d.]hh:mm:ss[.fffffff]", for logs and test failures.
  std::string ToString() const;

 private:
  int64_t ticks_ = 0;
};

// The lower limit lies one tick further from zero than the upper one, so -MaxValue is valid but
// -MinValue throws.
inline constexpr TimeSpan TimeSpan::Zero{0};
inline constexpr TimeSpan TimeSpan::MinValue{INT64_MIN};
inline constexpr TimeSpan TimeSpan::MaxValue{INT64_MAX};

std::ostream& operator<<(std::ostream& out, TimeSpan span);

}  // namespace vanguard
