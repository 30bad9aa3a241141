/*
 * Samples the pose that FigureMotion::Of gives for a named state at a point of its play, and
 * checks the shape of the motion rather than exact values. One-shot states must leave rest and
 * return, Dead must end turned over and faded, and loops must repeat without a seam. The last test
 * drives a real AnimationStatePlayer through world steps and reads the pose from the player, so
 * its length and speed count too.
 */
#include "app/figure_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/animation_state_player.h"
#include "engine/game_object.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

// Adds up how far a pose is from rest, where forward, up and rotation are 0 and both scales and
// alpha are 1. Rotation is divided by 90, so a quarter turn weighs as much as a move of 1: forward
// 0.2 with a lean of 9 degrees gives 0.3.
float Distance(const FigurePose& p) {
  return std::abs(p.forward) + std::abs(p.up) + std::abs(p.rotation) / 90.0f +
         std::abs(p.scaleX - 1.0f) + std::abs(p.scaleY - 1.0f) + std::abs(p.alpha - 1.0f);
}

TEST(FigureMotion, OneShotStatesLeaveRestAndComeBackWithinTheirLength) {
  struct Case {
    const char* state;
    float minPeak;  // how far from rest the motion gets at its height
  };
  for (const Case& c : {Case{"Attack", 0.2f}, Case{"Skill", 0.2f}}) {
    float peak = 0.0f;
    // Stays -1 if no sample leaves rest, so the check that the peak comes after 0.2 fails as well.
    double peakAt = -1.0;
    for (int i = 0; i <= 100; ++i) {
      const double t = i / 100.0;
      const float d = Distance(FigureMotion::Of(c.state, t, false));
      if (d > peak) {
        peak = d;
        peakAt = t;
      }
    }
    EXPECT_GT(peak, c.minPeak) << c.state;
    EXPECT_GT(peakAt, 0.2) << c.state;
    EXPECT_LT(peakAt, 0.8) << c.state;
    EXPECT_LT(Distance(FigureMotion::Of(c.state, 0.0, false)), 0.01f) << c.state;
    EXPECT_LT(Distance(FigureMotion::Of(c.state, 1.0, false)), 0.01f) << c.state;
  }
  // The lunge goes forward, and is at its farthest where the heroes' blow lands.
  EXPECT_GT(FigureMotion::Of("Attack", 0.5, false).forward, 0.2f);
  EXPECT_LT(FigureMotion::Of("Attack", 0.2, false).forward, 0.0f) << "winds up first";
}

TEST(FigureMotion, DeadFallsOverAndEndsFaded) {
  const FigurePose start = FigureMotion::Of("Dead", 0.0, false);
  EXPECT_FLOAT_EQ(start.alpha, 1.0f);
  EXPECT_NEAR(start.rotation, 0.0f, 0.01f);
  const FigurePose end = FigureMotion::Of("Dead", 1.0, false);
  EXPECT_NEAR(std::abs(end.rotation), 90.0f, 0.01f);
  EXPECT_LT(end.rotation, 0.0f) << "backward, away from the foe";
  EXPECT_FLOAT_EQ(end.alpha, 0.0f);
  // Starting from full opacity also bounds the first sample: alpha may hold or fall from one
  // sample to the next, never rise.
  float previous = 1.0f;
  for (int i = 0; i <= 20; ++i) {
    const float alpha = FigureMotion::Of("Dead", i / 20.0, false).alpha;
    EXPECT_LE(alpha, previous);
    previous = alpha;
  }
}

TEST(FigureMotion, LoopsStayNearRestAndJoinUpAtEveryCycle) {
  struct Case {
    const char* state;
    float maxUp;
    float minLean;
    float maxLean;
  };
  for (const Case& c : {Case{"Idle", 0.02f, 0.0f, 0.5f}, Case{"Walk", 0.06f, 1.0f, 6.0f},
                        Case{"Run", 0.1f, 4.0f, 12.0f}}) {
    // Stops at 0.975, since 1.0 is already the start of the next cycle.
    for (int i = 0; i < 40; ++i) {
      const double t = i / 40.0;
      const FigurePose p = FigureMotion::Of(c.state, t, true);
      EXPECT_NEAR(p.forward, 0.0f, 0.001f) << c.state;
      EXPECT_GE(p.up, -0.001f) << c.state;
      EXPECT_LE(p.up, c.maxUp) << c.state;
      EXPECT_GE(p.rotation, c.minLean) << c.state;
      EXPECT_LE(p.rotation, c.maxLean) << c.state;
      EXPECT_NEAR(p.scaleY, 1.0f, 0.06f) << c.state;
      EXPECT_FLOAT_EQ(p.alpha, 1.0f) << c.state;
      // The third loop looks exactly like the first.
      const FigurePose later = FigureMotion::Of(c.state, t + 2.0, true);
      EXPECT_NEAR(later.up, p.up, 1e-4f) << c.state;
      EXPECT_NEAR(later.scaleY, p.scaleY, 1e-4f) << c.state;
    }
  }
  EXPECT_LT(Distance(FigureMotion::Of("Knockback", 0.5, false)), 1e-6f) << "unknown: at rest";
  // A NaN time must still give a finite pose: a NaN distance would fail this comparison.
  EXPECT_LT(Distance(FigureMotion::Of("Idle", std::nan(""), true)), 0.05f);
}

// The motion follows the player: an attack stretched to 0.8 s, or played at double speed,
// is at its lunge half-way and at rest when its time is up.
TEST(FigureMotion, FollowsThePlayersLengthAndSpeed) {
  TestWorld test;
  GameObject& figure = GameObject::Create("Figure");
  auto& player = figure.AddComponent<AnimationStatePlayer>();
  player.AddState("Idle", 1.0f, true);
  player.AddState("Attack", 0.8f, false);
  struct Case {
    float speed;
    int halfFrames;  // frames of 1/64 s to half the play
  };
  // Half of 0.8 s is 25.6 frames of 1/64 s, rounded up to 26; at double speed it is 12.8, rounded
  // up to 13.
  for (const Case& c : {Case{1.0f, 26}, Case{2.0f, 13}}) {
    player.SetSpeed(c.speed);
    player.Play("Attack");
    test.Step(c.halfFrames - 1, 1.0f / 64.0f);
    const FigurePose half = FigureMotion::Of(player);
    EXPECT_GT(half.forward, 0.2f) << c.speed;
    // Together with the steps before, this makes twice halfFrames: 52 frames are 0.8125 s, just
    // past the 0.8 s length.
    test.Step(c.halfFrames + 1, 1.0f / 64.0f);
    EXPECT_LT(Distance(FigureMotion::Of(player)), 0.01f) << c.speed;
    test.Step(30, 1.0f / 64.0f);
    EXPECT_LT(Distance(FigureMotion::Of(player)), 0.01f) << "stays at rest: " << c.speed;
  }
}

}  // namespace
}  // namespace vanguard
