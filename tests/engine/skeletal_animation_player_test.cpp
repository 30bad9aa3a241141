/*
 * Plays named animations on tracks and checks the time, the completion events and the state of the
 * track entries. The fixture defines three animations with their lengths and records the name of
 * each completed one; Run turns seconds into 50 ms world steps. Tests set an animation on a track,
 * run the clock and compare the record with the lengths. Entries are handed out as pointers owned
 * by the player, so what a pointer shows can change with the next SetAnimation.
 */
#include "engine/skeletal_animation_player.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/subscription.h"
#include "engine/time.h"
#include "engine/world.h"

namespace vanguard {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SkeletalAnimationPlayerTest : public ::testing::Test {
 protected:
  // The player is created in the initializer list, which works because world is declared before it
  // and so exists already.
  SkeletalAnimationPlayerTest()
      : player(GameObject::Create("Slime").AddComponent<SkeletalAnimationPlayer>()) {
    player.DefineAnimation("Idle", 1.0f);
    player.DefineAnimation("Walk", 0.6f);
    player.DefineAnimation("Attack", 0.5f);
    completions =
        player.Complete.Subscribe([this](const SkeletalAnimationPlayer::TrackEntry& entry) {
          completed.push_back(entry.animationName);
        });
  }

  // Frames of 50 ms of unscaled time.
  void Run(float seconds) {
    // Rounds to the nearest frame count, since a float quotient such as 0.45 / 0.05 may land just
    // under 9 and a plain cast would then lose a frame.
    for (long frames = std::lround(seconds / 0.05f); frames > 0; --frames) world.Step(0.05f);
  }

  World world;
  SkeletalAnimationPlayer& player;
  std::vector<std::string> completed;
  // Declared last and so destroyed first: the handler, which writes to completed, is unsubscribed
  // while the player and the list still exist.
  Subscription completions;
};

TEST_F(SkeletalAnimationPlayerTest, ASinglePlayEndsOnceAtItsEndTime) {
  auto* entry = player.SetAnimation(0, "Attack", false);
  ASSERT_NE(entry, nullptr);
  EXPECT_FLOAT_EQ(entry->AnimationEnd(), 0.5f);
  EXPECT_EQ(player.GetCurrent(0), entry);
  Run(0.45f);
  EXPECT_THAT(completed, IsEmpty());
  EXPECT_FALSE(entry->IsComplete());
  // 0.55 s in all, one frame past the end at 0.5 s, so the check doesn't depend on float sums
  // hitting the end exactly.
  Run(0.1f);
  EXPECT_THAT(completed, ElementsAre("Attack"));
  EXPECT_TRUE(entry->IsComplete());
  Run(1.0f);
  EXPECT_THAT(completed, ElementsAre("Attack"));  // it holds its last pose, silently
}

TEST_F(SkeletalAnimationPlayerTest, TimeScalesOfGamePlayerAndEntryMultiply) {
  Time::SetTimeScale(2.0f);
  player.SetTimeScale(0.5f);
  auto* entry = player.SetAnimation(0, "Walk", true);
  entry->timeScale = 2.0f;  // 2 × 0.5 × 2: the walk plays twice as fast as real time
  Run(1.0f);
  EXPECT_NEAR(entry->trackTime, 2.0, 1e-3);
  // A looping walk completes at each loop (0.6, 1.2, 1.8 s) and never ends.
  EXPECT_THAT(completed, ElementsAre("Walk", "Walk", "Walk"));
  EXPECT_FALSE(entry->IsComplete());
}

TEST_F(SkeletalAnimationPlayerTest, ACompletionHandlerMaySetTheNextAnimation) {
  // The returned handle has to be kept in a variable; dropping it would end the subscription at
  // once.
  auto next = player.Complete.Subscribe([this](const SkeletalAnimationPlayer::TrackEntry& entry) {
    if (entry.animationName == "Attack") player.SetAnimation(0, "Idle", true);
  });
  player.SetAnimation(0, "Attack", false);
  Run(0.55f);
  ASSERT_NE(player.GetCurrent(0), nullptr);
  EXPECT_EQ(player.GetCurrent(0)->animationName, "Idle");
  // Idle begins in the frame that finishes Attack, so at most about a frame of time can be on its
  // track by now, not the 0.55 s that went before.
  EXPECT_LT(player.GetCurrent(0)->trackTime, 0.1);
  EXPECT_THAT(completed, ElementsAre("Attack"));
}

TEST_F(SkeletalAnimationPlayerTest, ClearingTracksAndBadRequests) {
  auto* entry = player.SetAnimation(0, "Idle", true);
  Run(0.3f);
  player.ClearTracks();
  EXPECT_EQ(player.GetCurrent(0), nullptr);
  // Two seconds are twice the length of Idle, so a track that still ran would have reported a
  // completion.
  Run(2.0f);
  EXPECT_THAT(completed, IsEmpty());

  // The track's entry is reused: the old pointer now shows the new animation.
  EXPECT_EQ(player.SetAnimation(0, "Attack", false), entry);
  EXPECT_EQ(entry->trackTime, 0.0);

  LogCapture log;
  // An undefined name and a negative track each return null and log one line; the Attack already
  // on track 0 is left as it was.
  EXPECT_EQ(player.SetAnimation(0, "Dance", true), nullptr);
  EXPECT_EQ(player.SetAnimation(-1, "Idle", true), nullptr);
  EXPECT_EQ(log.Lines().size(), 2u);
  EXPECT_EQ(player.GetCurrent(0)->animationName, "Attack");
  EXPECT_EQ(player.GetCurrent(3), nullptr);
  EXPECT_EQ(player.AnimationDuration("Dance"), std::nullopt);
  EXPECT_EQ(player.AnimationDuration("Walk"), 0.6f);
}

TEST_F(SkeletalAnimationPlayerTest, ACopyKnowsTheAnimationsButPlaysNothingYet) {
  player.SetTimeScale(1.5f);
  player.SetAnimation(0, "Idle", true);
  GameObject& copy = GameObject::Instantiate(player.gameObject());
  auto* copied = copy.GetComponent<SkeletalAnimationPlayer>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->GetCurrent(0), nullptr);
  EXPECT_FLOAT_EQ(copied->timeScale(), 1.5f);
  EXPECT_EQ(copied->AnimationDuration("Attack"), 0.5f);
  // Handlers belong to the original: if they were copied, a completion of the copy would also land
  // in the fixture's list.
  EXPECT_EQ(copied->Complete.SubscriberCount(), 0u);
}

}  // namespace
}  // namespace vanguard
