/*
 * Moves the hero toward its target each frame, at a speed fixed on entry, until it can attack or
 * the target is no longer ready.
 */
#include "battle/character_run_state.h"

#include "battle/battle_geometry.h"
#include "battle/character.h"
#include "battle/character_attack_state.h"
#include "battle/character_walk_state.h"
#include "battle/monster.h"
#include "definitions/character_data.h"
#include "definitions/common_logic.h"
#include "engine/game_object.h"
#include "engine/time.h"

namespace vanguard {

void CharacterRunState::Enter() {
  Character& hero = character();
  attackRange = hero.attackRange;
  const float speed = hero.data != nullptr ? CommonLogic::GetMoveSpeed(hero.data->type) : 1.0f;
  // The bonus is a fraction of the base: speed 2 with 0.5 gives 3. Later bonus changes wait for
  // the next Enter.
  moveSpeed = speed + speed * hero.GetBuffValue(PassiveType::MoveSpeed_Total);
  hero.PlayAnimation(AnimationType::Run);
}

void CharacterRunState::Execute() {
  Character& hero = character();
  if (hero.HasReadyTarget()) {
    BattleGeometry::MoveToward(hero.transform(), hero.target.Get()->transform().position(),
                               Time::deltaTime() * moveSpeed);
    // Measured after the move, so arrival is noticed in the same frame.
    if (hero.PlanarDistanceToTarget() <= attackRange) machine->ChangeState<CharacterAttackState>();
  } else {
    machine->ChangeState<CharacterWalkState>();
  }
  BattleGeometry::FollowDepth(hero.transform());
}

}  // namespace vanguard
