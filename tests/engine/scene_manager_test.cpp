/*
 * Checks when a scene load takes effect, what it destroys and what it spares. The fixture
 * registers two scenes whose build functions run once a queued load is carried out, so a test
 * calls LoadScene, steps the world and then looks at the active and the persistent scene. Two
 * counters, one for title builds and one for destroyed title screens, are fed by the Title build
 * function and by a component it attaches.
 */
#include "engine/scene_manager.h"

#include <gtest/gtest.h>

#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/world.h"

namespace vanguard {
namespace {

// Holds a reference to the caller's counter, so that integer must outlive the component and with
// it the world.
class DestroyCounter final : public Component {
 public:
  explicit DestroyCounter(int& count) : count_(count) {}

 protected:
  void OnDestroy() override { ++count_; }

 private:
  int& count_;
};

class SceneManagerTest : public ::testing::Test {
 protected:
  SceneManagerTest() {
    scenes.RegisterScene("Title", [this](Scene&) {
      ++titleBuilds;
      GameObject::Create("TitleScreen").AddComponent<DestroyCounter>(destroyed);
    });
    scenes.RegisterScene("Game", [](Scene& scene) {
      EXPECT_EQ(scene.name(), "Game");
      GameObject::Create("StageMaster");
    });
  }

  int titleBuilds = 0;
  int destroyed = 0;  // before the world: its teardown still counts
  World world;
  SceneManager& scenes = world.sceneManager();
};

TEST_F(SceneManagerTest, LoadTakesEffectAtTheEndOfTheFrame) {
  EXPECT_TRUE(scenes.LoadScene("Title"));
  EXPECT_EQ(titleBuilds, 0);
  world.Step(0.01f);
  EXPECT_EQ(titleBuilds, 1);
  EXPECT_EQ(scenes.activeScene().name(), "Title");
  EXPECT_NE(GameObject::FindInScenes("TitleScreen"), nullptr);
}

TEST_F(SceneManagerTest, LoadingDestroysTheSceneButKeepsPersistentObjects) {
  scenes.LoadScene("Title");
  world.Step(0.01f);
  GameObject& userData = GameObject::Create("UserData");
  GameObject::DontDestroyOnLoad(userData);
  // Loose starts under TitleScreen, which the next load destroys; had it stayed a child it would
  // have gone as well.
  GameObject& child = GameObject::Create("Loose", GameObject::FindInScenes("TitleScreen"));
  GameObject::DontDestroyOnLoad(child);  // a child is made a root first
  EXPECT_TRUE(userData.persistent());

  scenes.LoadScene("Game");
  world.Step(0.01f);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(GameObject::FindInScenes("TitleScreen"), nullptr);
  EXPECT_EQ(GameObject::FindInScenes("UserData"), &userData);
  EXPECT_EQ(GameObject::FindInScenes("Loose"), &child);
  EXPECT_NE(GameObject::FindInScenes("StageMaster"), nullptr);
  // StageMaster is the one root here; UserData and Loose are the two in the persistent scene.
  EXPECT_EQ(scenes.activeScene().rootCount(), 1u);
  EXPECT_EQ(scenes.persistentScene().rootCount(), 2u);
}

TEST_F(SceneManagerTest, ReloadingTheSameSceneBuildsItAfresh) {
  scenes.LoadScene("Title");
  world.Step(0.01f);
  scenes.LoadScene("Title");
  world.Step(0.01f);
  EXPECT_EQ(titleBuilds, 2);
  // The first TitleScreen is gone and the second still lives, so two builds give one destruction.
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(scenes.activeScene().rootCount(), 1u);
}

TEST_F(SceneManagerTest, UnknownSceneIsAnErrorThatChangesNothing) {
  scenes.LoadScene("Title");
  world.Step(0.01f);
  LogCapture log;
  EXPECT_FALSE(scenes.LoadScene("Battle"));
  EXPECT_TRUE(log.Contains("Scene 'Battle' couldn't be loaded"));
  EXPECT_FALSE(scenes.isLoadPending());
  world.Step(0.01f);
  EXPECT_EQ(scenes.activeScene().name(), "Title");
  EXPECT_EQ(destroyed, 0);
}

}  // namespace
}  // namespace vanguard
