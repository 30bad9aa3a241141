/*
 * Checks how the battle camera places itself: the pure FollowTarget calculation, the jump when a
 * hero is set, the gradual follow on each frame, and the shake that suspends following. The hero
 * is only a position here, moved by hand with PlaceHero. Shake requests go through a static event,
 * so they reach the camera only while it is subscribed, that is, while its object is active.
 */
#include "battle/character_camera.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "battle/character.h"
#include "engine/game_object.h"
#include "engine/time.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

class CharacterCameraTest : public ::testing::Test {
 protected:
  CharacterCameraTest() {
    cameraObject.transform().SetPosition({0.0f, 0.0f, -10.0f});
    // Kept inactive: the camera only reads where the hero stands, so the hero's own
    // state machine stays out of these tests.
    heroObject.SetActive(false);
  }

  void PlaceHero(Vector3 position) { heroObject.transform().SetPosition(position); }
  Vector3 CameraPosition() const { return cameraObject.transform().position(); }

  TestWorld test;
  GameObject& cameraObject = GameObject::Create("Main Camera");
  CharacterCamera& camera = cameraObject.AddComponent<CharacterCamera>();
  GameObject& heroObject = GameObject::Create("Hero");
  Character& hero = heroObject.AddComponent<Character>();
};

TEST_F(CharacterCameraTest, TheFollowTargetIsAheadOfAndAboveTheHeroWithinTheField) {
  struct Case {
    Vector3 hero;
    Vector3 target;
  };
  // The target is the hero plus (3, 2), with x held to -12..10 and y to 1.5..4. A hero at (20, 1)
  // would give (23, 3) and is cut to (10, 3); one at y -2 would give 0 and is raised to 1.5. Depth
  // comes from the second argument, not from the hero.
  for (const Case& c : {
           Case{{0.0f, 0.0f, 5.0f}, {3.0f, 2.0f, -10.0f}},
           Case{{20.0f, 1.0f, 0.0f}, {10.0f, 3.0f, -10.0f}},
           Case{{-30.0f, 1.0f, 0.0f}, {-12.0f, 3.0f, -10.0f}},
           Case{{0.0f, 5.0f, 0.0f}, {3.0f, 4.0f, -10.0f}},
           Case{{0.0f, -2.0f, 0.0f}, {3.0f, 1.5f, -10.0f}},
       }) {
    EXPECT_EQ(CharacterCamera::FollowTarget(c.hero, -10.0f), c.target)
        << c.hero.x << ", " << c.hero.y;
  }
}

TEST_F(CharacterCameraTest, SettingTheHeroJumpsToItsClampedXAndKeepsHeightAndDepth) {
  cameraObject.transform().SetPosition({0.0f, 2.5f, -10.0f});
  struct Case {
    float heroX;
    float cameraX;
  };
  // The jump uses the hero's own x without the lead of 3, so 4 stays 4 and not 7; only the limits
  // -12 and 10 apply.
  for (const Case& c : {Case{4.0f, 4.0f}, Case{20.0f, 10.0f}, Case{-30.0f, -12.0f}}) {
    PlaceHero({c.heroX, 7.0f, 1.0f});
    camera.SetCharacter(&hero);
    EXPECT_EQ(camera.character, &hero);
    EXPECT_EQ(CameraPosition(), (Vector3{c.cameraX, 2.5f, -10.0f})) << c.heroX;
  }
}

TEST_F(CharacterCameraTest, LateInTheFrameTheCameraClosesDeltaTimesSpeedOfTheGap) {
  PlaceHero({0.0f, 0.0f, 0.0f});
  camera.SetCharacter(&hero);
  camera.speed = 2.0f;
  // The step covers 0.1 s x speed 2 = 0.2 of the gap.
  test.Step(1, 0.1f);
  // A fifth of the way to (3, 2), depth untouched.
  EXPECT_NEAR(CameraPosition().x, 0.6f, 1e-5f);
  EXPECT_NEAR(CameraPosition().y, 0.4f, 1e-5f);
  EXPECT_EQ(CameraPosition().z, -10.0f);

  // Moving on while the hero stands still, it settles on the target.
  test.Step(100, 0.1f);
  // Each frame leaves 0.8 of the gap, so after a hundred frames practically nothing remains.
  EXPECT_NEAR(CameraPosition().x, 3.0f, 1e-3f);
  EXPECT_NEAR(CameraPosition().y, 2.0f, 1e-3f);
}

TEST_F(CharacterCameraTest, WithoutAHeroTheCameraStaysPut) {
  test.Step(10, 0.1f);
  EXPECT_EQ(CameraPosition(), (Vector3{0.0f, 0.0f, -10.0f}));
  // Null is a valid argument and must not move the camera.
  camera.SetCharacter(nullptr);
  EXPECT_EQ(CameraPosition(), (Vector3{0.0f, 0.0f, -10.0f}));
}

TEST_F(CharacterCameraTest, AHitShakesTheCameraBrieflyAndFollowingWaitsForIt) {
  PlaceHero({0.0f, 0.0f, 0.0f});
  camera.SetCharacter(&hero);
  CharacterCamera::RequestShake();
  EXPECT_TRUE(camera.isTweenning);

  test.Step(1, 0.05f);
  EXPECT_TRUE(camera.isTweenning);
  EXPECT_NE(CameraPosition(), (Vector3{0.0f, 0.0f, -10.0f}));  // shaking, not following
  // The camera rests at x = y = 0, so this magnitude is the shake's displacement, and the
  // tolerance is its limit.
  EXPECT_NEAR(CameraPosition().xy().magnitude(), 0.0f, CharacterCamera::shakeStrength + 1e-4f);

  test.Step(2, 0.05f);
  EXPECT_TRUE(camera.isTweenning);
  // The shake ends at 0.2 s back where it began, and the same frame's follow step starts
  // from there: a twentieth of the way to (3, 2).
  test.Step(1, 0.05f);
  EXPECT_FALSE(camera.isTweenning);
  // The follow covers 0.05 s at the default speed: 3 x 0.05 = 0.15 and 2 x 0.05 = 0.1.
  EXPECT_NEAR(CameraPosition().x, 0.15f, 1e-4f);
  EXPECT_NEAR(CameraPosition().y, 0.1f, 1e-4f);
  EXPECT_EQ(CameraPosition().z, -10.0f);
}

TEST_F(CharacterCameraTest, OnlyAShownCameraListensForHits) {
  cameraObject.SetActive(false);
  CharacterCamera::RequestShake();
  EXPECT_FALSE(camera.isTweenning);
  // Hiding the camera has to drop its subscription, not merely ignore the event; showing it again
  // subscribes anew.
  EXPECT_EQ(CharacterCamera::ShakeCameraEvent.SubscriberCount(), 0u);

  cameraObject.SetActive(true);
  CharacterCamera::RequestShake();
  EXPECT_TRUE(camera.isTweenning);
}

}  // namespace
}  // namespace vanguard
