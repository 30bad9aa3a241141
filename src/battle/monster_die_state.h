#pragma once

#include "battle/monster_state.h"

namespace vanguard {

// Dying: the death plays for two seconds, then the stage controller hears of it once.
// Another blow meanwhile enters the state again and so starts the two seconds over.
class MonsterDieState final : public MonsterState {
 public:
  float diedDelay = 2.0f;

  void Enter() override;
  void Execute() override;

 private:
  bool reported_ = false;
};

}  // namespace vanguard
