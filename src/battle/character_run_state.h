#pragma once

#include "battle/character_state.h"

namespace vanguard {

// Running to the target at the class speed raised by the MoveSpeed bonus.
class CharacterRunState final : public CharacterState {
 public:
  float attackRange = 1.0f;
  float moveSpeed = 1.0f;

  void Enter() override;
  void Execute() override;
};

}  // namespace vanguard
