/*
 * Drives a BackgroundScrolling layer through a test world and checks the offset it builds up in
 * currentX and what reaches the renderer's texture offset. The scrolling tests set the fields
 * directly, let Step run the component for frames of a chosen length, then read the result back.
 * Reaching a whole width in either direction drops the offset to exactly zero, so any overshoot is
 * lost.
 */
#include "battle/background_scrolling.h"

#include <gtest/gtest.h>

#include "engine/game_object.h"
#include "engine/sprite_renderer.h"
#include "engine/time.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

class BackgroundScrollingTest : public ::testing::Test {
 protected:
  BackgroundScrollingTest() {
    // One frame of a whole second, so the sums below are single float additions.
    Time::SetMaximumDeltaTime(1.0f);
  }

  // Declaration order matters: the world comes before the objects created in it, and the renderer
  // before the scrolling component that looks it up.
  TestWorld test;
  GameObject& layer = GameObject::Create("Far hills");
  SpriteRenderer& renderer = layer.AddComponent<SpriteRenderer>();
  BackgroundScrolling& scrolling = layer.AddComponent<BackgroundScrolling>();
};

TEST_F(BackgroundScrollingTest, TheLayerFindsItsOwnRenderer) {
  EXPECT_EQ(scrolling.renderer, &renderer);
}

TEST_F(BackgroundScrollingTest, TheSteadyRateWrapsAWholeWidthToZeroEitherWay) {
  struct Case {
    float start;
    float normalSpeed;
    float seconds;
    float expected;
  };
  for (const Case& c : {
           Case{0.95f, 0.05f, 1.0f, 0.0f},  // reaching 1 wraps, never shows 1.0
           Case{0.5f, 0.05f, 1.0f, 0.55f},
           Case{-0.9f, -0.1f, 1.0f, 0.0f},  // reaching -1 wraps as well
           Case{-0.5f, -0.1f, 1.0f, -0.6f},
       }) {
    scrolling.currentX = c.start;
    scrolling.normalSpeed = c.normalSpeed;
    test.Step(1, c.seconds);
    EXPECT_FLOAT_EQ(scrolling.currentX, c.expected) << c.start << " at " << c.normalSpeed;
    EXPECT_FLOAT_EQ(renderer.textureOffset().x, c.expected);
    EXPECT_EQ(renderer.textureOffset().y, 0.0f);
  }
}

TEST_F(BackgroundScrollingTest, AStillLayerLeavesItsOffsetAlone) {
  scrolling.currentX = 0.4f;
  // Deliberately different from currentX, so a frame that wrote the offset out without moving
  // would show 0.4 here.
  renderer.SetTextureOffset({0.25f, 0.0f});
  test.Step(3, 1.0f);
  EXPECT_EQ(scrolling.currentX, 0.4f);
  EXPECT_EQ(renderer.textureOffset().x, 0.25f);
}

TEST_F(BackgroundScrollingTest, SwitchedOnItScrollsAtItsOwnSpeedUntilSwitchedOff) {
  scrolling.normalSpeed = 0.01f;
  scrolling.speed = 0.3f;
  scrolling.StartScrolling();
  // Three frames of 0.3 give 0.9; had normalSpeed been added as well, the sum would be 0.93. The
  // fourth reaches 1.2 and wraps to 0, not 0.2.
  test.Step(3, 1.0f);
  EXPECT_NEAR(scrolling.currentX, 0.9f, 1e-5f);
  test.Step(1, 1.0f);
  EXPECT_EQ(scrolling.currentX, 0.0f);

  scrolling.StopScrolling();
  test.Step(1, 1.0f);
  EXPECT_FLOAT_EQ(scrolling.currentX, 0.01f);
}

TEST_F(BackgroundScrollingTest, RepeatedFramesKeepTheOffsetWithinOneWidth) {
  scrolling.normalSpeed = 0.37f;
  for (int i = 0; i < 1000; ++i) {
    // Each frame adds 0.037, so the offset wraps on about every 28th frame, some 35 times in the
    // loop.
    test.Step(1, 0.1f);
    ASSERT_LT(scrolling.currentX, 1.0f);
    ASSERT_GE(scrolling.currentX, 0.0f);
  }
}

}  // namespace
}  // namespace vanguard
