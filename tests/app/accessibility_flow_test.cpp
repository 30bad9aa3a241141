// Reduced motion as the player sets it: through the settings popup of the game scene, with
// the battle's own hits asking for the shakes.
#include <gtest/gtest.h>

#include "battle/character_camera.h"
#include "battle/game_scene_fixture.h"
#include "engine/game_object.h"
#include "engine/platform.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/vector3.h"
#include "progress/accessibility_settings.h"
#include "progress/save_keys.h"
#include "screens/play/ui_main.h"
#include "support/test_device.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

class ReducedMotionFlowTest : public GameSceneTest {
 protected:
  // The settings popup shows the device's version.
  void SetUp() override {
    GameSceneTest::SetUp();
    Platform::SetDevice(&device_);
  }
  void TearDown() override {
    GameSceneTest::TearDown();
    Platform::SetDevice(nullptr);
  }

  void Tap(const char* path) {
    GameObject* object = UIMain::instance->gameObject().Find(path);
    ASSERT_NE(object, nullptr) << path;
    ASSERT_TRUE(EventSystem::Current().Click(*object->GetComponent<Button>())) << path;
  }

  // Frames of battle in which the camera was shaking, over `seconds`; the heroes hit the
  // monsters on their own all along. A hit shakes three times in ten, and two minutes at
  // the first stage are some thirty hits, so a stretch that shakes never is no accident.
  int ShakingFrames(float seconds) {
    const GameObject* object = GameObject::FindInScenes("BattleCamera");
    EXPECT_NE(object, nullptr);
    if (object == nullptr) return 0;
    const CharacterCamera* camera = object->GetComponent<CharacterCamera>();
    EXPECT_NE(camera, nullptr);
    int shaking = 0;
    for (int frame = 0; frame < static_cast<int>(seconds / kFrame); ++frame) {
      test().Step(1);
      shaking += camera->isTweenning;
    }
    return shaking;
  }

  TestDevice device_;
};

TEST_F(ReducedMotionFlowTest, TheSwitchInTheSettingsStopsTheCameraShakingFromTheNextHit) {
  StartGame();
  EXPECT_GT(ShakingFrames(120.0f), 0) << "the battle shakes the camera by default";

  Tap("ButtonSetting");
  Tap("UISettingPopup/Box/ReducedMotionButton");
  EventSystem::Current().PressBackKey();
  ASSERT_FALSE(UIMain::instance->gameObject().Find("UISettingPopup")->activeSelf());
  EXPECT_EQ(test().store().GetInt(SaveKeys::reducedMotion, 0), 1);
  // A shake under way when the switch went on ends within its own fifth of a second.
  Seconds(CharacterCamera::shakeDuration);
  EXPECT_EQ(ShakingFrames(120.0f), 0);

  Tap("ButtonSetting");
  Tap("UISettingPopup/Box/ReducedMotionButton");
  EventSystem::Current().PressBackKey();
  EXPECT_GT(ShakingFrames(120.0f), 0) << "switched off again, the shakes come back";
}

}  // namespace
}  // namespace vanguard
