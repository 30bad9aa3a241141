#pragma once

#include "battle/monster_state.h"

namespace vanguard {

// Coming into view: a second in which the monster neither fights nor counts its timer.
class MonsterAppearState final : public MonsterState {
 public:
  float delay = 1.0f;

  void Enter() override;
  void Execute() override;
};

}  // namespace vanguard
