#pragma once

#include "engine/component.h"

namespace vanguard {

// Starts the battle when the game scene starts: keeps the screen awake, starts the stage
// the player last played and reports the best stage to the ranking.
class GameMaster final : public Component {
 protected:
  void Start() override;
};

}  // namespace vanguard
