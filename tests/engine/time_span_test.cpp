/*
 * Checks a time span stored as a whole number of ticks of 100 ns: conversion to and from units,
 * signed parts, arithmetic with overflow checks and text for logs. Factories turn a unit into
 * ticks, the Total methods give the whole span in one unit, and Days to Milliseconds give one part
 * each.
 */
#include "engine/time_span.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace vanguard {
namespace {

TEST(TimeSpanTest, UnitsConvertBothWays) {
  EXPECT_EQ(TimeSpan::FromMilliseconds(1).Ticks(), 10'000);
  EXPECT_EQ(TimeSpan::FromSeconds(1).Ticks(), 10'000'000);
  EXPECT_EQ(TimeSpan::FromMinutes(1), TimeSpan::FromSeconds(60));
  EXPECT_EQ(TimeSpan::FromHours(1), TimeSpan::FromMinutes(60));
  EXPECT_EQ(TimeSpan::FromDays(1).Ticks(), 864'000'000'000);
  EXPECT_EQ(TimeSpan::FromSeconds(0.3).Ticks(), 3'000'000);
  // 10,000,000 / 60 is 166,666.67, so cutting off the fraction would give one tick less.
  EXPECT_EQ(TimeSpan::FromSeconds(1.0 / 60.0).Ticks(), 166'667);  // nearest tick

  const TimeSpan span = TimeSpan::FromHours(36);
  EXPECT_DOUBLE_EQ(span.TotalDays(), 1.5);
  EXPECT_DOUBLE_EQ(span.TotalHours(), 36.0);
  EXPECT_DOUBLE_EQ(span.TotalMinutes(), 2160.0);
  EXPECT_DOUBLE_EQ(span.TotalSeconds(), 129'600.0);
  EXPECT_DOUBLE_EQ(span.TotalMilliseconds(), 129'600'000.0);
}

TEST(TimeSpanTest, ComponentsCarryTheSign) {
  const TimeSpan span = TimeSpan::FromDays(2) + TimeSpan::FromHours(3) + TimeSpan::FromMinutes(4) +
                        TimeSpan::FromSeconds(5) + TimeSpan::FromMilliseconds(6);
  EXPECT_EQ(span.Days(), 2);
  EXPECT_EQ(span.Hours(), 3);
  EXPECT_EQ(span.Minutes(), 4);
  EXPECT_EQ(span.Seconds(), 5);
  EXPECT_EQ(span.Milliseconds(), 6);
  // Minus 36 hours splits towards zero into -1 day and -12 hours; rounding down would give -2 days
  // and +12 hours.
  const TimeSpan negative = -TimeSpan::FromHours(36);
  EXPECT_EQ(negative.Days(), -1);
  EXPECT_EQ(negative.Hours(), -12);
  EXPECT_EQ(negative.Minutes(), 0);
}

TEST(TimeSpanTest, ArithmeticComparisonsAndOverflow) {
  TimeSpan span = TimeSpan::FromSeconds(10);
  span += TimeSpan::FromSeconds(5);
  span -= TimeSpan::FromSeconds(1);
  EXPECT_EQ(span, TimeSpan::FromSeconds(14));
  EXPECT_EQ(span * 2.0, TimeSpan::FromSeconds(28));
  EXPECT_EQ(0.5 * span, TimeSpan::FromSeconds(7));
  EXPECT_EQ(span / 4.0, TimeSpan::FromSeconds(3.5));
  EXPECT_LT(TimeSpan::FromSeconds(-1), TimeSpan::Zero);
  EXPECT_GT(TimeSpan::FromSeconds(21), TimeSpan::FromSeconds(20));
  EXPECT_EQ(TimeSpan(), TimeSpan::Zero);

  EXPECT_THROW(TimeSpan::MaxValue + TimeSpan(1), std::out_of_range);
  EXPECT_THROW(TimeSpan::MinValue - TimeSpan(1), std::out_of_range);
  // The lowest value has a magnitude one tick above MaxValue, so its negation doesn't fit.
  EXPECT_THROW(-TimeSpan::MinValue, std::out_of_range);
  EXPECT_THROW(TimeSpan::FromDays(1e20), std::out_of_range);
  // NaN compares false with both limits, so a plain check for too large or too small would let it
  // through.
  EXPECT_THROW(TimeSpan::FromSeconds(std::nan("")), std::out_of_range);
  EXPECT_THROW(TimeSpan::MaxValue * 2.0, std::out_of_range);
}

TEST(TimeSpanTest, ToStringForLogs) {
  EXPECT_EQ(TimeSpan::Zero.ToString(), "00:00:00");
  // The fraction has seven digits, one per decimal place of a tick, and is left out when it is
  // zero.
  EXPECT_EQ(TimeSpan::FromSeconds(90.5).ToString(), "00:01:30.5000000");
  EXPECT_EQ((-TimeSpan::FromHours(49)).ToString(), "-2.01:00:00");
  // This must print although the value can't be negated, so the digits can't come from a plain
  // sign flip.
  EXPECT_EQ(TimeSpan::MinValue.ToString(), "-10675199.02:48:05.4775808");
}

}  // namespace
}  // namespace vanguard
