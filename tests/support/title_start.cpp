/*
 * Drives a TestWorld through the title scene's start-up and hands back its UILogo component,
 * throwing std::logic_error if the canvas or the component is not found.
 */
#include "support/title_start.h"

#include <stdexcept>

#include "engine/game_object.h"
#include "engine/scene_manager.h"
#include "screens/shop/title_scene.h"
#include "screens/shop/ui_logo.h"
#include "support/test_world.h"

namespace vanguard {

UILogo& StartTitleScene(TestWorld& test, int& gameBuilds) {
  SceneManager& scenes = test.world().sceneManager();
  TitleScene::Register(scenes);
  // The builder holds gameBuilds by reference, so the caller's counter must outlive any later
  // build of this scene.
  scenes.RegisterScene("Game", [&gameBuilds](Scene&) { ++gameBuilds; });
  scenes.LoadScene(TitleScene::sceneName);
  test.Step(2);
  GameObject* canvas = GameObject::FindInScenes("TitleCanvas");
  if (canvas == nullptr) throw std::logic_error("the title scene has no TitleCanvas");
  UILogo* logo = canvas->GetComponentInChildren<UILogo>();
  if (logo == nullptr) throw std::logic_error("the title canvas has no title screen");
  return *logo;
}

}  // namespace vanguard
