#include "app/game_startup.h"

#include <memory>
#include <string>

#include "engine/scene_manager.h"
#include "engine/world.h"
#include "online/ad_master.h"
#include "online/analytics_master.h"
#include "screens/play/game_scene.h"

namespace vanguard {

void GameStartup::Begin(World& world, const HouseAdvertNetwork::Settings& adverts) {
  AnalyticsMaster::Instance().Initialize();
  ADMaster& controller = ADMaster::Instance();
  controller.SetNetwork(std::make_unique<HouseAdvertNetwork>(controller.gameObject(), adverts));
  controller.InitializeMediation("", std::string(ADMaster::buildInterstitialAdUnit),
                                 std::string(ADMaster::buildRewardedVideoAdUnit));
  GameScene::Register(world.sceneManager());
  world.sceneManager().LoadScene(GameScene::sceneName);
}

}  // namespace vanguard
