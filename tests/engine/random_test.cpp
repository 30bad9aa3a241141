/*
 * Checks the random sources: the seeded one by drawing many values and judging their bounds and
 * spread, the scripted one by queueing answers and reading them back. The last test goes through
 * the static Random facade, whose installed source is state that outlives a single test. It
 * therefore keeps the source it replaced and installs it again at the end.
 */
#include "engine/random.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/scripted_random.h"
#include "engine/seeded_random.h"

namespace vanguard {
namespace {

std::vector<int32_t> Draws(uint32_t seed) {
  SeededRandom random(seed);
  std::vector<int32_t> draws;
  for (int i = 0; i < 32; ++i) draws.push_back(random.Range(0, 1'000'000));
  return draws;
}

TEST(SeededRandomTest, SameSeedReplaysTheSameDraws) {
  EXPECT_EQ(Draws(42), Draws(42));
  EXPECT_NE(Draws(42), Draws(43));
}

TEST(SeededRandomTest, IntegerRangeExcludesTheUpperBoundAndCoversTheRestEvenly) {
  SeededRandom random(7);
  std::array<int, 6> counts{};
  constexpr int kDraws = 60'000;
  for (int i = 0; i < kDraws; ++i) {
    const int32_t value = random.Range(1, 7);
    ASSERT_GE(value, 1);
    ASSERT_LT(value, 7);
    ++counts[value - 1];
  }
  for (int count : counts) {
    // 60,000 draws over 6 values give 10,000 expected for each, with 1,000 allowed either way; the
    // fixed seed repeats the same draws on every run.
    EXPECT_NEAR(count, kDraws / 6, kDraws / 60);
  }
}

TEST(SeededRandomTest, DegenerateReversedAndExtremeIntegerRanges) {
  SeededRandom random(1);
  EXPECT_EQ(random.Range(5, 5), 5);
  EXPECT_EQ(random.Range(5, 6), 5);
  bool sawTop = false;
  for (int i = 0; i < 200; ++i) {
    const int32_t reversed = random.Range(10, 5);  // (5, 10]
    ASSERT_GT(reversed, 5);
    ASSERT_LE(reversed, 10);
    sawTop = sawTop || reversed == 10;
    // This range is 2^32 - 1 wide, which does not fit in int32_t, so a width taken in signed
    // 32-bit arithmetic would overflow.
    const int32_t wide =
        random.Range(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    ASSERT_LT(wide, std::numeric_limits<int32_t>::max());
  }
  EXPECT_TRUE(sawTop);
}

TEST(SeededRandomTest, FloatRangeStaysInsideBothInclusiveBounds) {
  SeededRandom random(3);
  float low = 1.0f, high = -1.0f;
  for (int i = 0; i < 20'000; ++i) {
    const float value = random.Range(-0.8f, 0.8f);
    ASSERT_GE(value, -0.8f);
    ASSERT_LE(value, 0.8f);
    low = std::min(low, value);
    high = std::max(high, value);
    const float reversed = random.Range(2.0f, 1.0f);
    ASSERT_GE(reversed, 1.0f);
    ASSERT_LE(reversed, 2.0f);
  }
  // The outer 0.01 at either end is 1/160 of the 1.6 wide range, so an even spread puts about 125
  // of the 20,000 draws there.
  EXPECT_LT(low, -0.79f);
  EXPECT_GT(high, 0.79f);
  EXPECT_EQ(random.Range(3.0f, 3.0f), 3.0f);
}

TEST(ScriptedRandomTest, AnswersQueuedValuesInOrder) {
  ScriptedRandom random{3, 0.25f};
  random.Queue(99);
  EXPECT_EQ(random.Range(1, 10), 3);
  EXPECT_EQ(random.Range(0.0f, 1.0f), 0.25f);
  EXPECT_EQ(random.Range(1, 100), 99);
  EXPECT_EQ(random.Remaining(), 0u);
}

TEST(ScriptedRandomTest, FailsLoudlyWhenTheScriptDoesNotFitTheDraw) {
  ScriptedRandom exhausted;
  EXPECT_THROW(exhausted.Range(0, 2), std::logic_error);

  ScriptedRandom wrongKind{0.5f};
  EXPECT_THROW(wrongKind.Range(0, 2), std::logic_error);

  ScriptedRandom outside{100, 1.5f};
  EXPECT_THROW(outside.Range(1, 100), std::logic_error);
  // A fresh script makes the float check independent of whether the failed draw above used up the
  // 100.
  outside = ScriptedRandom{1.5f};
  EXPECT_THROW(outside.Range(0.0f, 1.0f), std::logic_error);
}

TEST(RandomTest, FacadeDrawsFromTheInstalledSourceAndHandsBackThePrevious) {
  auto scripted = std::make_unique<ScriptedRandom>(ScriptedRandom{4, 0.5f});
  // The move below empties scripted, so this plain pointer is the way to reach the script; it owns
  // nothing and relies on the facade, then on back, to keep the object alive.
  ScriptedRandom* script = scripted.get();
  std::unique_ptr<RandomSource> original = Random::SetSource(std::move(scripted));
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(Random::Range(0, 10), 4);
  EXPECT_EQ(Random::Range(0.0f, 1.0f), 0.5f);
  EXPECT_EQ(script->Remaining(), 0u);

  std::unique_ptr<RandomSource> back = Random::SetSource(std::move(original));
  EXPECT_EQ(back.get(), script);
  const int32_t value = Random::Range(0, 10);
  EXPECT_GE(value, 0);
  EXPECT_LT(value, 10);

  // An empty source puts a clock-seeded one in place rather than leaving none.
  original = Random::SetSource(nullptr);
  EXPECT_EQ(Random::Range(5, 5), 5);
  Random::SetSource(std::move(original));
}

}  // namespace
}  // namespace vanguard
