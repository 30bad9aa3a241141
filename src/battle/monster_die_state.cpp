/*
 * Plays the death on entry and reports it when the delay is over; reported_ keeps later frames
 * from telling it again until a new entry.
 */
#include "battle/monster_die_state.h"

#include "battle/monster.h"
#include "battle/stage_master.h"
#include "engine/time.h"

namespace vanguard {

void MonsterDieState::Enter() {
  monster().PlayAnimation(AnimationType::Dead);
  diedDelay = 2.0f;
  reported_ = false;
}

void MonsterDieState::Execute() {
  if (reported_) return;
  diedDelay -= Time::deltaTime();
  if (diedDelay > 0.0f) return;
  reported_ = true;
  if (StageMaster::instance != nullptr) StageMaster::instance->MonsterDied(&monster());
}

}  // namespace vanguard
