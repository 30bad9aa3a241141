#pragma once

#include <memory>

#include "battle/machine_behaviour.h"
#include "definitions/enums.h"
#include "engine/object_ref.h"
#include "engine/vector3.h"

namespace vanguard {

class AnimationStatePlayer;
class CloneContext;
class GameObject;
class Monster;
struct CharacterData;
struct CharacterInfo;

// One hero of the battle party on the field. It stands idle, runs to its monster, attacks
// it on a fixed rhythm, walks on when there is nothing to fight and is thrown back by a
// boss's special blow. Everything but info, data and target comes with its model template.
class Character final : public MachineBehaviour {
 public:
  // The outcome of one damage roll: melee blows and projectiles share it.
  struct Damage {
    float amount = 0.0f;
    bool isCritical = false;
  };

  // Where a blow's number and effect appear, above the monster's feet.
  static constexpr Vector3 damageTextOffset{0.0f, 2.5f, 0.0f};
  static constexpr Vector3 hitOffset{0.0f, 1.5f, 0.0f};
  static constexpr float attackSoundVolume = 0.5f;
  static constexpr float hitSoundVolume = 0.7f;

  Character();
  Character(const Character& other);
  ~Character() override;
  std::unique_ptr<Component> Clone() const override;
  void RemapReferences(const CloneContext& context) override;

  GameObject* shadowTemplate = nullptr;
  AnimationStatePlayer* animator = nullptr;
  bool isMelee = false;
  float attackTiming = 0.5f;
  float attackDelay = 1.0f;
  float attackRange = 1.0f;
  GameObject* projectile = nullptr;
  SoundType attackSound = SoundType::nothing;
  GameObject* hitEffect = nullptr;
  SoundType hitSound = SoundType::nothing;
  // The owned hero and its definition; records keep their address for the whole process.
  const CharacterInfo* info = nullptr;
  const CharacterData* data = nullptr;
  // Null once the monster is returned to its pool: its copy's next use is not this fight.
  ObjectRef<Monster> target;

  // Fight `monster` (none: drop the target); the attack state sorts out range itself.
  void AttackTarget(Monster* monster);
  // A boss's special blow. The hero's knockback resistance may shrug it off; the power
  // of the blow does not change how far it throws.
  void Knockback(float power);
  void PlayAnimation(AnimationType state);
  // Stretched or squeezed so that the clip lasts exactly `duration` seconds.
  void PlayAnimation(AnimationType state, float duration);

  // This hero's total of one bonus family (pass the family's _Total value): party-wide,
  // class, grade and own bonuses. 0 without a registry or a definition.
  float GetBuffValue(PassiveType familyTotal) const;
  // Attack power with level, attack rate and the power buff, before any critical hit.
  float AttackPower() const;
  // AttackPower with a critical roll.
  Damage RollDamage() const;
  // Lands one rolled blow on `monster`: the damage number with this hero's face at
  // textPosition, the damage itself, and the hit effect at hitPosition. The hit sound is
  // the caller's, since a projectile plays it even when it deals nothing.
  void HitTarget(Monster& monster, Vector3 textPosition, Vector3 hitPosition);

  // The point a blow aims at on a monster standing there: hitOffset plus a random offset
  // of up to damageTargetScope on x and y (x drawn first).
  static Vector3 AimPoint(Vector3 monsterPosition);

  // Distance to the target in the x-y plane; the largest float without a target.
  float PlanarDistanceToTarget() const;
  // An effect at that volume, when the sound service is up (it is not in every test).
  static void PlaySound(SoundType type, float volume);
  bool HasReadyTarget() const;

 protected:
  void Awake() override;
  void AddStates() override;
  void Update() override;
};

}  // namespace vanguard
