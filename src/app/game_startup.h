#pragma once

#include "online/house_advert_network.h"

namespace vanguard {

class World;

// How the game starts: the advert controller on our house network with the given settings,
// both scenes registered, then either the "Title" scene (the window: the player presses
// start, names themself on the first launch and logs in) or what the title would have done
// for a returning player, offline, straight into the "Game" scene (headless runs and
// screenshots).
class GameStartup final {
 public:
  GameStartup() = delete;

  static void Begin(World& world, const HouseAdvertNetwork::Settings& adverts,
                    bool throughTitle = false);
};

}  // namespace vanguard
