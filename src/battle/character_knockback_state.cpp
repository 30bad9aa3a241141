/*
 * Fixes a landing point on entry, then moves the hero there until it is near enough for idle;
 * losing the ready target hands over to walking.
 */
#include "battle/character_knockback_state.h"

#include <algorithm>

#include "battle/battle_geometry.h"
#include "battle/character.h"
#include "battle/character_idle_state.h"
#include "battle/character_walk_state.h"
#include "battle/monster.h"
#include "engine/game_object.h"
#include "engine/time.h"

namespace vanguard {

void CharacterKnockbackState::Enter() {
  Character& hero = character();
  const Vector3 position = hero.transform().position();
  const Vector2 from = position.xy();
  Vector2 away;
  if (const Monster* monster = hero.target.Get()) {
    const Vector2 toward = monster->transform().position().xy() - from;
    const float length = toward.magnitude();
    // Standing on the monster itself gives no direction: the hero stays put.
    if (length > 0.0f) away = -(toward / length);
  }
  const Vector2 landing = from + away * defaultKnockbackDistance;
  // A hero at (0, 2) with its monster at (0, 1) would land at (0, 7), so y is cut to 3.
  targetPosition = {landing.x, std::clamp(landing.y, minimumY, maximumY), position.z};
}

void CharacterKnockbackState::Execute() {
  Character& hero = character();
  if (hero.HasReadyTarget()) {
    // Takes over the hero's current depth, so the distance below measures only the planar gap.
    targetPosition.z = hero.transform().position().z;
    const float distance = Vector3::Distance(hero.transform().position(), targetPosition);
    BattleGeometry::MoveToward(hero.transform(), targetPosition,
                               Time::deltaTime() * knockbackSpeed);
    // The distance was measured before this frame's move.
    if (distance <= 1.0f) machine->ChangeState<CharacterIdleState>();
  } else {
    machine->ChangeState<CharacterWalkState>();
  }
  BattleGeometry::FollowDepth(hero.transform());
}

}  // namespace vanguard
