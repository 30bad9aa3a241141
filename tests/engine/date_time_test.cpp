/*
 * Checks DateTime, a UTC moment stored as a count of 100 ns ticks since 1 January of year 1, and
 * the two clocks that supply such moments. The tests go from components to ticks and back, then
 * through arithmetic, Unix time and text, with the ends of the range tried at each stage. Values
 * outside years 1 to 9999 have to be refused: TryCreate and TryParseTicksText return an empty
 * optional, while constructors, arithmetic and the Unix conversions throw std::out_of_range.
 * ManualClock moves only by explicit calls, and SystemClock is compared with the machine's own
 * time.
 */
#include "engine/date_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <random>
#include <ratio>
#include <stdexcept>
#include <string>

#include "engine/manual_clock.h"
#include "engine/system_clock.h"

namespace vanguard {
namespace {

struct CivilCase {
  int32_t year, month, day, hour, minute, second, millisecond;
  int64_t ticks;
  DayOfWeek dayOfWeek;
};

class DateTimeCivilTest : public ::testing::TestWithParam<CivilCase> {};

// Each direction is compared with the literal values of the case, so two conversions that are
// wrong in the same way cannot cancel out.
TEST_P(DateTimeCivilTest, ComponentsAndTicksAgreeBothWays) {
  const CivilCase& c = GetParam();
  const DateTime moment(c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond);
  EXPECT_EQ(moment.Ticks(), c.ticks);
  const DateTime back(c.ticks);
  EXPECT_EQ(back.Year(), c.year);
  EXPECT_EQ(back.Month(), c.month);
  EXPECT_EQ(back.Day(), c.day);
  EXPECT_EQ(back.Hour(), c.hour);
  EXPECT_EQ(back.Minute(), c.minute);
  EXPECT_EQ(back.Second(), c.second);
  EXPECT_EQ(back.Millisecond(), c.millisecond);
  EXPECT_EQ(back.DayOfWeek(), c.dayOfWeek);
}

// The first row is tick 0. The last is the final whole millisecond of the range, 9,999 ticks short
// of MaxTicks, since components cannot express anything finer.
INSTANTIATE_TEST_SUITE_P(
    KnownMoments, DateTimeCivilTest,
    ::testing::Values(
        CivilCase{1, 1, 1, 0, 0, 0, 0, 0, DayOfWeek::Monday},
        CivilCase{1970, 1, 1, 0, 0, 0, 0, 621'355'968'000'000'000, DayOfWeek::Thursday},
        CivilCase{2021, 1, 1, 0, 0, 0, 0, 637'450'560'000'000'000, DayOfWeek::Friday},
        CivilCase{2000, 2, 29, 12, 0, 0, 0, 630'874'224'000'000'000, DayOfWeek::Tuesday},
        CivilCase{2024, 2, 29, 0, 0, 0, 0, 638'447'616'000'000'000, DayOfWeek::Thursday},
        CivilCase{2023, 11, 14, 22, 13, 20, 0, 638'355'968'000'000'000, DayOfWeek::Tuesday},
        CivilCase{9999, 12, 31, 23, 59, 59, 999, 3'155'378'975'999'990'000, DayOfWeek::Friday}));

TEST(DateTimeTest, LeapYearsFollowTheGregorianRules) {
  struct Year {
    int32_t year;
    bool leap;
  };
  // Years divisible by 100 are leap years only when 400 divides them too: 2000 and 400 are, 1900
  // and 2100 are not.
  for (const Year& y : {Year{2000, true}, Year{2024, true}, Year{1900, false}, Year{2100, false},
                        Year{2023, false}, Year{4, true}, Year{400, true}}) {
    EXPECT_EQ(DateTime::IsLeapYear(y.year), y.leap) << y.year;
    EXPECT_EQ(DateTime::DaysInMonth(y.year, 2), y.leap ? 29 : 28) << y.year;
    EXPECT_EQ(DateTime::TryCreate(y.year, 2, 29).has_value(), y.leap) << y.year;
    // The day after 28 February is 29 February only in a leap year.
    EXPECT_EQ(DateTime(y.year, 2, 28).AddDays(1).Month(), y.leap ? 2 : 3) << y.year;
  }
  // From the first to the last day is one less than the length of the year: 365 in a leap year of
  // 366 days.
  EXPECT_EQ(DateTime(2024, 12, 31) - DateTime(2024, 1, 1), TimeSpan::FromDays(365));
  EXPECT_EQ(DateTime(2023, 12, 31) - DateTime(2023, 1, 1), TimeSpan::FromDays(364));
}

// Each call has a single bad part, so a missing check on that part shows up by itself. Hour 24,
// minute 60 and millisecond 1000 are refused and not carried into the next unit.
TEST(DateTimeTest, InvalidPartsAreRefused) {
  EXPECT_FALSE(DateTime::TryCreate(0, 1, 1));
  EXPECT_FALSE(DateTime::TryCreate(10000, 1, 1));
  EXPECT_FALSE(DateTime::TryCreate(2021, 13, 1));
  EXPECT_FALSE(DateTime::TryCreate(2021, 4, 31));
  EXPECT_FALSE(DateTime::TryCreate(2021, 1, 1, 24));
  EXPECT_FALSE(DateTime::TryCreate(2021, 1, 1, 0, 60));
  EXPECT_FALSE(DateTime::TryCreate(2021, 1, 1, 0, 0, -1));
  EXPECT_FALSE(DateTime::TryCreate(2021, 1, 1, 0, 0, 0, 1000));
  EXPECT_THROW(DateTime(2021, 2, 29), std::out_of_range);
  // The int64_t picks the constructor that takes ticks; valid counts run from 0 to MaxTicks
  // inclusive.
  EXPECT_THROW(DateTime(int64_t{-1}), std::out_of_range);
  EXPECT_THROW(DateTime(DateTime::MaxTicks + 1), std::out_of_range);
}

TEST(DateTimeTest, RandomTicksSurviveTheTripThroughComponents) {
  // A fixed seed repeats the same moments on every run, so a failure can be reproduced.
  std::mt19937_64 engine(2021);
  std::uniform_int_distribution<int64_t> ticks(0, DateTime::MaxTicks);
  for (int i = 0; i < 2000; ++i) {
    const DateTime moment(ticks(engine));
    // Components stop at the millisecond, so the remaining 0 to 9,999 ticks are added back before
    // comparing.
    const DateTime rebuilt = DateTime(moment.Year(), moment.Month(), moment.Day(), moment.Hour(),
                                      moment.Minute(), moment.Second(), moment.Millisecond())
                                 .AddTicks(moment.Ticks() % TimeSpan::TicksPerMillisecond);
    // ASSERT ends the test at the first bad moment, where EXPECT could print thousands of
    // failures.
    ASSERT_EQ(rebuilt, moment) << moment;
    ASSERT_EQ(moment.Date(), DateTime(moment.Year(), moment.Month(), moment.Day()));
  }
}

TEST(DateTimeTest, ArithmeticAndComparisons) {
  const DateTime newYear(2021, 1, 1);
  EXPECT_EQ(newYear.AddSeconds(-1), DateTime(2020, 12, 31, 23, 59, 59));
  EXPECT_EQ(newYear.AddMinutes(90), DateTime(2021, 1, 1, 1, 30));
  EXPECT_EQ(newYear.AddHours(-0.5), DateTime(2020, 12, 31, 23, 30));
  EXPECT_EQ(newYear.AddDays(-2), DateTime(2020, 12, 30));
  // A quarter of a day is 6 hours; fractions are kept and not cut to whole days.
  EXPECT_EQ(newYear.AddDays(1.25), DateTime(2021, 1, 2, 6, 0));
  // A second has 10,000,000 ticks, so a tenth of one is 1,000,000.
  EXPECT_EQ(newYear.AddSeconds(0.1).Ticks() - newYear.Ticks(), 1'000'000);
  EXPECT_EQ(newYear.AddTicks(1).Ticks(), newYear.Ticks() + 1);
  EXPECT_EQ(DateTime(2021, 3, 1, 17, 5).Date(), DateTime(2021, 3, 1));
  EXPECT_EQ((newYear + TimeSpan::FromHours(2)) - newYear, TimeSpan::FromHours(2));
  EXPECT_EQ(newYear - TimeSpan::FromDays(1), DateTime(2020, 12, 31));
  EXPECT_LT(DateTime::MinValue, newYear);
  EXPECT_GT(DateTime::MaxValue, newYear);
  EXPECT_EQ(DateTime(), DateTime::MinValue);
  EXPECT_THROW(DateTime::MinValue.AddTicks(-1), std::out_of_range);
  EXPECT_THROW(DateTime::MaxValue.AddSeconds(1), std::out_of_range);
  // Far more than 64 bits can hold. Converting such a double to an integer is undefined in C++, so
  // the range has to be checked on the double first.
  EXPECT_THROW(newYear.AddDays(1e300), std::out_of_range);
}

TEST(DateTimeTest, UnixTimeConvertsBothWays) {
  EXPECT_EQ(DateTime::FromUnixSeconds(0), DateTime::UnixEpoch);
  EXPECT_EQ(DateTime::FromUnixSeconds(1'700'000'000), DateTime(2023, 11, 14, 22, 13, 20));
  EXPECT_EQ(DateTime::FromUnixMilliseconds(1'700'000'000'123),
            DateTime(2023, 11, 14, 22, 13, 20, 123));
  // The 999 ms are dropped, not rounded up to the next second.
  EXPECT_EQ(DateTime(2023, 11, 14, 22, 13, 20, 999).ToUnixSeconds(), 1'700'000'000);
  EXPECT_EQ(DateTime(2023, 11, 14, 22, 13, 20, 123).ToUnixMilliseconds(), 1'700'000'000'123);
  // Before 1970 the count rounds down, not toward zero.
  EXPECT_EQ(DateTime::UnixEpoch.AddTicks(-1).ToUnixSeconds(), -1);
  EXPECT_EQ(DateTime::UnixEpoch.AddTicks(-1).ToUnixMilliseconds(), -1);
  EXPECT_EQ(DateTime::FromUnixSeconds(DateTime::MinValue.ToUnixSeconds()), DateTime::MinValue);
  // Turning this many seconds into ticks would overflow 64 bits, so the refusal cannot rely on
  // looking at the product.
  EXPECT_THROW(DateTime::FromUnixSeconds(INT64_MAX), std::out_of_range);
  // MaxValue lies in the last second of year 9999, so one more is the first second out of range.
  EXPECT_THROW(DateTime::FromUnixSeconds(DateTime::MaxValue.ToUnixSeconds() + 1),
               std::out_of_range);
}

TEST(DateTimeTest, TicksTextIsTheDecimalTickCount) {
  EXPECT_EQ(DateTime(2021, 1, 1).ToTicksText(), "637450560000000000");
  EXPECT_EQ(DateTime(2021, 1, 1).ToTicksText().size(), 18u);
  // The text is not padded, so its length varies with the value.
  EXPECT_EQ(DateTime::MinValue.ToTicksText(), "0");
  // The 1,234 extra ticks are less than a millisecond, so this shows that the text keeps what the
  // components would lose.
  const DateTime precise = DateTime(2024, 2, 29, 13, 14, 15, 999).AddTicks(1234);
  EXPECT_EQ(DateTime::TryParseTicksText(precise.ToTicksText()), precise);
}

TEST(DateTimeTest, TicksTextParsingIsStrict) {
  struct Case {
    const char* text;
    // Empty means that the text must be refused.
    std::optional<int64_t> ticks;
  };
  // Only ASCII digits with an optional leading minus get through, and the value must then lie in
  // range. That is why "-0" is accepted as 0 and "-1" is not.
  const Case cases[] = {
      {"0", 0},
      {"637450560000000000", 637'450'560'000'000'000},
      {"0012", 12},
      {"-0", 0},
      {"3155378975999999999", DateTime::MaxTicks},
      {"3155378976000000000", std::nullopt},  // past 9999-12-31
      {"9223372036854775808", std::nullopt},  // past 64 bits
      {"-1", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+5", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"5\n", std::nullopt},
      {"1e5", std::nullopt},
      {"12a", std::nullopt},
      {"0x10", std::nullopt},
      {"1,000", std::nullopt},
      {"\xef\xbc\x95", std::nullopt},  // a full-width digit
  };
  for (const Case& c : cases) {
    const std::optional<DateTime> parsed = DateTime::TryParseTicksText(c.text);
    // Has to be an ASSERT: the comparison below reads *c.ticks, which is valid only if both sides
    // hold a value. The quotes make empty and blank texts visible in the message.
    ASSERT_EQ(parsed.has_value(), c.ticks.has_value()) << '"' << c.text << '"';
    if (parsed) {
      EXPECT_EQ(parsed->Ticks(), *c.ticks) << c.text;
    }
  }
  // Text that ends inside a larger buffer is read only to its end.
  const std::string digits = "1234";
  // The view covers "12" but the buffer goes on with "34", so a parser that looked for a
  // terminating null would read 1234.
  EXPECT_EQ(DateTime::TryParseTicksText(std::string_view(digits).substr(0, 2))->Ticks(), 12);
}

TEST(DateTimeTest, ToStringIsIsoWithEveryTick) {
  EXPECT_EQ(DateTime(2021, 1, 1).ToString(), "2021-01-01T00:00:00.0000000Z");
  // The year is padded to four digits and the fraction to seven, one per 100 ns: 1 ms and 5 ticks
  // give .0010005.
  EXPECT_EQ(DateTime(987, 6, 5, 4, 3, 2, 1).AddTicks(5).ToString(), "0987-06-05T04:03:02.0010005Z");
}

TEST(ClockTest, ManualClockMovesOnlyWhenTold) {
  ManualClock clock(DateTime(2021, 1, 1));
  EXPECT_EQ(clock.UtcNow(), DateTime(2021, 1, 1));
  clock.Advance(TimeSpan::FromMinutes(5));
  // A plain number is taken as seconds, and a negative one moves the clock back, as the step of
  // -3600 does across the year's start.
  clock.Advance(1.5);
  EXPECT_EQ(clock.UtcNow(), DateTime(2021, 1, 1, 0, 5, 1, 500));
  clock.Advance(-3600.0);
  EXPECT_EQ(clock.UtcNow(), DateTime(2020, 12, 31, 23, 5, 1, 500));
  clock.Set(DateTime(2030, 6, 1));
  EXPECT_EQ(clock.UtcNow(), DateTime(2030, 6, 1));
  // A headless minute of 60 frames a second.
  clock.Set(DateTime(2021, 1, 1));
  // A sixtieth of a second is 166,666.67 ticks, so every frame loses or gains a fraction of one.
  // Even a whole tick per frame would add up to only 0.36 ms over 3,600 frames, within the 1 ms
  // allowed.
  for (int frame = 0; frame < 3600; ++frame) clock.Advance(1.0 / 60.0);
  EXPECT_NEAR((clock.UtcNow() - DateTime(2021, 1, 1)).TotalSeconds(), 60.0, 1e-3);
}

TEST(ClockTest, SystemClockIsTheWallClockInUtc) {
  const SystemClock clock;
  // The bounds come from the clock the game reads, at full precision.
  const auto wall = [] {
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, TimeSpan::TicksPerSecond>>;
    return DateTime::UnixEpoch.AddTicks(
        std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch())
            .count());
  };
  // The order of these five reads matters: each later pair of readings lies inside the earlier
  // one, so now is bracketed from both sides.
  const std::time_t secondBefore = std::time(nullptr);
  const DateTime before = wall();
  const DateTime now = clock.UtcNow();
  const DateTime after = wall();
  const std::time_t secondAfter = std::time(nullptr);
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
  EXPECT_LE(now, clock.UtcNow());
  // The C library's Unix time is the same UTC count of seconds, but read from a coarse
  // clock that is only brought up to date once a tick: it never runs ahead of ours, and
  // it may still show the second before.
  EXPECT_GE(now.ToUnixSeconds(), secondBefore);
  EXPECT_LE(now.ToUnixSeconds(), secondAfter + 1);
}

}  // namespace
}  // namespace vanguard
