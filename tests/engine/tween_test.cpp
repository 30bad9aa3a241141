/*
 * Steps a World frame by frame and checks the values that tweens leave on transforms, alphas and
 * colours. A test makes a tween, calls Run to pass a fixed delta per frame, then compares the
 * property with a hand-computed point on the curve. A tween made between steps counts from the
 * next step, so five steps of 0.1 put it at 0.5 s. Later tests cover lifetime: handles that
 * outlive their tween, destroyed targets, and shakes fed from a replaceable random source.
 */
#include "engine/tween.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "engine/game_object.h"
#include "engine/rect_transform.h"
#include "engine/scripted_random.h"
#include "engine/seeded_random.h"
#include "engine/time.h"
#include "engine/tween_runner.h"
#include "engine/world.h"

namespace vanguard {
namespace {

// Stands for a widget that exposes its alpha.
class Fading final : public Component {
 public:
  float alpha = 1.0f;
  // Passing the component as target ties the tween to it. Both lambdas hold a raw this, so the
  // tween has to end with the component; TweensDieWithTheirTarget checks that.
  Tween FadeTo(float to, float duration) {
    return Tween::Fade(
        *this, [this] { return alpha; }, [this](float a) { alpha = a; }, to, duration);
  }
};

class TweenTest : public ::testing::Test {
 protected:
  void Run(int frames, float delta = 0.1f) {
    for (int i = 0; i < frames; ++i) world.Step(delta);
  }

  // Declared ahead of object so that it is constructed first; Create takes no world as an
  // argument.
  World world;
  GameObject& object = GameObject::Create("Target");
};

TEST_F(TweenTest, ValuesFollowTheEasingOverScaledTime) {
  struct Case {
    Ease ease;
    float atHalf;
  };
  // Expected x halfway along a 10-unit move: InCubic gives 0.5 cubed = 0.125, so 1.25. The Unset
  // row skips SetEase and so pins the default curve, 1 - 0.5 * 0.5 = 0.75 of the way.
  const Case cases[] = {{Ease::Linear, 5.0f},
                        {Ease::Unset, 7.5f},
                        {Ease::InCubic, 1.25f},
                        {Ease::OutCirc, 8.660254f}};
  for (const Case& c : cases) {
    // The previous case left the object at x = 10, where the next move would have no distance to
    // cover.
    object.transform().SetLocalPosition({0, 0, 0});
    Tween tween = Tween::LocalMove(object, {10, 0, 0}, 1.0f);
    if (c.ease != Ease::Unset) tween.SetEase(c.ease);
    Run(5);
    EXPECT_NEAR(object.transform().localPosition().x, c.atHalf, 1e-4) << static_cast<int>(c.ease);
    Run(5);
    EXPECT_NEAR(object.transform().localPosition().x, 10.0f, 1e-6);
    EXPECT_FALSE(tween.IsActive());
  }
}

TEST_F(TweenTest, WorldMoveAndScaleDriveTheTransform) {
  GameObject& parent = GameObject::Create("Parent");
  parent.transform().SetLocalPosition({100, 0, 0});
  object.SetParent(&parent, false);
  // The target is a world position: with the parent at x = 100, half of the 0.4 s leads from 100
  // to 102. Height has no parent offset, so local y is 4.
  Tween::Move(object, {104, 8, 0}, 0.4f).SetEase(Ease::Linear);
  Tween::Scale(object, 3.0f, 0.4f).SetEase(Ease::Linear);
  Run(2);
  EXPECT_NEAR(object.transform().position().x, 102.0f, 1e-4);
  EXPECT_NEAR(object.transform().localPosition().y, 4.0f, 1e-4);
  EXPECT_NEAR(object.transform().localScale().z, 2.0f, 1e-4);
}

TEST_F(TweenTest, CountingStartsTheFrameAfterTheTweenIsMade) {
  class Starter final : public Component {
   protected:
    void Update() override {
      if (Time::frameCount() == 1)
        Tween::LocalMove(gameObject(), {1, 0, 0}, 0.2f).SetEase(Ease::Linear);
    }
  };
  object.AddComponent<Starter>();
  Run(1);
  // The frame whose Update made the tween adds nothing. The next one counts 0.1 of 0.2 s and gives
  // 0.5.
  EXPECT_EQ(object.transform().localPosition().x, 0.0f);
  Run(1);
  EXPECT_NEAR(object.transform().localPosition().x, 0.5f, 1e-5);
}

TEST_F(TweenTest, DelayRelativeSnappingAndCompletion) {
  RectTransform& rect = object.AddComponent<RectTransform>();
  rect.SetAnchoredPosition({10, 20});
  int completions = 0;
  // SetRelative turns 80 into an offset from the starting y of 20, so the end is 100. Snapping
  // rounds to whole units: 20 + 26.4 shows as 46. The delay comes on top of the 1 s duration.
  Tween::AnchorMoveY(rect, 80.0f, 1.0f)
      .SetEase(Ease::Linear)
      .SetDelay(0.3f)
      .SetRelative()
      .SetSnapping()
      .OnComplete([&] { ++completions; });
  Run(3);
  EXPECT_EQ(rect.anchoredPosition(), Vector2(10, 20));  // still waiting out the delay
  Run(6, 0.055f);                                       // 0.33 s into the rise: 26.4
  EXPECT_EQ(rect.anchoredPosition(), Vector2(10, 46));
  Run(10);
  EXPECT_EQ(rect.anchoredPosition(), Vector2(10, 100));
  EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, KillStopsWithOrWithoutCompleting) {
  Fading& faded = object.AddComponent<Fading>();
  int completions = 0;
  Tween fade = faded.FadeTo(0.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
  Run(5);
  // A plain Kill leaves the value where it stands and drops the completion; Kill(true) further
  // down jumps to the end value and runs the completion without waiting for a step.
  fade.Kill();
  Run(10);
  EXPECT_NEAR(faded.alpha, 0.5f, 1e-5);
  EXPECT_EQ(completions, 0);

  Tween again = faded.FadeTo(1.0f, 1.0f).OnComplete([&] { ++completions; });
  again.Kill(true);
  EXPECT_EQ(faded.alpha, 1.0f);
  EXPECT_EQ(completions, 1);
  again.Kill(true);  // gone already: nothing more
  again.SetEase(Ease::Linear);
  EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, AFinishedTweensHandleNeverReachesTheTweenThatReusesIt) {
  // Finished tweens are handed out again; an old handle must not steer the new one.
  auto shared = std::make_shared<int>(0);
  Tween first = Tween::LocalMove(object, {1, 0, 0}, 0.2f).OnComplete([shared] { ++*shared; });
  Run(3);
  EXPECT_EQ(*shared, 1);
  EXPECT_EQ(shared.use_count(), 1);  // what the completion held went with it
  int completions = 0;
  Tween second = Tween::LocalMove(object, {5, 0, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([&] {
    ++completions;
  });
  // Had the old handle reached the new tween, Kill would have put x at 5 and the delay would have
  // held it at 1. The 3 below, halfway from 1 to 5, rules out both.
  first.Kill(true);
  first.SetDelay(10.0f);
  EXPECT_FALSE(first.IsActive());
  EXPECT_TRUE(second.IsActive());
  Run(5);
  EXPECT_NEAR(object.transform().localPosition().x, 3.0f, 1e-4);
  Run(5);
  EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, KillTweensOfReachesOnlyThatObject) {
  GameObject& other = GameObject::Create("Other");
  Fading& faded = object.AddComponent<Fading>();
  int completions = 0;
  Tween::LocalMove(object, {1, 0, 0}, 1.0f).OnComplete([&] { ++completions; });
  faded.FadeTo(0.0f, 1.0f).OnComplete([&] { ++completions; });
  Tween::LocalMove(other, {1, 0, 0}, 1.0f).SetEase(Ease::Linear);

  // Counts the move aimed at the object itself and the fade aimed at a component on it. Passing
  // true finishes them on the spot, so the end values are there before another step runs.
  EXPECT_EQ(Tween::KillTweensOf(object, true), 2);
  EXPECT_EQ(completions, 2);
  EXPECT_EQ(object.transform().localPosition().x, 1.0f);
  EXPECT_EQ(faded.alpha, 0.0f);
  Run(5);
  EXPECT_NEAR(other.transform().localPosition().x, 0.5f, 1e-5);
  EXPECT_EQ(Tween::KillTweensOf(object), 0);
}

TEST_F(TweenTest, TweensDieWithTheirTarget) {
  Fading& faded = object.AddComponent<Fading>();
  GameObject& child = GameObject::Create("Child", &object);
  int completions = 0;
  Tween::LocalMove(child, {1, 0, 0}, 0.5f).OnComplete([&] { ++completions; });
  faded.FadeTo(0.0f, 0.5f).OnComplete([&] { ++completions; });
  Run(2);
  // Takes the child along, so the child's move ends as well as the fade. Unlike Kill(true), this
  // runs no completion.
  GameObject::Destroy(&object);
  Run(10);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(world.tweens().ActiveCount(), 0u);

  // A component that goes alone takes its own tweens along.
  GameObject& holder = GameObject::Create("Holder");
  Fading& lone = holder.AddComponent<Fading>();
  lone.FadeTo(0.0f, 0.5f);
  Tween move = Tween::LocalMove(holder, {1, 0, 0}, 0.5f);
  GameObject::Destroy(&lone);
  Run(1);
  // The move survives because its target is holder, not the destroyed component.
  EXPECT_EQ(world.tweens().ActiveCount(), 1u);
  EXPECT_TRUE(move.IsActive());
}

TEST_F(TweenTest, UnscaledTweensIgnoreThePause) {
  Time::SetTimeScale(0.0f);
  GameObject& other = GameObject::Create("Other");
  Tween::LocalMove(object, {1, 0, 0}, 1.0f).SetEase(Ease::Linear);
  // At time scale 0 the scaled tween stands still, while this one still gets 0.1 s from each step
  // and is half done after five.
  Tween::LocalMove(other, {1, 0, 0}, 1.0f).SetEase(Ease::Linear).SetUnscaled();
  Run(5);
  EXPECT_EQ(object.transform().localPosition().x, 0.0f);
  EXPECT_NEAR(other.transform().localPosition().x, 0.5f, 1e-5);
}

TEST_F(TweenTest, ColourTweenBlendsEveryChannel) {
  class Tinted final : public Component {
   public:
    Color color = Color::white();
  };
  Tinted& tinted = object.AddComponent<Tinted>();
  Tween::ColorTo(
      tinted, [&] { return tinted.color; }, [&](Color c) { tinted.color = c; }, Color(1, 0, 0, 0),
      1.0f)
      .SetEase(Ease::Linear);
  Run(5);
  EXPECT_NEAR(tinted.color.g, 0.5f, 1e-5);
  EXPECT_NEAR(tinted.color.a, 0.5f, 1e-5);
  // Red is 1 at both ends of the blend, so it can be compared exactly.
  EXPECT_EQ(tinted.color.r, 1.0f);
}

TEST_F(TweenTest, CameraShakeSwingsOutAndComesBack) {
  // 0.2 s, strength 0.3, vibrato 10, randomness 90: one swing out and back.
  world.tweens().SetRandomSource(std::make_unique<ScriptedRandom>(ScriptedRandom{90.0f}));
  object.transform().SetLocalPosition({2, 3, -10});
  bool done = false;
  // The scripted 90 sends the swing straight up, so x stays at 2. It climbs 0.3 in the first 0.1
  // s, passing 3.15 on the way, and returns in the second.
  Tween::ShakePosition(object, 0.2f, 0.3f, 10, 90.0f, true).OnComplete([&] { done = true; });
  Run(1, 0.05f);
  EXPECT_NEAR(object.transform().localPosition().y, 3.15f, 1e-4);
  Run(1, 0.05f);
  EXPECT_NEAR(object.transform().localPosition().y, 3.3f, 1e-4);
  EXPECT_NEAR(object.transform().localPosition().x, 2.0f, 1e-4);
  Run(2, 0.05f);
  EXPECT_TRUE(done);
  EXPECT_EQ(object.transform().localPosition(), Vector3(2, 3, -10));
}

TEST_F(TweenTest, LongShakeStaysWithinItsStrengthAndFades) {
  // A fixed seed repeats the same shake on each run, so the bounds below can't fail by chance.
  world.tweens().SetRandomSource(std::make_unique<SeededRandom>(7));
  std::vector<float> distances;
  Tween::ShakePosition(object, 1.0f, 0.5f, 10, 90.0f, true);
  for (int i = 0; i < 20; ++i) {
    world.Step(0.05f);
    distances.push_back(object.transform().localPosition().magnitude());
  }
  for (float d : distances) EXPECT_LE(d, 0.5f + 1e-5);
  EXPECT_GT(*std::max_element(distances.begin(), distances.begin() + 5), 0.3f);
  // Samples 15 to 18, taken from 0.8 to 0.95 s. The last sample is left out because it is the
  // return to rest, checked on its own below.
  EXPECT_LT(*std::max_element(distances.begin() + 15, distances.end() - 1), 0.2f);
  EXPECT_EQ(distances.back(), 0.0f);
}

}  // namespace
}  // namespace vanguard
