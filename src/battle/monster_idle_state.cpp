/*
 * Chooses the next move each frame from the nearest hero's distance; exactly at attack range still
 * strikes, and without a hero it waits here.
 */
#include "battle/monster_idle_state.h"

#include "battle/monster.h"
#include "battle/monster_attack_state.h"
#include "battle/monster_run_state.h"

namespace vanguard {

void MonsterIdleState::Execute() {
  float distance = 0.0f;
  if (monster().GetTarget(distance) == nullptr) return;
  if (distance <= monster().BandAttackRange()) {
    machine->ChangeState<MonsterAttackState>();
  } else {
    machine->ChangeState<MonsterRunState>();
  }
}

}  // namespace vanguard
