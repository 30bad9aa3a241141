/*
 * Times one attack from entry to exit. Enter works out the cycle length and the moment of the
 * blow, the first Execute only checks range, and later ones run both countdowns until DeliverBlow
 * has fired and the hero goes idle.
 */
#include "battle/character_attack_state.h"

#include "battle/battle_geometry.h"
#include "battle/character.h"
#include "battle/character_idle_state.h"
#include "battle/character_run_state.h"
#include "battle/monster.h"
#include "battle/pool_manager.h"
#include "battle/projectile.h"
#include "engine/game_object.h"
#include "engine/time.h"

namespace vanguard {
void CharacterAttackState::Enter() {
  Character& hero = character();
  attackRange = hero.attackRange;
  // The speed bonus divides the delay: 1.0 seconds with a bonus of 0.25 gives 0.8, and an
  // attackTiming of 0.5 then puts the blow at 0.4.
  currentAttackDelay =
      hero.attackDelay / (1.0f + hero.GetBuffValue(PassiveType::AttackSpeed_Total));
  isAttacked = false;
  currentAttackTiming = currentAttackDelay * hero.attackTiming;
  hero.PlayAnimation(AnimationType::Attack, currentAttackDelay);
  Character::PlaySound(hero.attackSound, Character::attackSoundVolume);
  isAttackReady = false;
}

void CharacterAttackState::Execute() {
  Character& hero = character();
  if (!isAttackReady) {
    // The cycle only starts counting once the target is known to be in reach.
    if (hero.PlanarDistanceToTarget() <= attackRange) {
      isAttackReady = true;
    } else {
      machine->ChangeState<CharacterRunState>();
    }
    // The confirming frame takes no time off either countdown.
    return;
  }
  const float deltaTime = Time::deltaTime();
  if (currentAttackDelay > 0.0f) currentAttackDelay -= deltaTime;
  if (!isAttacked) {
    if (currentAttackTiming > 0.0f) currentAttackTiming -= deltaTime;
    if (currentAttackTiming <= 0.0f) {
      DeliverBlow();
      isAttacked = true;
    }
  }
  // Tested after the blow, so a long frame that uses up both countdowns still lands it before
  // leaving.
  if (currentAttackDelay <= 0.0f) machine->ChangeState<CharacterIdleState>();
  BattleGeometry::FollowDepth(hero.transform());
}

void CharacterAttackState::DeliverBlow() {
  Character& hero = character();
  Monster* target = hero.target.Get();
  // The monster may vanish mid-swing; the cycle then runs out without a blow.
  if (target == nullptr) return;
  if (hero.isMelee) {
    const Vector3 position = target->transform().position();
    const Vector3 hitPosition = Character::AimPoint(position);
    hero.HitTarget(*target, position + Character::damageTextOffset, hitPosition);
    Character::PlaySound(hero.hitSound, Character::hitSoundVolume);
    return;
  }
  GameObject* shot = PoolManager::Spawn(hero.projectile);
  if (shot == nullptr) return;
  if (auto* projectile = shot->GetComponent<Projectile>()) {
    // The shot needs both its hero and its target.
    projectile->SetCharacter(hero);
    projectile->SetTarget(*target);
  }
}

}  // namespace vanguard
