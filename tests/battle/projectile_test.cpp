#include "battle/projectile.h"

#include <gtest/gtest.h>

#include <vector>

#include "battle/character.h"
#include "battle/fighter_scene.h"
#include "battle/hit_effect.h"
#include "battle/monster.h"
#include "battle/pool_manager.h"
#include "battle/pools.h"
#include "battle/stage_master.h"
#include "engine/game_object.h"
#include "engine/particle_effect.h"
#include "support/class_event_test_door.h"

namespace vanguard {
namespace {

using fighter_test::FighterScene;
using fighter_test::kFrame;
using fighter_test::StepPastAppearance;

// The copies of a template that are out now.
std::vector<GameObject*> ActiveCopies(GameObject* templateObject) {
  const auto& pools = PoolManager::Pools();
  const auto found = pools.find(templateObject);
  return found != pools.end() ? found->second->active : std::vector<GameObject*>{};
}

class ProjectileTest : public ::testing::Test {
 protected:
  ProjectileTest()
      // A grade-1 Witch at level 1 hits for 145.
      : hero(scene.MakeHero("hero_ilsa", ClassType::Witch, 1, 1, {0.0f, 0.0f, 0.0f})),
        monster(scene.MakeMonster({4.0f, 0.0f, 0.0f}, 1000.0f)) {
    StepPastAppearance(test);
  }

  // Fires a shot from the pool at the monster, aimed (+0.5, -0.25) off the usual point.
  Projectile& Fire() {
    GameObject* object = PoolManager::Spawn(shotTemplate());
    auto& shot = *object->GetComponent<Projectile>();
    shot.SetCharacter(hero);
    FighterScene::Script({0.5f, -0.25f});
    shot.SetTarget(monster);
    return shot;
  }

  GameObject* shotTemplate() { return scene.factory->Find("shot_waterbolt"); }
  GameObject* effectTemplate() { return scene.factory->Find("fx_splash"); }

  TestWorld test;
  FighterScene scene;
  Character& hero;
  Monster& monster;
};

TEST_F(ProjectileTest, FliesHalfASecondToTheAimedPointAndLandsTheHerosDamageThere) {
  EXPECT_EQ(hero.projectile, shotTemplate());
  Projectile& shot = Fire();
  EXPECT_EQ(shot.transform().position(), Vector3(1.0f, 1.0f, 0.0f));
  EXPECT_EQ(shot.targetPosition, Vector3(4.5f, 1.25f, 0.0f));
  EXPECT_EQ(shot.textPosition, Vector3(4.0f, 2.5f, 0.0f));
  EXPECT_TRUE(shot.particle->IsPlaying());
  // The point was fixed at firing: a monster that steps aside is still hit there.
  monster.transform().SetPosition({6.0f, 0.0f, 0.0f});

  test.Step(31, kFrame);
  EXPECT_FLOAT_EQ(monster.currentHealthPoint, 1000.0f);
  EXPECT_TRUE(shot.gameObject().activeSelf());
  // Rolled on arrival: no critical (50), no shake (99).
  auto& script = FighterScene::Script({50, 99});
  test.Step(1, kFrame);
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_FLOAT_EQ(monster.currentHealthPoint, 1000.0f - 145.0f);
  EXPECT_FALSE(shot.gameObject().activeSelf());
  EXPECT_EQ(PoolManager::GetPool(&shot.gameObject()), nullptr);

  const std::vector<GameObject*> effects = ActiveCopies(effectTemplate());
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(effects[0]->transform().position(), Vector3(4.5f, 1.25f, 0.0f));
  // The effect goes back by itself after its two seconds.
  test.Step(127, kFrame);
  EXPECT_TRUE(effects[0]->activeSelf());
  test.Step(1, kFrame);
  EXPECT_FALSE(effects[0]->activeSelf());
  EXPECT_TRUE(ActiveCopies(effectTemplate()).empty());
}

TEST_F(ProjectileTest, ShotAtAMonsterThatDiedMeanwhileDealsNothing) {
  Projectile& shot = Fire();
  monster.currentHealthPoint = 0.0f;
  // No roll at all: the script has nothing left to give.
  auto& script = FighterScene::Script({});
  test.Step(40, kFrame);
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_FLOAT_EQ(monster.currentHealthPoint, 0.0f);
  EXPECT_FALSE(shot.gameObject().activeSelf());
  EXPECT_TRUE(ActiveCopies(effectTemplate()).empty());
}

TEST_F(ProjectileTest, NewMonsterPlacedDuringTheFlightRemovesItUnlessItIsTheSameMonster) {
  Projectile& removed = Fire();
  // The pool may hand out the very monster a shot flies at: that shot stays
  // (BossCalledMidFightTest plays it through the boss button).
  ClassEventTestDoor::Raise(StageMaster::StageStarted, false, &monster);
  EXPECT_TRUE(removed.gameObject().activeSelf());

  Monster& other = scene.MakeMonster({4.0f, 0.0f, 0.0f}, 1000.0f);
  GameObject* object = PoolManager::Spawn(shotTemplate());
  auto& kept = *object->GetComponent<Projectile>();
  kept.SetCharacter(hero);
  FighterScene::Script({0.0f, 0.0f});
  kept.SetTarget(other);
  ClassEventTestDoor::Raise(StageMaster::StageStarted, true, &other);
  EXPECT_FALSE(removed.gameObject().activeSelf());
  EXPECT_TRUE(kept.gameObject().activeSelf());

  FighterScene::Script({50, 99});  // only the kept shot lands
  test.Step(40, kFrame);
  EXPECT_FLOAT_EQ(monster.currentHealthPoint, 1000.0f);
  EXPECT_FLOAT_EQ(other.currentHealthPoint, 1000.0f - 145.0f);
  // A returned shot no longer listens.
  ClassEventTestDoor::Raise(StageMaster::StageStarted, false, &other);
  EXPECT_TRUE(ActiveCopies(shotTemplate()).empty());
}

TEST_F(ProjectileTest, ShotWithoutItsParticleNeverLeavesUntilTheNextMonster) {
  GameObject* object = PoolManager::Spawn(shotTemplate());
  auto& shot = *object->GetComponent<Projectile>();
  shot.particle = nullptr;
  shot.SetCharacter(hero);
  FighterScene::Script({0.0f, 0.0f});
  shot.SetTarget(monster);
  test.Step(64, kFrame);
  EXPECT_EQ(shot.transform().position(), Vector3(1.0f, 1.0f, 0.0f));
  EXPECT_TRUE(object->activeSelf());
  ClassEventTestDoor::Raise(StageMaster::StageStarted, false, nullptr);
  EXPECT_FALSE(object->activeSelf());
}

TEST_F(ProjectileTest, RangedHeroFiresAtTheBlowOfItsCycle) {
  hero.AttackTarget(&monster);
  test.Step(1, kFrame);  // in range (6): the cycle of 1.2 s starts, the shot goes at 0.72 s
  const int blow = static_cast<int>(std::ceil(1.2f * 0.6f / kFrame));
  FighterScene::Script({0.0f, 0.0f});
  test.Step(blow, kFrame);
  const std::vector<GameObject*> shots = ActiveCopies(shotTemplate());
  ASSERT_EQ(shots.size(), 1u);
  auto* shot = shots[0]->GetComponent<Projectile>();
  EXPECT_EQ(shot->character, &hero);
  EXPECT_EQ(shot->target, &monster);
  EXPECT_FLOAT_EQ(monster.currentHealthPoint, 1000.0f);
}

}  // namespace
}  // namespace vanguard
