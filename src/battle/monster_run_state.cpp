/*
 * Reads range and speed once on entry, then each frame finds the nearest hero again, steps toward
 * it and sets its own depth, even when there is no hero.
 */
#include "battle/monster_run_state.h"

#include "battle/battle_geometry.h"
#include "battle/character.h"
#include "battle/monster.h"
#include "battle/monster_attack_state.h"
#include "engine/game_object.h"
#include "engine/time.h"

namespace vanguard {
namespace {

// Just behind a hero standing at the same height.
constexpr float kDepthBehindHero = 0.01f;

}  // namespace

void MonsterRunState::Enter() {
  attackRange = monster().BandAttackRange();
  moveSpeed = monster().BandMoveSpeed();
  monster().PlayAnimation(AnimationType::Run);
}

void MonsterRunState::Execute() {
  Monster& self = monster();
  float distance = 0.0f;
  if (Character* hero = self.GetTarget(distance)) {
    BattleGeometry::MoveToward(self.transform(), hero->transform().position(),
                               Time::deltaTime() * moveSpeed);
    // The distance was measured before this frame's step, so a step that brings the hero into
    // range starts the blow a frame later.
    if (attackRange >= distance) machine->ChangeState<MonsterAttackState>();
  }
  BattleGeometry::FollowDepth(self.transform(), kDepthBehindHero);
}

}  // namespace vanguard
