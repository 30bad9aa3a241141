/*
 * Picks the hero's next state each frame from the planar distance to a ready target.
 */
#include "battle/character_idle_state.h"

#include "battle/character.h"
#include "battle/character_attack_state.h"
#include "battle/character_run_state.h"

namespace vanguard {

void CharacterIdleState::Enter() {
  attackRange = character().attackRange;
  character().PlayAnimation(AnimationType::Idle);
}

void CharacterIdleState::Execute() {
  Character& hero = character();
  if (!hero.HasReadyTarget()) return;
  // A target exactly at attackRange counts as in range, so the hero attacks.
  if (hero.PlanarDistanceToTarget() <= attackRange) {
    machine->ChangeState<CharacterAttackState>();
  } else {
    machine->ChangeState<CharacterRunState>();
  }
}

}  // namespace vanguard
