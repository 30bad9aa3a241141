#pragma once

#include "battle/character_state.h"

namespace vanguard {

// One attack cycle per entry: the target is first confirmed in range, then the blow
// lands attackTiming into the cycle and the cycle ends in Idle, which starts the next.
class CharacterAttackState final : public CharacterState {
 public:
  float currentAttackDelay = 0.0f;
  float currentAttackTiming = 0.0f;
  float attackRange = 1.0f;
  bool isAttacked = false;
  bool isAttackReady = false;

  void Enter() override;
  void Execute() override;

 private:
  void DeliverBlow();
};

}  // namespace vanguard
