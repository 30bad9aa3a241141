#include "screens/shop/title_scene.h"

#include <string>

#include "engine/scene_manager.h"
#include "engine/ui/canvas.h"
#include "presentation/sound_master.h"
#include "screens/common/screen_layout.h"
#include "screens/shop/ui_logo.h"

namespace vanguard {

void TitleScene::Register(SceneManager& scenes) {
  scenes.RegisterScene(std::string(sceneName), [](Scene& scene) { Build(scene); });
}

void TitleScene::Build(Scene& /*scene*/) {
  // The buttons and the alert play their sounds from the first tap.
  SoundMaster::Instance();
  Canvas& canvas = ScreenLayout::CreateCanvas("TitleCanvas", sortingOrder);
  UILogo::Create(canvas.gameObject());
}

}  // namespace vanguard
