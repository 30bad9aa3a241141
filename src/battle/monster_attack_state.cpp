/*
 * Picks the blow and its length on entry, waits that length out, then goes back to idle for the
 * next choice. The knockback is decided at the start but lands only at the end.
 */
#include "battle/monster_attack_state.h"

#include <vector>

#include "battle/battle_toasts.h"
#include "battle/character.h"
#include "battle/monster.h"
#include "battle/monster_idle_state.h"
#include "battle/monster_run_state.h"
#include "engine/localization.h"
#include "engine/random.h"
#include "engine/time.h"

namespace vanguard {

void MonsterAttackState::Enter() {
  Monster& self = monster();
  isKnockback = false;
  float distance = 0.0f;
  // Without a target no new delay is set: what is left of the last one runs out, and Execute then
  // goes idle.
  if (self.GetTarget(distance) == nullptr) return;
  if (distance > self.BandAttackRange()) {
    machine->ChangeState<MonsterRunState>();
    return;
  }
  if (self.IsBossFight() && Random::Range(0, 100) < Monster::specialBlowPercent) {
    self.PlayAnimation(AnimationType::Skill);
    BattleToasts::Show(BattleToasts::ColorType::Yellow, Localize("boss.knockback"));
    isKnockback = true;
  } else {
    self.PlayAnimation(AnimationType::Attack);
  }
  // Read after PlayAnimation, since it measures the animation now playing.
  attackDelay = self.GetAttackDelay();
}

void MonsterAttackState::Execute() {
  if (attackDelay > 0.0f) attackDelay -= Time::deltaTime();
  if (attackDelay > 0.0f) return;
  const std::vector<Character*>* party = isKnockback ? monster().characters.Get() : nullptr;
  if (party != nullptr) {
    for (Character* hero : *party) {
      if (hero != nullptr) hero->Knockback(1.0f);
    }
  }
  machine->ChangeState<MonsterIdleState>();
}

}  // namespace vanguard
