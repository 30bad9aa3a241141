#include "app/game_startup.h"

#include <memory>
#include <string>

#include "app/game_scene.h"
#include "engine/scene_manager.h"
#include "engine/world.h"
#include "online/ad_master.h"
#include "online/analytics_master.h"
#include "online/server_master.h"
#include "screens/shop/title_scene.h"
#include "screens/shop/ui_logo.h"

namespace vanguard {

void GameStartup::Begin(World& world, const HouseAdvertNetwork::Settings& adverts,
                        bool throughTitle) {
  ADMaster& controller = ADMaster::Instance();
  controller.SetNetwork(std::make_unique<HouseAdvertNetwork>(controller.gameObject(), adverts));
  GameScene::Register(world.sceneManager());
  // The title over the battle's field: from the first frame the window shows where the
  // game is going, and the battle appears on the same field, not out of a black screen.
  world.sceneManager().RegisterScene(std::string(TitleScene::sceneName), [](Scene& scene) {
    GameScene::BuildBattleView();
    TitleScene::Build(scene);
  });
  if (throughTitle) {
    world.sceneManager().LoadScene(TitleScene::sceneName);
    return;
  }
  // Offline: a headless run keeps a simulated clock, which a backend's real clock would
  // pull back to the wall; its answers would also land on whichever frame they arrive, and
  // the same seed must play the same run.
  AnalyticsMaster::Instance().Initialize();
  ServerMaster::Instance().nickname = UILogo::SavedNickname();
  controller.InitializeMediation("", std::string(ADMaster::buildInterstitialAdUnit),
                                 std::string(ADMaster::buildRewardedVideoAdUnit));
  world.sceneManager().LoadScene(GameScene::sceneName);
}

}  // namespace vanguard
