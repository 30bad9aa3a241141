#pragma once

#include "battle/character_state.h"

namespace vanguard {

// Nothing to fight: the hero strolls forward (+x) at half its class speed until a target
// is ready.
class CharacterWalkState final : public CharacterState {
 public:
  float moveSpeed = 1.0f;

  void Enter() override;
  void Execute() override;
};

}  // namespace vanguard
