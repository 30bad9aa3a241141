#pragma once

#include <memory>

#include "engine/component.h"
#include "engine/object_ref.h"
#include "engine/subscription.h"
#include "engine/tween.h"
#include "engine/vector3.h"

namespace vanguard {

class CloneContext;
class Character;
class Monster;
class ParticleEffect;

// What a ranged hero fires: it flies to a point over the monster in half a second of
// game time and deals the hero's damage there, rolled on arrival. A new monster placed
// while it flies (other than the one it was aimed at) removes it without damage; so does
// one placed from the very copy it was aimed at, since that is a new monster.
class Projectile final : public Component {
 public:
  static constexpr float flightSeconds = 0.5f;

  Projectile() = default;
  Projectile(const Projectile& other);
  ~Projectile() override;
  std::unique_ptr<Component> Clone() const override;
  void RemapReferences(const CloneContext& context) override;

  // Carried by the template; the flight always takes flightSeconds.
  float speed = 10.0f;
  // Both null once returned to their pools: a hero taken out of the party deals nothing more.
  ObjectRef<Character> character;
  Vector3 targetPosition;
  Vector3 textPosition;
  ObjectRef<Monster> target;
  // Required for the flight: a projectile without it never leaves the hero.
  ParticleEffect* particle = nullptr;

  void StageStarted(bool isBoss, Monster* monster);
  // Placed beside the hero that fires it.
  void SetCharacter(Character& hero);
  // Aims and launches.
  void SetTarget(Monster& monster);
  void GiveDamage();
  // Stops the flight without landing it and returns to the pool.
  void DisableObject();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Arrive();

  Subscription stageStarted_;
  Tween flight_;
};

}  // namespace vanguard
