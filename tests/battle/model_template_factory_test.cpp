/*
 * Checks that the factory turns the shared model records into inactive template objects that can
 * be found by asset name or by record. The fixture builds them once per test, so the tests only
 * look templates up and compare their components with the records behind them. The last test also
 * spawns copies through the pools, to tell references that must move to the copy's own parts from
 * those that must keep leading to the shared templates.
 */
#include "battle/model_template_factory.h"

#include <gtest/gtest.h>

#include "battle/character.h"
#include "battle/hit_effect.h"
#include "battle/monster.h"
#include "battle/pool_manager.h"
#include "battle/projectile.h"
#include "definitions/game_definitions.h"
#include "definitions/model_template.h"
#include "engine/animation_state_player.h"
#include "engine/game_object.h"
#include "engine/particle_effect.h"
#include "engine/sprite_renderer.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

class ModelTemplateFactoryTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order before this body runs, so the world exists before
  // the factory's object is created in it.
  ModelTemplateFactoryTest() { factory.Build(GameDefinitions::Shared()); }

  TestWorld test;
  ModelTemplateFactory& factory =
      GameObject::Create("ModelTemplates").AddComponent<ModelTemplateFactory>();
};

TEST_F(ModelTemplateFactoryTest, EveryRecordHasAnInactiveTemplateOfItsKind) {
  EXPECT_EQ(ModelTemplateFactory::instance, &factory);
  for (const ModelTemplate* model : GameDefinitions::Shared().Models()) {
    SCOPED_TRACE(model->assetName);
    GameObject* object = factory.Find(model->assetName);
    // Stops the test at the first missing template, because the checks below dereference it.
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(factory.Find(model), object);
    EXPECT_EQ(object->name(), model->assetName);
    EXPECT_FALSE(object->activeSelf());
    switch (model->kind) {
      case ModelKind::hero:
        EXPECT_NE(object->GetComponent<Character>(), nullptr);
        EXPECT_EQ(object->GetComponent<SpriteRenderer>()->glyph(), model->appearance.glyph);
        break;
      case ModelKind::monster:
        EXPECT_NE(object->GetComponent<Monster>(), nullptr);
        EXPECT_FLOAT_EQ(object->transform().localScale().x, model->appearance.scale);
        break;
      case ModelKind::projectile:
        ASSERT_NE(object->GetComponent<Projectile>(), nullptr);
        // Equality alone would also hold with null on both sides, so the next line rules that out.
        EXPECT_EQ(object->GetComponent<Projectile>()->particle,
                  object->GetComponent<ParticleEffect>());
        EXPECT_NE(object->GetComponent<Projectile>()->particle, nullptr);
        break;
      case ModelKind::effect:
        EXPECT_NE(object->GetComponent<HitEffect>(), nullptr);
        EXPECT_NE(object->GetComponent<ParticleEffect>(), nullptr);
        break;
    }
  }
  EXPECT_EQ(factory.Find("no_such_model"), nullptr);
  // The cast selects the overload that takes a record. A null record is answered with null, just
  // like an unknown name.
  EXPECT_EQ(factory.Find(static_cast<const ModelTemplate*>(nullptr)), nullptr);
}

TEST_F(ModelTemplateFactoryTest, HeroTemplateCarriesItsRecordAndAnAttackStateOfOneCycle) {
  const ModelTemplate& model = *GameDefinitions::Shared().FindModel("hero_ilsa");
  GameObject& object = *factory.Find("hero_ilsa");
  const auto& hero = *object.GetComponent<Character>();
  EXPECT_FALSE(hero.isMelee);
  EXPECT_FLOAT_EQ(hero.attackTiming, model.attackTiming);
  EXPECT_FLOAT_EQ(hero.attackDelay, model.attackDelay);
  EXPECT_FLOAT_EQ(hero.attackRange, model.attackRange);
  EXPECT_EQ(hero.attackSound, model.attackSound);
  EXPECT_EQ(hero.hitSound, model.hitSound);
  // Compares addresses: the hero must point at the very template the factory hands out, not at an
  // equal object.
  EXPECT_EQ(hero.projectile, factory.Find(model.projectile));
  EXPECT_EQ(hero.hitEffect, factory.Find(model.hitEffect));
  ASSERT_NE(hero.shadowTemplate, nullptr);
  EXPECT_FALSE(hero.shadowTemplate->activeSelf());

  const auto& animator = *object.GetComponent<AnimationStatePlayer>();
  EXPECT_EQ(hero.animator, &animator);
  for (const char* state : {"Idle", "Run", "Walk", "Attack", "Skill", "Dead"}) {
    SCOPED_TRACE(state);
    ASSERT_NE(animator.FindState(state), nullptr);
    EXPECT_GT(animator.FindState(state)->length, 0.0f);
  }
  // One play of the attack fills exactly one attackDelay, and since the state does not loop, it
  // ends there.
  EXPECT_FLOAT_EQ(animator.FindState("Attack")->length, model.attackDelay);
  EXPECT_TRUE(animator.FindState("Idle")->loop);
  EXPECT_FALSE(animator.FindState("Attack")->loop);
  // Idle has to come first in the list; the next test expects a freshly spawned copy to be in it.
  EXPECT_EQ(animator.states().front().name, "Idle");

  GameObject* weapon = object.Find("Weapon");
  ASSERT_NE(weapon, nullptr);
  EXPECT_EQ(weapon->GetComponent<SpriteRenderer>()->glyph(), model.appearance.weapon);
}

TEST_F(ModelTemplateFactoryTest, CopiesFromThePoolsUseTheirOwnPartsAndShareTheTemplates) {
  GameObject& copy = *PoolManager::Spawn(factory.Find("hero_ilsa"));
  const auto& hero = *copy.GetComponent<Character>();
  EXPECT_EQ(hero.animator, copy.GetComponent<AnimationStatePlayer>());
  // A copy still bound to the template's player would animate the inactive template instead of
  // itself.
  EXPECT_NE(hero.animator, factory.Find("hero_ilsa")->GetComponent<AnimationStatePlayer>());
  // The projectile is a template outside the hero's own object, so the copy keeps the same
  // pointer.
  EXPECT_EQ(hero.projectile, factory.Find("shot_waterbolt"));
  EXPECT_EQ(hero.animator->CurrentStateName(), "Idle");

  GameObject& shot = *PoolManager::Spawn(factory.Find("shot_waterbolt"));
  EXPECT_EQ(shot.GetComponent<Projectile>()->particle, shot.GetComponent<ParticleEffect>());

  GameObject& mob = *PoolManager::Spawn(factory.Find("mob_rat"));
  EXPECT_EQ(mob.GetComponent<Monster>()->animator, mob.GetComponent<AnimationStatePlayer>());
  EXPECT_EQ(mob.GetComponent<Monster>()->namekey,
            GameDefinitions::Shared().FindModel("mob_rat")->namekey);

  // Building again keeps what was built.
  factory.Build(GameDefinitions::Shared());
  // Building a single record that already has a template returns the existing object, so pointers
  // held by heroes and pools stay good.
  EXPECT_EQ(&factory.Build(*GameDefinitions::Shared().FindModel("hero_ilsa")),
            factory.Find("hero_ilsa"));
}

}  // namespace
}  // namespace vanguard
