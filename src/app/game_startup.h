#pragma once

#include "online/house_advert_network.h"

namespace vanguard {

class World;

// What the title screen starts before the game scene, and the scene itself: analytics, the
// advert controller on our house network with the given settings, then the "Game" scene.
// The headless run and the window start the game the same way through here.
class GameStartup final {
 public:
  GameStartup() = delete;

  static void Begin(World& world, const HouseAdvertNetwork::Settings& adverts);
};

}  // namespace vanguard
