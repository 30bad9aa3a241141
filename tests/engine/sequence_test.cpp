/*
 * Drives sequences of tweens through world steps of fixed length and compares positions, alpha and
 * callback logs with the expected timeline. The fixture owns one world and a banner with a rect
 * and a fadeable component for the sequences to animate. A test builds a sequence, lets Run
 * advance it and checks values at chosen times; some cut it short by a kill, by destroying a
 * target or by misusing a tween handle.
 */
#include "engine/sequence.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/rect_transform.h"
#include "engine/tween_runner.h"
#include "engine/world.h"

namespace vanguard {
namespace {

using ::testing::ElementsAre;

// Gives Tween::Fade a value to read and write. The two lambdas capture this, so they are valid
// just as long as the component lives.
class Faded final : public Component {
 public:
  float alpha = 1.0f;
  Tween FadeTo(float to, float duration) {
    return Tween::Fade(
        *this, [this] { return alpha; }, [this](float a) { alpha = a; }, to, duration);
  }
};

class SequenceTest : public ::testing::Test {
 protected:
  void Run(int frames, float delta = 0.05f) {
    for (int i = 0; i < frames; ++i) world.Step(delta);
  }

  // Stays the first member: members are built in declaration order, and the banner below is
  // created in this world.
  World world;
  GameObject& banner = GameObject::Create("Banner");
  RectTransform& rect = banner.AddComponent<RectTransform>();
  Faded& faded = banner.AddComponent<Faded>();
};

TEST_F(SequenceTest, StepsRunOneAfterAnotherFromWhereTheLastEnded) {
  // The normal toast: pop in, drift up, fade out, hide.
  banner.transform().SetLocalScale({0, 0, 0});
  rect.SetAnchoredPosition({0, 300});
  Sequence::Create(&banner)
      .Append(Tween::Scale(banner, 1.0f, 0.2f).SetEase(Ease::OutFlash))
      .Append(Tween::AnchorMove(rect, {0, 400}, 1.0f))
      .Append(faded.FadeTo(0.0f, 0.2f))
      .AppendCallback([this] { banner.SetActive(false); });

  Run(2);  // 0.1 s: the flash is already full size at half time
  EXPECT_NEAR(banner.transform().localScale().x, 1.0f, 1e-5);
  EXPECT_EQ(rect.anchoredPosition(), Vector2(0, 300));
  // 14 frames put the move, which began at 0.2 s, at half time. Out-quad gives 1 - 0.5 × 0.5 =
  // 0.75, so y is 300 + 0.75 × 100 = 375.
  Run(12);  // 0.7 s: half way up, out-quad by default
  EXPECT_NEAR(rect.anchoredPosition().y, 375.0f, 1e-3);
  EXPECT_EQ(faded.alpha, 1.0f);
  // The fade spans 1.2 to 1.4 s; out-quad at half time has covered 0.75 of the way from 1 to 0,
  // which leaves 0.25.
  Run(12);  // 1.3 s: half way through the fade
  EXPECT_NEAR(rect.anchoredPosition().y, 400.0f, 1e-5);
  EXPECT_NEAR(faded.alpha, 0.25f, 1e-4);
  EXPECT_TRUE(banner.activeSelf());
  Run(2);
  EXPECT_FALSE(banner.activeSelf());
  EXPECT_EQ(world.tweens().ActiveCount(), 0u);
}

TEST_F(SequenceTest, JoinIntervalAndCallbacksKeepTheTimeline) {
  std::vector<std::string> log;
  GameObject& other = GameObject::Create("Other");
  // The joined move starts together with the 0.2 s move and ends at 0.1 s. The interval counts
  // from the end of the longer one, so its callback is due at 0.4 s.
  Sequence::Create()
      .AppendCallback([&] { log.push_back("start"); })
      .Append(Tween::LocalMove(banner, {1, 0, 0}, 0.2f).OnComplete([&] { log.push_back("moved"); }))
      .Join(Tween::LocalMove(other, {0, 1, 0}, 0.1f).OnComplete([&] { log.push_back("joined"); }))
      .AppendInterval(0.2f)
      .AppendCallback([&] { log.push_back("after interval"); })
      .OnComplete([&] { log.push_back("sequence done"); });
  Run(3);  // 0.15 s
  EXPECT_THAT(log, ElementsAre("start", "joined"));
  Run(4);  // 0.35 s
  EXPECT_THAT(log, ElementsAre("start", "joined", "moved"));
  Run(2);  // 0.45 s
  EXPECT_THAT(log, ElementsAre("start", "joined", "moved", "after interval", "sequence done"));
}

TEST_F(SequenceTest, KillWithCompletionRunsEveryStepLeftInOrder) {
  // The colour toast: in, drift, out, then hide and report.
  std::vector<std::string> log;
  rect.SetAnchoredPosition({3000, 50});
  Sequence::Create(&banner)
      .Append(Tween::AnchorMoveX(rect, 1.0f, 0.5f).SetEase(Ease::OutCirc))
      .Append(Tween::AnchorMoveX(rect, -1.0f, 0.5f))
      .Append(Tween::AnchorMoveX(rect, -3000.0f, 0.5f).OnComplete([&] { log.push_back("out"); }))
      .AppendCallback([&] { log.push_back("hidden"); })
      .OnComplete([&] { log.push_back("task done"); });
  Run(3);
  // At 0.15 s the first step is still running. The result counts the sequence as one, not its
  // three tweens.
  EXPECT_EQ(Tween::KillTweensOf(banner, true), 1);
  // The steps move x alone, so y keeps the 50 it was given.
  EXPECT_EQ(rect.anchoredPosition(), Vector2(-3000, 50));
  EXPECT_THAT(log, ElementsAre("out", "hidden", "task done"));
  Run(20);
  EXPECT_EQ(log.size(), 3u);
}

TEST_F(SequenceTest, KillWithoutCompletionDropsTheRest) {
  // The blind: the newest transition wins and the old one's callbacks never run.
  std::vector<std::string> log;
  auto transition = [&](const std::string& name) {
    Tween::KillTweensOf(banner);
    Sequence::Create(&banner)
        .Append(faded.FadeTo(1.0f, 0.2f))
        .AppendCallback([&log, name] { log.push_back(name + " in"); })
        .Append(faded.FadeTo(0.0f, 0.5f))
        .AppendCallback([&log, name] { log.push_back(name + " out"); });
  };
  faded.alpha = 0.0f;
  transition("first");
  // 0.1 s is half of the first fade in, so its callback is still waiting when the second call
  // kills the sequence.
  Run(2);
  transition("second");
  Run(20);
  EXPECT_THAT(log, ElementsAre("second in", "second out"));
  EXPECT_EQ(faded.alpha, 0.0f);
}

TEST_F(SequenceTest, SequenceDiesWhenAnyStepTargetIsDestroyed) {
  GameObject& other = GameObject::Create("Other");
  bool completed = false;
  Sequence sequence = Sequence::Create()
                          .Append(Tween::LocalMove(banner, {1, 0, 0}, 0.2f))
                          .Append(Tween::LocalMove(other, {1, 0, 0}, 0.2f))
                          .OnComplete([&] { completed = true; });
  Run(2);
  // At 0.1 s the move of banner is still running. The destroyed object belongs to the step after
  // it, and its loss is enough to end the whole sequence.
  GameObject::Destroy(&other);
  Run(20);
  EXPECT_FALSE(completed);
  EXPECT_FALSE(sequence.IsActive());
}

TEST_F(SequenceTest, OnlyAFreeRunningTweenCanBeAdded) {
  Tween move = Tween::LocalMove(banner, {1, 0, 0}, 0.2f);
  Sequence first = Sequence::Create().Append(move);
  LogCapture log;
  Sequence::Create().Append(move);  // already in the first one
  EXPECT_TRUE(log.Contains("Only a running tween"));
  first.Append(first);
  EXPECT_TRUE(log.Contains("can't contain itself"));
  move.Kill(true);  // steered by its sequence: the handle cannot end it
  // No frame has run, so x is still at its start; a kill that took effect would have put it at 1.
  EXPECT_EQ(banner.transform().localPosition().x, 0.0f);
  first.Kill(true);
  // Completing the sequence carries the move to its end, which also shows that the refused Append
  // left the sequence usable.
  EXPECT_EQ(banner.transform().localPosition().x, 1.0f);
}

}  // namespace
}  // namespace vanguard
