#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/machine_behaviour.h"
#include "definitions/enums.h"
#include "engine/object_ref.h"
#include "engine/vector3.h"

namespace vanguard {

class CloneContext;
class AnimationStatePlayer;
class Character;
class GameObject;
class MonsterHealthPointSlider;
class SkeletalAnimationPlayer;

// The one enemy on the field, a normal monster or its stage's boss. Its blows are only
// animations, except the boss's special blow that throws the party back. It takes the
// heroes' damage, shows it on the shared health bar, counts down the boss timer and tells
// the stage controller when it has died or its time is up. A pooled monster is reused:
// each placement resets it through SetHealthPoint, SetCharacters, AttachSlider, SetTime
// and ChangeAppearState.
class Monster final : public MachineBehaviour {
 public:
  static constexpr int32_t specialBlowPercent = 10;
  static constexpr int32_t shakePercent = 30;

  Monster();
  Monster(const Monster& other);
  ~Monster() override;
  std::unique_ptr<Component> Clone() const override;
  void RemapReferences(const CloneContext& context) override;

  // The authored local rotation (degrees), applied at each placement.
  Vector3 rotation;
  GameObject* shadowTemplate = nullptr;
  float maxHealthPoint = 0.0f;
  float currentHealthPoint = 0.0f;
  AnimationStatePlayer* animator = nullptr;
  SkeletalAnimationPlayer* animation = nullptr;
  std::string namekey;
  // The body's glyph in a common fight and in a boss fight (the model's two looks); empty:
  // the body keeps whatever glyph it has.
  std::string commonGlyph;
  std::string bossGlyph;
  MonsterHealthPointSlider* slider = nullptr;
  // The stage controller's own party list (not a copy), held while its keeper lives; null
  // or empty: nobody to fight.
  ObjectRef<const std::vector<Character*>> characters;
  // Seconds left of a boss fight; 0: no timer. 0 or less once time ran out.
  float time = 0.0f;

  void ChangeAppearState();
  void SetHealthPoint(float hp);
  // The list that `keeper` keeps (the stage controller's object keeps the party's).
  void SetCharacters(const GameObject& keeper, const std::vector<Character*>& list);
  // Keeps the bar, labels it with the stage (a boss stage during a boss fight) and fills it.
  void AttachSlider(int32_t stage, MonsterHealthPointSlider& healthBar);
  // The fight timer; t > 0 shows the bar's timer instead of the monster icon.
  void SetTime(float t);
  // Gives the monster its boss figure, crown and aura for a boss fight; a common placement
  // puts the common figure back and takes the crown and aura off.
  void ShowBossLook(bool boss);
  // Always true. Health below 1 (again) starts the death over.
  bool GetDamage(float damage);
  // In its idle, run or attack state: the heroes only fight a ready monster.
  bool IsReady() const;
  bool IsDie() const;
  // The nearest hero in the x-y plane, the first of the list among equals; null with the
  // largest float as distance when there is none.
  Character* GetTarget(float& distance) const;
  // The length of the blow now playing: the animator's state, else the skeletal track 0,
  // else one second.
  float GetAttackDelay() const;
  void PlayAnimation(AnimationType state);
  void TimeOver();

  // The current stage band's attack range and move speed (the band defaults without a
  // stage controller).
  float BandAttackRange() const;
  float BandMoveSpeed() const;
  bool IsBossFight() const;

 protected:
  void Awake() override;
  void AddStates() override;
  void Update() override;
};

}  // namespace vanguard
