/*
 * Builds inactive template objects from model records and files them by asset name. Build looks
 * the name up first and otherwise dispatches on the model's kind; a hero's projectile and hit
 * effect are built through the same path before the hero itself. Each builder registers the object
 * through NewTemplate, then adds its drawing and behaviour components. Heroes and monsters share a
 * single shadow template, which is made on first need.
 */
#include "battle/model_template_factory.h"

#include <string>

#include "battle/character.h"
#include "battle/hit_effect.h"
#include "battle/monster.h"
#include "battle/projectile.h"
#include "definitions/game_definitions.h"
#include "definitions/model_template.h"
#include "engine/animation_state_player.h"
#include "engine/color.h"
#include "engine/game_object.h"
#include "engine/particle_effect.h"
#include "engine/sprite_renderer.h"

namespace vanguard {
namespace {

// A trail lasts the whole flight; a burst where a blow lands is shorter than the
// effect's own two seconds on the field.
constexpr float kTrailSeconds = 0.5f;
constexpr float kBurstSeconds = 0.4f;
constexpr Color kShadowColor{0.0f, 0.0f, 0.0f, 0.35f};

// Splits a packed 0xRRGGBB value into channels from 0 to 1: 0xFF8000 gives 1, about 0.5 and 0. A
// tint of zero is black, which differs from having no tint.
Color TintOf(const ModelAppearance& appearance) {
  if (!appearance.tint) return Color::white();
  const uint32_t rgb = *appearance.tint;
  return {static_cast<float>((rgb >> 16) & 0xFFu) / 255.0f,
          static_cast<float>((rgb >> 8) & 0xFFu) / 255.0f,
          static_cast<float>(rgb & 0xFFu) / 255.0f};
}

// Heroes and monsters get the same six states; only the attack length differs between them.
void AddFigureStates(AnimationStatePlayer& player, float attackLength) {
  // The first state is the one a fresh copy shows.
  player.AddState(std::string(ToString(AnimationType::Idle)), ModelTemplateFactory::idleLength,
                  true);
  player.AddState(std::string(ToString(AnimationType::Run)), ModelTemplateFactory::runLength, true);
  player.AddState(std::string(ToString(AnimationType::Walk)), ModelTemplateFactory::walkLength,
                  true);
  player.AddState(std::string(ToString(AnimationType::Attack)), attackLength, false);
  player.AddState(std::string(ToString(AnimationType::Skill)), ModelTemplateFactory::skillLength,
                  false);
  player.AddState(std::string(ToString(AnimationType::Dead)), ModelTemplateFactory::deadLength,
                  false);
}

}  // namespace

ModelTemplateFactory* ModelTemplateFactory::instance = nullptr;

ModelTemplateFactory::ModelTemplateFactory() {
  instance = this;
}

ModelTemplateFactory::~ModelTemplateFactory() {
  // The comparison keeps an old factory from clearing the pointer after a newer one has taken it.
  if (instance == this) instance = nullptr;
}

void ModelTemplateFactory::OnDestroy() {
  // OnDestroy and the destructor both clear the pointer; whichever runs second finds it no longer
  // its own and leaves it alone.
  if (instance == this) instance = nullptr;
}

void ModelTemplateFactory::Build(const GameDefinitions& definitions) {
  for (const ModelTemplate* model : definitions.Models()) Build(*model);
}

GameObject& ModelTemplateFactory::Build(const ModelTemplate& model) {
  // The asset name alone decides: a second record with the same name gets the first one's
  // template, even if its other fields differ.
  if (GameObject* built = Find(model.assetName)) return *built;
  switch (model.kind) {
    case ModelKind::hero:
      return BuildHero(model);
    case ModelKind::monster:
      return BuildMonster(model);
    case ModelKind::projectile:
      return BuildProjectile(model);
    // Leaves the switch for the return below, which also gives the function a result on every
    // path.
    case ModelKind::effect:
      break;
  }
  return BuildEffect(model);
}

GameObject* ModelTemplateFactory::Find(std::string_view assetName) const {
  // The map's transparent comparator allows lookup by string_view without building a std::string.
  const auto found = templates_.find(assetName);
  return found != templates_.end() ? found->second : nullptr;
}

GameObject* ModelTemplateFactory::Find(const ModelTemplate* model) const {
  return model != nullptr ? Find(model->assetName) : nullptr;
}

GameObject& ModelTemplateFactory::NewTemplate(const ModelTemplate& model) {
  GameObject& object = GameObject::Create(model.assetName, &gameObject());
  // Inactive before any component arrives, so a template never wakes: only its copies do.
  object.SetActive(false);
  // emplace would keep an earlier entry of the same name, so Build has to look the name up before
  // coming here.
  templates_.emplace(model.assetName, &object);
  return object;
}

void ModelTemplateFactory::AddAppearance(GameObject& object, const ModelTemplate& model) {
  const ModelAppearance& look = model.appearance;
  auto& body = object.AddComponent<SpriteRenderer>();
  body.SetGlyph(look.glyph);
  body.SetColor(TintOf(look));
  body.SetFlipX(look.flipX);
  // The scale sits on the object itself, so the weapon child is scaled with the body.
  object.transform().SetLocalScale({look.scale, look.scale, 1.0f});
  if (!look.weapon.empty()) {
    // Held in front of the figure, drawn over it.
    GameObject& weapon = GameObject::Create("Weapon", &object);
    auto& held = weapon.AddComponent<SpriteRenderer>();
    held.SetGlyph(look.weapon);
    held.SetFlipX(look.flipX);
    // One above the body's order, whatever that is, keeps the weapon on top.
    held.SetSortingOrder(body.sortingOrder() + 1);
  }
}

// Kept in shadow_ and not in templates_, so Find does not return it.
GameObject& ModelTemplateFactory::Shadow() {
  if (shadow_ != nullptr) return *shadow_;
  shadow_ = &GameObject::Create("Shadow", &gameObject());
  // Switched off before its renderer is added, the same order NewTemplate keeps.
  shadow_->SetActive(false);
  auto& ellipse = shadow_->AddComponent<SpriteRenderer>();
  ellipse.SetGlyph("⚫");
  ellipse.SetColor(kShadowColor);
  // Below zero, so it is drawn under sprites of order 0 or higher.
  ellipse.SetSortingOrder(-1);
  return *shadow_;
}

GameObject& ModelTemplateFactory::BuildHero(const ModelTemplate& model) {
  // What the hero refers to is built first, so that the hero can point at it.
  GameObject* projectile = model.projectile != nullptr ? &Build(*model.projectile) : nullptr;
  // A model without a hit effect leaves the hero's pointer null, as with the projectile.
  GameObject* hitEffect = model.hitEffect != nullptr ? &Build(*model.hitEffect) : nullptr;
  GameObject& shadow = Shadow();

  GameObject& object = NewTemplate(model);
  AddAppearance(object, model);
  // The attack state takes the model's attackDelay: 2 gives a two-second clip, while zero or less
  // falls back to attackLength, one second.
  auto& animator = object.AddComponent<AnimationStatePlayer>();
  // One cycle before bonuses: a faster cycle plays the same clip faster.
  AddFigureStates(animator, model.attackDelay > 0.0f ? model.attackDelay : attackLength);
  auto& hero = object.AddComponent<Character>();
  hero.shadowTemplate = &shadow;
  hero.animator = &animator;
  hero.isMelee = model.isMelee;
  hero.attackTiming = model.attackTiming;
  hero.attackDelay = model.attackDelay;
  hero.attackRange = model.attackRange;
  hero.projectile = projectile;
  hero.attackSound = model.attackSound;
  hero.hitEffect = hitEffect;
  hero.hitSound = model.hitSound;
  return object;
}

GameObject& ModelTemplateFactory::BuildMonster(const ModelTemplate& model) {
  GameObject& shadow = Shadow();
  GameObject& object = NewTemplate(model);
  AddAppearance(object, model);
  auto& animator = object.AddComponent<AnimationStatePlayer>();
  // Monsters have no attack cycle of their own here, so the fixed length is used.
  AddFigureStates(animator, attackLength);
  auto& monster = object.AddComponent<Monster>();
  monster.shadowTemplate = &shadow;
  monster.animator = &animator;
  monster.namekey = model.namekey;
  // The body already shows the common glyph through AddAppearance; the monster is given both.
  monster.commonGlyph = model.appearance.glyph;
  monster.bossGlyph = model.appearance.bossGlyph;
  return object;
}

GameObject& ModelTemplateFactory::BuildProjectile(const ModelTemplate& model) {
  GameObject& object = NewTemplate(model);
  auto& trail = object.AddComponent<ParticleEffect>();
  trail.SetGlyph(model.appearance.glyph);
  trail.SetColor(TintOf(model.appearance));
  trail.SetDuration(kTrailSeconds);
  // The half-second trail has to repeat to cover a longer flight.
  trail.SetLoop(true);
  object.transform().SetLocalScale({model.appearance.scale, model.appearance.scale, 1.0f});
  auto& shot = object.AddComponent<Projectile>();
  shot.speed = model.speed;
  shot.particle = &trail;
  return object;
}

GameObject& ModelTemplateFactory::BuildEffect(const ModelTemplate& model) {
  GameObject& object = NewTemplate(model);
  auto& burst = object.AddComponent<ParticleEffect>();
  burst.SetGlyph(model.appearance.glyph);
  burst.SetColor(TintOf(model.appearance));
  // No loop is set, unlike the trail; HitEffect's own countdown, not this duration, decides when
  // the object goes back to its pool.
  burst.SetDuration(kBurstSeconds);
  object.transform().SetLocalScale({model.appearance.scale, model.appearance.scale, 1.0f});
  object.AddComponent<HitEffect>();
  return object;
}

}  // namespace vanguard
