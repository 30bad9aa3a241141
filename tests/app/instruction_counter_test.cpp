#include "app/instruction_counter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace vanguard {
namespace {

// More work, more instructions; a system without the counter says so instead of reading 0.
TEST(InstructionCounterTest, CountsTheWorkDoneBetweenTwoReads) {
  const InstructionCounter counter;
  if (!counter.available()) {
    EXPECT_EQ(counter.Read(), std::nullopt);
    GTEST_SKIP() << "this system counts no instructions for the process";
  }
  const std::optional<uint64_t> before = counter.Read();
  volatile uint64_t sum = 0;
  for (uint64_t i = 0; i < 1'000'000; ++i) sum = sum + i;
  const std::optional<uint64_t> after = counter.Read();
  ASSERT_TRUE(before && after);
  EXPECT_GT(*after - *before, 1'000'000u);
}

}  // namespace
}  // namespace vanguard
