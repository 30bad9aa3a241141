#include "app/frame_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace vanguard {
namespace {

// A clock that moves only when told to, or when the pacer sleeps.
class FramePacerTest : public ::testing::Test {
 protected:
  double now = 100.0;
  std::vector<double> sleeps;
  FramePacer pacer{[this] { return now; },
                   [this](double seconds) {
                     sleeps.push_back(seconds);
                     now += seconds;
                   }};
};

TEST_F(FramePacerTest, AFrameIsMeasuredFromTheStartOfTheOneBefore) {
  now += 0.5;
  EXPECT_FLOAT_EQ(pacer.BeginFrame(), 0.5f) << "from the pacer's making to the first frame";
  now += 0.004;
  pacer.EndFrame(60);
  ASSERT_EQ(sleeps.size(), 1u);
  EXPECT_NEAR(sleeps[0], 1.0 / 60.0 - 0.004, 1e-9);
  // The sleep belongs to the frame: the next one measures a whole 60th.
  EXPECT_NEAR(pacer.BeginFrame(), 1.0f / 60.0f, 1e-6f);
}

TEST_F(FramePacerTest, TheRateDecidesTheSleepAndALongFrameSleepsNothing) {
  struct Case {
    int rate;
    double work;
    double sleep;  // 0: none
  };
  const Case cases[] = {{60, 0.005, 1.0 / 60.0 - 0.005},
                        {20, 0.005, 1.0 / 20.0 - 0.005},  // the lower panel's rate
                        {0, 0.005, 1.0 / 60.0 - 0.005},   // none asked for: the default
                        {-1, 0.005, 1.0 / 60.0 - 0.005},
                        {60, 0.02, 0.0},
                        {60, 0.017, 0.0}};
  for (const Case& c : cases) {
    sleeps.clear();
    pacer.BeginFrame();
    now += c.work;
    pacer.EndFrame(c.rate);
    if (c.sleep == 0.0) {
      EXPECT_TRUE(sleeps.empty()) << "rate " << c.rate << ", work " << c.work;
    } else {
      ASSERT_EQ(sleeps.size(), 1u) << "rate " << c.rate;
      EXPECT_NEAR(sleeps[0], c.sleep, 1e-9) << "rate " << c.rate;
    }
  }
}

TEST_F(FramePacerTest, TimeAwayIsNotAFrameOfPlay) {
  pacer.BeginFrame();
  now += 3600.0;  // minimized for an hour
  pacer.Restart();
  now += 0.01;
  EXPECT_NEAR(pacer.BeginFrame(), 0.01f, 1e-6f);
}

}  // namespace
}  // namespace vanguard
