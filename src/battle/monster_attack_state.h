#pragma once

#include "battle/monster_state.h"

namespace vanguard {

// One blow, as long as its animation. In a boss fight one blow in ten is the special blow
// that throws every hero back when it ends.
class MonsterAttackState final : public MonsterState {
 public:
  float attackDelay = 0.0f;
  bool isKnockback = false;

  void Enter() override;
  void Execute() override;
};

}  // namespace vanguard
