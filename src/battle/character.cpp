/*
 * Runs one hero as a state machine whose states call back into it for animation, distance and
 * blows. AttackTarget and Knockback switch the state from outside. A blow's damage flows from
 * AttackPower through RollDamage to HitTarget, with passive bonuses looked up afresh through
 * GetBuffValue at each step. Most methods tolerate a missing animator, definition or target by
 * doing nothing or returning a neutral value.
 */
#include "battle/character.h"

#include <limits>

#include "battle/battle_geometry.h"
#include "battle/battle_sound.h"
#include "battle/character_attack_state.h"
#include "battle/character_idle_state.h"
#include "battle/character_knockback_state.h"
#include "battle/character_run_state.h"
#include "battle/character_walk_state.h"
#include "battle/hit_effect.h"
#include "battle/monster.h"
#include "battle/pool_manager.h"
#include "battle/stage_master.h"
#include "definitions/character_data.h"
#include "engine/animation_state_player.h"
#include "engine/clone_context.h"
#include "engine/color.h"
#include "engine/game_object.h"
#include "engine/random.h"
#include "engine/text_format.h"
#include "engine/world.h"
#include "progress/character_info.h"
#include "progress/passive_master.h"
#include "progress/server_time.h"
#include "progress/user_data.h"

namespace vanguard {
namespace {

// Where the shadow sits under the figure, flattened into an ellipse.
constexpr Vector3 kShadowPosition{0.0f, 0.0f, -10.0f};
constexpr Vector3 kShadowScale{1.6f, 0.3f, 1.0f};

// An integer from 1 to 99: a bonus of s lets the event happen when s x 100 exceeds it.
bool PercentRoll(float sum) {
  // The comparison is strict: 0.25 becomes 25 and succeeds on rolls 1 to 24, 24 of 99. A bonus of
  // 0 never succeeds and a bonus of 1 always does, since 100 beats the top roll of 99.
  return sum * 100.0f > static_cast<float>(Random::Range(1, 100));
}

bool PowerBuffActive() {
  UserData& record = UserData::Instance();
  // This switch gates both the timed buff and the pass; the pass only lifts the time limit.
  if (!record.EnablePower()) return false;
  return ServerTime::Current().Time() < record.EnablePowerBuffTime() || record.PowerPass();
}

}  // namespace

Character::Character() = default;
Character::Character(const Character& other) = default;
Character::~Character() = default;

std::unique_ptr<Component> Character::Clone() const {
  return std::make_unique<Character>(*this);
}

// The copy constructor leaves these pointers as the source had them, so each is translated through
// the clone context. A new pointer into the model template needs a line here too; info, data and
// target stay as copied.
void Character::RemapReferences(const CloneContext& context) {
  animator = context.Map(animator);
  shadowTemplate = context.Map(shadowTemplate);
  projectile = context.Map(projectile);
  hitEffect = context.Map(hitEffect);
}

void Character::Awake() {
  if (animator == nullptr) animator = gameObject().GetComponent<AnimationStatePlayer>();
  if (!isInitialized) Initialize();
  if (shadowTemplate != nullptr) {
    GameObject& shadow = GameObject::Instantiate(*shadowTemplate, &gameObject());
    shadow.transform().SetLocalPosition(kShadowPosition);
    shadow.transform().SetLocalScale(kShadowScale);
  }
}

void Character::AddStates() {
  AddState<CharacterIdleState>();
  AddState<CharacterAttackState>();
  AddState<CharacterRunState>();
  AddState<CharacterWalkState>();
  AddState<CharacterKnockbackState>();
  SetInitialState<CharacterIdleState>();
}

void Character::Update() {
  MachineBehaviour::Update();
}

// A null monster also enters the attack state; PlanarDistanceToTarget then gives the largest
// float, so the state's range check sends the hero on to running.
void Character::AttackTarget(Monster* monster) {
  target = monster;
  ChangeState<CharacterAttackState>();
}

void Character::Knockback(float /*power*/) {
  if (PercentRoll(GetBuffValue(PassiveType::RegistKnockback_Total))) return;
  ChangeState<CharacterKnockbackState>();
}

void Character::PlayAnimation(AnimationType state) {
  if (animator == nullptr) return;
  // The timed overload leaves its own rate on the animator, so it is reset here.
  animator->SetSpeed(1.0f);
  animator->Play(ToString(state));
}

void Character::PlayAnimation(AnimationType state, float duration) {
  if (animator == nullptr) return;
  animator->Play(ToString(state));
  // Read after Play so that the length belongs to the new clip. A 1 second clip asked to last 0.5
  // seconds plays at speed 2; a zero length or duration falls back to normal speed.
  const float length = animator->CurrentStateLength();
  animator->SetSpeed(duration > 0.0f && length > 0.0f ? length / duration : 1.0f);
}

float Character::GetBuffValue(PassiveType familyTotal) const {
  if (PassiveMaster::instance == nullptr || data == nullptr) return 0.0f;
  return PassiveMaster::instance->GetCharacterBuffValue(familyTotal, *data);
}

float Character::AttackPower() const {
  if (data == nullptr) return 0.0f;
  // Without an owned record the hero counts as level 1. A base of 100 with an attack rate of 0.2
  // gives 120, and the power buff makes that 240.
  const float base = data->GetBaseAttack(info != nullptr ? info->level : 1);
  const float power = base + base * GetBuffValue(PassiveType::AttackRate_Total);
  return PowerBuffActive() ? power * 2.0f : power;
}

Character::Damage Character::RollDamage() const {
  Damage result;
  if (data == nullptr) return result;
  float damage = AttackPower();
  if (PercentRoll(GetBuffValue(PassiveType::CriticalChance_Total))) {
    result.isCritical = true;
    // The critical bonus comes on top of a doubling: 100 damage with a bonus of 0.5 becomes 100 +
    // 150 = 250, and with no bonus 200.
    damage += damage * (1.0f + GetBuffValue(PassiveType::CriticalDamage_Total));
  }
  result.amount = damage;
  return result;
}

void Character::HitTarget(Monster& monster, Vector3 textPosition, Vector3 hitPosition) {
  const Damage damage = RollDamage();
  // Only the number and the effect depend on this. The roll and the damage happen either way, so a
  // fight in a world that is not presented deals the same blows.
  const bool shown = gameObject().world().presented();
  if (shown && StageMaster::instance != nullptr && data != nullptr) {
    // Short enough for the string's own buffer: a hit allocates no text.
    const std::string message = TextFormat::FormatNumber(static_cast<double>(damage.amount), "n0",
                                                         TextFormat::CurrentCulture());
    StageMaster::instance->ShowDamageText(data->faceSprite, textPosition, message,
                                          damage.isCritical ? Color::red() : Color::white(),
                                          damage.isCritical);
  }
  monster.GetDamage(damage.amount);
  if (!shown) return;
  // Spawning may yield nothing, and the blow has already counted by then.
  if (GameObject* effect = PoolManager::Spawn(hitEffect)) {
    if (auto* hit = effect->GetComponent<HitEffect>()) hit->Play(hitPosition);
  }
}

Vector3 Character::AimPoint(Vector3 monsterPosition) {
  const float scope = UserData::damageTargetScope;
  // The axes are drawn independently, so aim points fill a square around the offset point, not a
  // circle; depth gets no spread.
  const float offsetX = Random::Range(-scope, scope);
  const float offsetY = Random::Range(-scope, scope);
  return monsterPosition + hitOffset + Vector3{offsetX, offsetY, 0.0f};
}

float Character::PlanarDistanceToTarget() const {
  const Monster* monster = target.Get();
  // The largest float fails any ordinary range test, so callers need no separate check for a lost
  // target.
  if (monster == nullptr) return std::numeric_limits<float>::max();
  return BattleGeometry::PlanarDistance(transform().position(), monster->transform().position());
}

void Character::PlaySound(SoundType type, float volume) {
  BattleSound::Effect(type, volume);
}

bool Character::HasReadyTarget() const {
  const Monster* monster = target.Get();
  return monster != nullptr && monster->IsReady();
}

}  // namespace vanguard
