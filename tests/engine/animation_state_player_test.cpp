#include "engine/animation_state_player.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/time.h"
#include "engine/world.h"

namespace vanguard {
namespace {

class AnimationStatePlayerTest : public ::testing::Test {
 protected:
  AnimationStatePlayerTest()
      : player(GameObject::Create("Hero").AddComponent<AnimationStatePlayer>()) {
    player.AddState("Idle", 1.0f, true);
    player.AddState("Attack", 0.8f, false);
    player.AddState("Dead", 0.0f, false);
  }

  // Frames of 50 ms of unscaled time.
  void Run(float seconds) {
    for (long frames = std::lround(seconds / 0.05f); frames > 0; --frames) world.Step(0.05f);
  }

  World world;
  AnimationStatePlayer& player;
};

TEST_F(AnimationStatePlayerTest, StartsInItsFirstStateAndKnowsItsTable) {
  EXPECT_EQ(player.CurrentStateName(), "Idle");
  EXPECT_FLOAT_EQ(player.CurrentStateLength(), 1.0f);
  EXPECT_TRUE(player.IsPlaying("Idle"));
  ASSERT_NE(player.FindState("Attack"), nullptr);
  EXPECT_FLOAT_EQ(player.FindState("Attack")->length, 0.8f);
  EXPECT_EQ(player.FindState("Skill"), nullptr);

  player.AddState("Attack", 0.6f, false);  // a second definition changes the first
  EXPECT_EQ(player.states().size(), 3u);
  EXPECT_FLOAT_EQ(player.FindState("Attack")->length, 0.6f);
}

TEST_F(AnimationStatePlayerTest, NormalizedTimeFollowsGameTimeAndSpeed) {
  Time::SetTimeScale(2.0f);
  player.SetSpeed(0.5f);
  player.Play("Attack");
  Run(0.2f);  // 0.2 s real × 2 time scale × 0.5 speed = 0.2 s of a 0.8 s state
  EXPECT_NEAR(player.normalizedTime(), 0.25, 1e-4);
  EXPECT_TRUE(player.IsPlaying("Attack"));
  EXPECT_FALSE(player.IsPlaying("Idle"));

  Run(1.0f);  // a state that does not loop stops at its end
  EXPECT_DOUBLE_EQ(player.normalizedTime(), 1.0);
  EXPECT_FALSE(player.IsPlaying("Attack"));
  EXPECT_EQ(player.CurrentStateName(), "Attack");

  Time::SetTimeScale(0.0f);  // a paused game holds every pose
  player.Play("Idle");
  Run(0.5f);
  EXPECT_DOUBLE_EQ(player.normalizedTime(), 0.0);
}

TEST_F(AnimationStatePlayerTest, StretchingAStateToADurationFinishesItThen) {
  // The hero's attack is stretched to its cycle: speed = length ÷ wanted duration.
  player.Play("Attack");
  player.SetSpeed(player.CurrentStateLength() / 0.4f);
  Run(0.3f);
  EXPECT_TRUE(player.IsPlaying("Attack"));
  Run(0.15f);
  EXPECT_FALSE(player.IsPlaying("Attack"));
}

TEST_F(AnimationStatePlayerTest, LoopingStatesRunOnAndPlayRestarts) {
  player.Play("Idle");
  Run(2.5f);
  EXPECT_NEAR(player.normalizedTime(), 2.5, 1e-3);  // the whole part counts the loops
  EXPECT_TRUE(player.IsPlaying("Idle"));

  player.Play("Idle");  // playing the same state again starts it over
  EXPECT_DOUBLE_EQ(player.normalizedTime(), 0.0);
  player.Play("Attack", 0.5f);
  EXPECT_NEAR(player.normalizedTime(), 0.5, 1e-6);

  player.Play("Dead");  // no length: done at once
  EXPECT_DOUBLE_EQ(player.normalizedTime(), 1.0);
  EXPECT_FALSE(player.IsPlaying("Dead"));
}

TEST_F(AnimationStatePlayerTest, BadRequestsAreRefusedAndTheStateGoesOn) {
  player.Play("Attack");
  Run(0.2f);
  LogCapture log;
  player.Play("Skill");
  player.SetSpeed(-1.0f);
  EXPECT_EQ(player.CurrentStateName(), "Attack");
  EXPECT_FLOAT_EQ(player.speed(), 1.0f);
  EXPECT_NEAR(player.normalizedTime(), 0.25, 1e-4);
  EXPECT_TRUE(log.Contains("Skill"));
  EXPECT_EQ(log.Lines().size(), 2u);
}

TEST_F(AnimationStatePlayerTest, ACopyHasTheTableAndStartsFresh) {
  player.SetSpeed(2.0f);
  player.Play("Attack");
  Run(0.2f);
  GameObject& copy = GameObject::Instantiate(player.gameObject());
  auto* copied = copy.GetComponent<AnimationStatePlayer>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->CurrentStateName(), "Idle");
  EXPECT_DOUBLE_EQ(copied->normalizedTime(), 0.0);
  EXPECT_FLOAT_EQ(copied->speed(), 2.0f);
  EXPECT_EQ(copied->states().size(), 3u);
}

// A pooled monster that died comes back from the pool standing, not at the end of Dead.
TEST_F(AnimationStatePlayerTest, AModelTakenOffTheFieldComesBackInItsFirstState) {
  player.Play("Dead");
  Run(0.1f);
  ASSERT_EQ(player.CurrentStateName(), "Dead");
  player.gameObject().SetActive(false);
  player.gameObject().SetActive(true);
  EXPECT_EQ(player.CurrentStateName(), "Idle");
  EXPECT_DOUBLE_EQ(player.normalizedTime(), 0.0);
  // Playing a state right after it comes back is what it then shows.
  player.Play("Attack");
  Run(0.1f);
  EXPECT_EQ(player.CurrentStateName(), "Attack");
}

}  // namespace
}  // namespace vanguard
