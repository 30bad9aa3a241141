/*
 * Checks the camera's conversion between world and viewport points, the sizes it refuses, and
 * which camera counts as the main one. Viewport x and y run from 0 to 1 across the view, and z is
 * the distance in front of the camera. Camera::Main() rests on shared state: the current World,
 * the main marks, and which cameras are enabled on active objects.
 */
#include "engine/camera.h"

#include <gtest/gtest.h>

#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/world.h"

namespace vanguard {
namespace {

void ExpectNear(Vector3 actual, Vector3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
  EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

class CameraTest : public ::testing::Test {
 protected:
  Camera& MakeCamera(const char* name, bool isMain) {
    auto& camera = GameObject::Create(name).AddComponent<Camera>();
    camera.SetIsMain(isMain);
    return camera;
  }

  World world;
};

TEST_F(CameraTest, WorldAndViewportPointsConvertBothWays) {
  // A view 10 high and 5 wide around (3, 2), ten units in front of the stage.
  Camera& camera = MakeCamera("Battle Camera", true);
  // The size is half the view's height, so the view is 10 high, and the aspect of 0.5 makes it 5
  // wide. It covers x from 0.5 to 5.5 and y from -3 to 7.
  camera.SetOrthographicSize(5.0f);
  camera.SetAspect(0.5f);
  camera.transform().SetLocalPosition({3.0f, 2.0f, -10.0f});

  struct Case {
    Vector3 world;
    Vector3 viewport;
  };
  // The last row works out as (4 - 0.5) / 5 = 0.7 and (4.5 + 3) / 10 = 0.75. Points outside the
  // view are not clamped, and depth changes only z.
  const Case cases[] = {
      {{3.0f, 2.0f, 0.0f}, {0.5f, 0.5f, 10.0f}},   // the centre
      {{0.5f, -3.0f, 0.0f}, {0.0f, 0.0f, 10.0f}},  // lower left corner
      {{5.5f, 7.0f, 0.0f}, {1.0f, 1.0f, 10.0f}},   // upper right corner
      {{8.0f, 2.0f, -5.0f}, {1.5f, 0.5f, 5.0f}},   // off to the right, nearer
      {{4.0f, 4.5f, 0.0f}, {0.7f, 0.75f, 10.0f}},
  };
  for (const Case& c : cases) {
    ExpectNear(camera.WorldToViewportPoint(c.world), c.viewport);
    ExpectNear(camera.ViewportToWorldPoint(c.viewport), c.world);
  }

  // The view follows the camera's object, parents included.
  GameObject& rig = GameObject::Create("Rig");
  rig.transform().SetLocalPosition({1.0f, 0.0f, 0.0f});
  // With false the camera keeps its local position, so the rig's offset moves it from x = 3 to x =
  // 4.
  camera.gameObject().SetParent(&rig, false);
  ExpectNear(camera.position(), {4.0f, 2.0f, -10.0f});
  ExpectNear(camera.WorldToViewportPoint({4.0f, 2.0f, 0.0f}), {0.5f, 0.5f, 10.0f});
}

TEST_F(CameraTest, BadSizesAreRefused) {
  Camera& camera = MakeCamera("Camera", false);
  LogCapture log;
  camera.SetOrthographicSize(0.0f);
  camera.SetAspect(-1.0f);
  // The defaults survive, and each refused call logs one line.
  EXPECT_EQ(camera.orthographicSize(), 5.0f);
  EXPECT_NEAR(camera.aspect(), 750.0f / 1334.0f, 1e-6f);
  EXPECT_EQ(log.Lines().size(), 2u);
}

TEST_F(CameraTest, MainIsTheEnabledCameraMarkedMain) {
  EXPECT_EQ(Camera::Main(), nullptr);
  Camera& ui = MakeCamera("UI Camera", false);
  Camera& battle = MakeCamera("Battle Camera", true);
  EXPECT_EQ(Camera::Main(), &battle);

  battle.SetEnabled(false);
  EXPECT_EQ(Camera::Main(), nullptr);
  ui.SetIsMain(true);
  EXPECT_EQ(Camera::Main(), &ui);
  battle.SetEnabled(true);
  EXPECT_EQ(Camera::Main(), &ui);  // the first one enabled wins

  ui.gameObject().SetActive(false);
  // Battle was enabled and marked all along, so it takes over as soon as the first camera's object
  // goes inactive.
  EXPECT_EQ(Camera::Main(), &battle);
  GameObject::Destroy(&battle.gameObject());
  world.Step(0.01f);
  EXPECT_EQ(Camera::Main(), nullptr);
}

TEST_F(CameraTest, ACameraOfAnotherWorldIsNotMain) {
  MakeCamera("Old Camera", true);
  {
    // Has to be declared before the world to catch the message from its constructor.
    LogCapture log;  // a second world says that it takes over
    World other;
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera& camera = MakeCamera("New Camera", true);
    EXPECT_EQ(Camera::Main(), &camera);
  }
}

}  // namespace
}  // namespace vanguard
