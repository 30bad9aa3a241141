/*
 * Each entry rearms the one-second countdown, so a reused monster waits in full again before going
 * idle.
 */
#include "battle/monster_appear_state.h"

#include "battle/monster_idle_state.h"
#include "engine/time.h"

namespace vanguard {

void MonsterAppearState::Enter() {
  delay = 1.0f;
}

void MonsterAppearState::Execute() {
  delay -= Time::deltaTime();
  if (delay <= 0.0f) machine->ChangeState<MonsterIdleState>();
}

}  // namespace vanguard
