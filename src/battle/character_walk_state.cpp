/*
 * Walks the hero forward while checking each frame for a ready target, which sends it to idle to
 * choose between attacking and running.
 */
#include "battle/character_walk_state.h"

#include "battle/battle_geometry.h"
#include "battle/character.h"
#include "battle/character_idle_state.h"
#include "definitions/character_data.h"
#include "definitions/common_logic.h"
#include "engine/game_object.h"
#include "engine/time.h"

namespace vanguard {

void CharacterWalkState::Enter() {
  Character& hero = character();
  // Without data the last moveSpeed stays, 1 at first, and no animation starts.
  if (hero.data == nullptr) return;
  moveSpeed = CommonLogic::GetMoveSpeed(hero.data->type);
  hero.PlayAnimation(AnimationType::Walk);
}

// The goal is always 10 ahead of the current position, so it is never reached.
void CharacterWalkState::Execute() {
  Character& hero = character();
  if (hero.HasReadyTarget()) {
    machine->ChangeState<CharacterIdleState>();
  } else {
    // A stroll, not a charge: half the class speed, straight ahead.
    BattleGeometry::MoveToward(hero.transform(), hero.transform().position() + Vector3{10.0f, 0.0f},
                               Time::deltaTime() * moveSpeed * 0.5f);
  }
  BattleGeometry::FollowDepth(hero.transform());
}

}  // namespace vanguard
