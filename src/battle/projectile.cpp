#include "battle/projectile.h"

#include "battle/character.h"
#include "battle/monster.h"
#include "battle/pool_manager.h"
#include "battle/stage_master.h"
#include "engine/clone_context.h"
#include "engine/game_object.h"
#include "engine/particle_effect.h"

namespace vanguard {
namespace {

// Fired from beside the hero's shoulder.
constexpr Vector3 kLaunchOffset{1.0f, 1.0f, 0.0f};

}  // namespace

// A copy is a new shot: no subscription and no flight of its own yet.
Projectile::Projectile(const Projectile& other)
    : Component(other),
      speed(other.speed),
      character(other.character),
      targetPosition(other.targetPosition),
      textPosition(other.textPosition),
      target(other.target),
      particle(other.particle) {}

Projectile::~Projectile() = default;

std::unique_ptr<Component> Projectile::Clone() const {
  return std::make_unique<Projectile>(*this);
}

void Projectile::RemapReferences(const CloneContext& context) {
  particle = context.Map(particle);
}

void Projectile::OnEnable() {
  stageStarted_ = StageMaster::StageStarted.Subscribe(
      [this](bool isBoss, Monster* monster) { StageStarted(isBoss, monster); });
}

void Projectile::OnDisable() {
  stageStarted_.Reset();
}

void Projectile::StageStarted(bool /*isBoss*/, Monster* monster) {
  // The pool may hand out the very monster this shot was aimed at: then it still lands.
  const Monster* aimed = target.Get();
  if (aimed == nullptr || aimed != monster) DisableObject();
}

void Projectile::SetCharacter(Character& hero) {
  character = &hero;
  transform().SetPosition(hero.transform().position() + kLaunchOffset);
}

void Projectile::SetTarget(Monster& monster) {
  const Vector3 position = monster.transform().position();
  textPosition = position + Character::damageTextOffset;
  targetPosition = Character::AimPoint(position);
  target = &monster;
  if (particle == nullptr) return;
  particle->Restart();
  particle->Play();
  flight_.Kill();
  // To the point fixed now: the shot does not chase a monster that moves on.
  flight_ =
      Tween::Move(gameObject(), targetPosition, flightSeconds).OnComplete([this] { Arrive(); });
}

void Projectile::GiveDamage() {
  Monster* monster = target.Get();
  Character* hero = character.Get();
  if (monster == nullptr || monster->currentHealthPoint <= 0.0f || hero == nullptr) return;
  hero->HitTarget(*monster, textPosition, targetPosition);
}

void Projectile::DisableObject() {
  flight_.Kill(false);
  PoolManager::Despawn(&gameObject());
}

void Projectile::Arrive() {
  GiveDamage();
  if (const Character* hero = character.Get()) {
    Character::PlaySound(hero->hitSound, Character::hitSoundVolume);
  }
  PoolManager::Despawn(&gameObject());
}

}  // namespace vanguard
