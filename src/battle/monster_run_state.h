#pragma once

#include "battle/monster_state.h"

namespace vanguard {

// Running to the nearest hero at the stage band's speed.
class MonsterRunState final : public MonsterState {
 public:
  float attackRange = 1.0f;
  float moveSpeed = 1.0f;

  void Enter() override;
  void Execute() override;
};

}  // namespace vanguard
