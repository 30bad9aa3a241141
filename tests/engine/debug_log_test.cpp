/*
 * Checks that a LogCapture takes over the sink while it lives and hands it back when destroyed, so
 * the outer vector gets "after" alone.
 */
#include "engine/debug_log.h"

#include <gtest/gtest.h>

namespace vanguard {
namespace {

TEST(DebugLogTest, CaptureCollectsLinesAndRestoresThePreviousSink) {
  std::vector<std::string> outer;
  Debug::SetSink([&](LogLevel, std::string_view text) { outer.emplace_back(text); });
  {
    LogCapture capture;
    Debug::LogWarning("Prefab in pool empty!");
    Debug::LogError("broken");
    ASSERT_EQ(capture.Lines().size(), 2u);
    EXPECT_EQ(capture.Lines()[0].level, LogLevel::Warning);
    EXPECT_TRUE(capture.Contains("pool empty"));
    EXPECT_FALSE(capture.Contains("absent"));
  }
  Debug::Log("after");
  // The sink refers to outer, so it is dropped before outer goes.
  Debug::SetSink({});
  ASSERT_EQ(outer.size(), 1u);
  EXPECT_EQ(outer[0], "after");
}

}  // namespace
}  // namespace vanguard
