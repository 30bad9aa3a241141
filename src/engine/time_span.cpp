/*
 * Converts fractional units to whole ticks, does the arithmetic that can leave the 64-bit range,
 * and prints spans. The From functions, multiplication and division go through FromUnits, which
 * rounds and checks the range, while addition, subtraction and negation work on the integers and
 * stay exact. Range failures all end in Overflow, which throws.
 */
#include "engine/time_span.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <stdexcept>

namespace vanguard {
namespace {

[[noreturn]] void Overflow() {
  throw std::out_of_range("TimeSpan: the result does not fit in ticks");
}

TimeSpan FromUnits(double value, double ticksPerUnit) {
  // Halves round away from zero. The range test has to come before the cast, which is undefined
  // for a double outside int64_t.
  const double ticks = std::round(value * ticksPerUnit);
  // 2^63 is exactly representable; anything at or past it (or NaN) cannot be ticks.
  if (!(ticks >= -9223372036854775808.0 && ticks < 9223372036854775808.0)) Overflow();
  return TimeSpan(static_cast<int64_t>(ticks));
}

}  // namespace

TimeSpan TimeSpan::FromMilliseconds(double milliseconds) {
  return FromUnits(milliseconds, TicksPerMillisecond);
}
TimeSpan TimeSpan::FromSeconds(double seconds) {
  return FromUnits(seconds, TicksPerSecond);
}
TimeSpan TimeSpan::FromMinutes(double minutes) {
  return FromUnits(minutes, TicksPerMinute);
}
TimeSpan TimeSpan::FromHours(double hours) {
  return FromUnits(hours, TicksPerHour);
}
TimeSpan TimeSpan::FromDays(double days) {
  return FromUnits(days, TicksPerDay);
}

TimeSpan TimeSpan::operator-() const {
  // INT64_MIN has no positive counterpart, so its negation cannot be stored.
  if (ticks_ == INT64_MIN) Overflow();
  return TimeSpan(-ticks_);
}

TimeSpan& TimeSpan::operator+=(TimeSpan other) {
  if (__builtin_add_overflow(ticks_, other.ticks_, &ticks_)) Overflow();
  return *this;
}

TimeSpan& TimeSpan::operator-=(TimeSpan other) {
  if (__builtin_sub_overflow(ticks_, other.ticks_, &ticks_)) Overflow();
  return *this;
}

TimeSpan operator*(TimeSpan span, double factor) {
  // The tick count passes through a double, so beyond 2^53 ticks (about 28.5 years) low digits can
  // be lost even with a factor of 1.
  return FromUnits(static_cast<double>(span.ticks_), factor);
}

TimeSpan operator/(TimeSpan span, double divisor) {
  // Dividing by zero gives an infinity, or NaN for a zero span, and FromUnits throws on both.
  return FromUnits(static_cast<double>(span.ticks_) / divisor, 1.0);
}

// For example, -1.5 days prints as "-1.12:00:00" and half a second as "00:00:00.5000000". The
// longest text, that of MinValue, has 26 characters and fits the buffer.
std::string TimeSpan::ToString() const {
  // The magnitude in unsigned arithmetic, so that MinValue prints too.
  const unsigned long long magnitude =
      ticks_ < 0 ? 0ull - static_cast<unsigned long long>(ticks_) : ticks_;
  const unsigned long long days = magnitude / TicksPerDay;
  const unsigned long long fraction = magnitude % TicksPerSecond;
  char text[48];
  int length = std::snprintf(text, sizeof text, "%s", ticks_ < 0 ? "-" : "");
  if (days > 0) length += std::snprintf(text + length, sizeof text - length, "%llu.", days);
  length += std::snprintf(text + length, sizeof text - length, "%02llu:%02llu:%02llu",
                          magnitude / TicksPerHour % 24, magnitude / TicksPerMinute % 60,
                          magnitude / TicksPerSecond % 60);
  if (fraction > 0) std::snprintf(text + length, sizeof text - length, ".%07llu", fraction);
  return text;
}

std::ostream& operator<<(std::ostream& out, TimeSpan span) {
  return out << span.ToString();
}

}  // namespace vanguard
