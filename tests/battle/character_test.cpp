/*
 * Puts heroes and monsters in a small scene and checks the hero's state machine, damage roll,
 * knockback and movement speeds. A command such as AttackTarget or Knockback takes effect over the
 * following frames, so the tests step one or more frames before reading the state. A monster can't
 * be fought until its appearance is over, which is why many tests call StepPastAppearance first.
 * Random draws are scripted where the outcome depends on them, and times are counted in frames of
 * kFrame, 1/64 s.
 */
#include "battle/character.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "battle/character_attack_state.h"
#include "battle/character_idle_state.h"
#include "battle/character_knockback_state.h"
#include "battle/character_run_state.h"
#include "battle/character_walk_state.h"
#include "battle/fighter_scene.h"
#include "battle/monster.h"
#include "engine/animation_state_player.h"
#include "engine/game_object.h"
#include "progress/passive.h"
#include "progress/user_data.h"

namespace vanguard {
namespace {

using fighter_test::FighterScene;
using fighter_test::kFrame;
using fighter_test::StepPastAppearance;

class CharacterTest : public ::testing::Test {
 protected:
  // The key depends only on the type, so a second call for the same type replaces the first
  // amount. The critical cases rely on this: a chance of 0.05 set after 1.0 must still miss on a
  // draw of 5.
  void AddBonus(PassiveType type, float amount) {
    scene.passives().AddPassive("test_" + std::string(ToString(type)), type, amount);
  }

  TestWorld test;
  FighterScene scene;
};

TEST_F(CharacterTest, AttackCycleLandsItsBlowAtTheTimingAndEndsInIdle) {
  // Health is far above one blow, so the monster survives and the hero keeps its target for the
  // next cycle.
  Monster& monster = scene.MakeMonster({1.0f, 0.0f, 0.0f}, 1.0e6f);
  Character& hero = scene.MakeHero("hero_aldric", ClassType::Fighter, 1, 1, {0.0f, 0.0f, 0.0f});
  hero.attackDelay = 1.0f;
  hero.attackTiming = 0.5f;
  hero.attackRange = 2.0f;
  // Attack speed divides both times: 1.0 / 1.25 = 0.8 for the cycle and 0.5 / 1.25 = 0.4 for the
  // blow.
  AddBonus(PassiveType::AttackSpeed_Total, 0.25f);
  StepPastAppearance(test);
  ASSERT_TRUE(monster.IsReady());

  hero.AttackTarget(&monster);
  test.Step(1, kFrame);  // enters the cycle and finds the target in range
  auto& attack = hero.GetState<CharacterAttackState>();
  ASSERT_TRUE(hero.IsCurrentState<CharacterAttackState>());
  EXPECT_TRUE(attack.isAttackReady);
  EXPECT_FLOAT_EQ(attack.currentAttackDelay, 0.8f);
  EXPECT_FLOAT_EQ(attack.currentAttackTiming, 0.4f);
  // The attack clip is stretched over the whole cycle.
  EXPECT_FLOAT_EQ(hero.animator->CurrentStateLength() / hero.animator->speed(), 0.8f);
  EXPECT_EQ(hero.animator->CurrentStateName(), "Attack");

  // Both stay 0 until the event is first seen, so each records its first frame. The limit of 60
  // ends the loop if Idle is never reached.
  int blowFrame = 0;
  int idleFrame = 0;
  for (int frame = 1; frame <= 60 && idleFrame == 0; ++frame) {
    const float before = monster.currentHealthPoint;
    test.Step(1, kFrame);
    if (blowFrame == 0 && monster.currentHealthPoint < before) blowFrame = frame;
    if (hero.IsCurrentState<CharacterIdleState>()) idleFrame = frame;
  }
  // 0.4 s and 0.8 s of 1/64 s frames; Idle is entered the frame after the cycle ran out.
  EXPECT_EQ(blowFrame, 26);
  // At 64 frames a second the blow falls due after 25.6 frames and the cycle ends after 51.2, so
  // they show on frames 26 and 52.
  EXPECT_EQ(idleFrame, 52 + 1);
  // Exactly one plain blow of 130 for the whole cycle: a second blow or a critical would change
  // the sum.
  EXPECT_FLOAT_EQ(monster.currentHealthPoint, 1.0e6f - 130.0f);

  // Idle starts the next cycle at once: the target is still ready and in range.
  test.Step(2, kFrame);
  EXPECT_TRUE(hero.IsCurrentState<CharacterAttackState>());
  // The flag has to be cleared on entering the state again, otherwise the new cycle would count
  // its blow as already struck.
  EXPECT_FALSE(hero.GetState<CharacterAttackState>().isAttacked);
}

TEST_F(CharacterTest, TargetOutOfRangeOnEnteringAttackTurnsIntoRunTheNextFrame) {
  Monster& monster = scene.MakeMonster({8.0f, 0.0f, 0.0f}, 100.0f);
  Character& hero = scene.MakeHero("hero_aldric", ClassType::Fighter, 1, 1, {0.0f, 0.0f, 0.0f});
  StepPastAppearance(test);
  hero.AttackTarget(&monster);
  test.Step(1, kFrame);
  // The attack state is entered whatever the distance; it finds the target too far, leaves
  // isAttackReady false and hands over to Run on the next frame.
  EXPECT_TRUE(hero.IsCurrentState<CharacterAttackState>());
  EXPECT_FALSE(hero.GetState<CharacterAttackState>().isAttackReady);
  test.Step(1, kFrame);
  EXPECT_TRUE(hero.IsCurrentState<CharacterRunState>());
  // Ran in and fought: the distance is measured in the plane, whatever the depth.
  test.Step(5 * 64, kFrame);
  EXPECT_LT(monster.currentHealthPoint, 100.0f);
  // Depth is kept equal to height as the hero moves.
  EXPECT_FLOAT_EQ(hero.transform().position().z, hero.transform().position().y);
}

TEST_F(CharacterTest, DamageRollAppliesLevelAttackRatePowerBuffAndCriticals) {
  // A grade-1 Fighter: 130 attack, 3 per level. Level 5 with an attack rate of 0.5 makes
  // (130 + 12) x 1.5 = 213.
  struct Case {
    const char* name;
    bool power;
    float criticalChance;
    // The scripted random number. A blow is critical when it is below the chance times 100, so a
    // chance of 0.05 accepts 4 and rejects 5.
    int32_t drawn;
    float expected;
    bool critical;
  };
  // The power buff doubles 213 to 426. A critical multiplies by 2.5, which already includes the
  // 0.5 bonus added below, and the two factors combine.
  const Case cases[] = {
      {"plain", false, 0.0f, 1, 213.0f, false},
      {"power buff", true, 0.0f, 1, 426.0f, false},
      {"critical under the buff", true, 1.0f, 99, 426.0f * 2.5f, true},
      {"chance 0.05 crits on 4", false, 0.05f, 4, 213.0f * 2.5f, true},
      {"chance 0.05 misses on 5", false, 0.05f, 5, 213.0f, false},
      {"chance 0 never crits on 1", false, 0.0f, 1, 213.0f, false},
  };
  Character& hero = scene.MakeHero("hero_aldric", ClassType::Fighter, 1, 5, {0.0f, 0.0f, 0.0f});
  AddBonus(PassiveType::AttackRate_Total, 0.5f);
  AddBonus(PassiveType::CriticalDamage_Total, 0.5f);
  UserData& record = UserData::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    record.SetEnablePower(c.power);
    // The pass is switched together with the buff so that the buff's remaining time plays no part
    // here.
    record.SetPowerPass(c.power);
    AddBonus(PassiveType::CriticalChance_Total, c.criticalChance);
    auto& script = FighterScene::Script({c.drawn});
    const Character::Damage damage = hero.RollDamage();
    // The draw is used up even when the chance is 0, so a roll takes its number from the sequence
    // in every case.
    EXPECT_EQ(script.Remaining(), 0u);
    EXPECT_FLOAT_EQ(damage.amount, c.expected);
    EXPECT_EQ(damage.isCritical, c.critical);
  }
}

TEST_F(CharacterTest, PowerBuffCountsWhileItsTimeRunsOrWithThePass) {
  Character& hero = scene.MakeHero("hero_aldric", ClassType::Fighter, 1, 1, {0.0f, 0.0f, 0.0f});
  UserData& record = UserData::Instance();
  const DateTime now = ServerTime::Current().Time();
  struct Case {
    bool enabled;
    bool timeLeft;
    bool pass;
    float expected;
  };
  // The buff needs the switch to be on, plus either time left or the pass. With the switch off,
  // time and pass together still give the plain 130.
  const Case cases[] = {{true, true, false, 260.0f},
                        {true, false, true, 260.0f},
                        {true, false, false, 130.0f},
                        {false, true, true, 130.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.enabled << c.timeLeft << c.pass);
    record.SetEnablePower(c.enabled);
    record.SetPowerPass(c.pass);
    record.SetEnablePowerBuffTime(c.timeLeft ? now + TimeSpan::FromSeconds(60)
                                             : now - TimeSpan::FromSeconds(1));
    // A draw of 50 can't be critical without a critical bonus, so the amount shows the buff alone.
    FighterScene::Script({50});
    EXPECT_FLOAT_EQ(hero.RollDamage().amount, c.expected);
  }
}

TEST_F(CharacterTest, KnockbackIsResistedByTheResistanceRoll) {
  struct Case {
    float resistance;
    int32_t drawn;
    bool thrown;
  };
  // The throw is resisted when the draw is below the resistance times 100: at 0.25 a draw of 24
  // resists and 25 does not.
  const Case cases[] = {{1.0f, 99, false}, {0.0f, 1, true}, {0.25f, 24, false}, {0.25f, 25, true}};
  Monster& monster = scene.MakeMonster({3.0f, 0.0f, 0.0f}, 100.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.resistance << " against " << c.drawn);
    Character& hero = scene.MakeHero("hero_aldric", ClassType::Knight, 1, 1, {0.0f, 0.0f, 0.0f});
    // Registered under the hero's own id, unlike AddBonus, which adds without one.
    scene.passives().AddPassive(hero.data->id,
                                Passive{"test", PassiveType::ResistKnockback_Self, c.resistance});
    hero.target = &monster;
    test.Step(1, kFrame);
    FighterScene::Script({c.drawn});
    hero.Knockback(1.0f);
    test.Step(1, kFrame);
    EXPECT_EQ(hero.IsCurrentState<CharacterKnockbackState>(), c.thrown);
  }
}

TEST_F(CharacterTest, KnockbackThrowsFiveUnitsStraightAwayWithinTheFieldsHeights) {
  struct Case {
    Vector3 hero;
    Vector3 monster;
    Vector2 landing;
  };
  // The landing point is the hero's position plus five units along the line from monster to hero,
  // with y then held to -1.5..3. In the second case (0, 1) + (-3, 4) = (-3, 5) is cut to (-3, 3),
  // and x is not shortened to match. The monster's depth of 7 in the first case has no effect.
  const Case cases[] = {
      {{0.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 7.0f}, {-5.0f, 0.0f}},
      // Thrown up and back along (-3, 4), stopped at the top of the field.
      {{0.0f, 1.0f, 0.0f}, {3.0f, -3.0f, 0.0f}, {-3.0f, 3.0f}},
      {{0.0f, -1.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, {0.0f, -1.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.landing.x << "," << c.landing.y);
    Monster& monster = scene.MakeMonster(c.monster, 100.0f);
    Character& hero = scene.MakeHero("hero_aldric", ClassType::Knight, 1, 1, c.hero);
    StepPastAppearance(test);
    hero.target = &monster;
    FighterScene::Script({1});
    hero.Knockback(1.0f);
    test.Step(1, kFrame);
    const auto& knockback = hero.GetState<CharacterKnockbackState>();
    EXPECT_FLOAT_EQ(knockback.targetPosition.x, c.landing.x);
    EXPECT_FLOAT_EQ(knockback.targetPosition.y, c.landing.y);
    // 20 units a second, until within a unit of the landing point.
    int frames = 1;
    // A full throw of five units has four to cover at 0.3125 a frame, about 13 frames; 64 only
    // bounds the loop. The third case begins half a unit from its landing point, so it has nothing
    // to cover.
    while (hero.IsCurrentState<CharacterKnockbackState>() && frames < 64) {
      test.Step(1, kFrame);
      ++frames;
    }
    EXPECT_TRUE(hero.IsCurrentState<CharacterIdleState>());
    EXPECT_LE(Vector2::Distance(hero.transform().position().xy(), c.landing), 1.0f);
    // Both fighters go before the next case makes its own pair, and the step gives their removal a
    // frame to happen.
    GameObject::Destroy(&monster.gameObject());
    GameObject::Destroy(&hero.gameObject());
    test.Step(1, kFrame);
  }
}

TEST_F(CharacterTest, ClassSpeedsRunWithTheMoveSpeedBonusAndWalkAtHalfTheClassSpeed) {
  // A Theif runs at 5 + 5 x 0.2 = 6 units a second and strolls at 2.5.
  Monster& monster = scene.MakeMonster({40.0f, 0.0f, 0.0f}, 100.0f);
  Character& hero = scene.MakeHero("hero_pip", ClassType::Theif, 1, 1, {0.0f, 0.0f, 0.0f});
  AddBonus(PassiveType::MoveSpeed_Total, 0.2f);
  StepPastAppearance(test);
  hero.AttackTarget(&monster);
  // The first frame enters the attack, which finds the target out of range, and the second turns
  // it into Run.
  test.Step(2, kFrame);
  test.Step(1, kFrame);
  ASSERT_TRUE(hero.IsCurrentState<CharacterRunState>());
  EXPECT_FLOAT_EQ(hero.GetState<CharacterRunState>().moveSpeed, 6.0f);
  const float start = hero.transform().position().x;
  test.Step(64, kFrame);
  // 64 frames make one second, so the distance covered equals the speed.
  EXPECT_NEAR(hero.transform().position().x - start, 6.0f, 1e-3f);
  EXPECT_EQ(hero.animator->CurrentStateName(), "Run");

  // No target: the attack falls back to Run, the run to Walk.
  hero.AttackTarget(nullptr);
  test.Step(4, kFrame);
  ASSERT_TRUE(hero.IsCurrentState<CharacterWalkState>());
  // The state holds the full class speed without the move bonus; the halving shows only in the
  // distance walked, 2.5 units in a second.
  EXPECT_FLOAT_EQ(hero.GetState<CharacterWalkState>().moveSpeed, 5.0f);
  const Vector3 walkStart = hero.transform().position();
  test.Step(64, kFrame);
  EXPECT_NEAR(hero.transform().position().x - walkStart.x, 2.5f, 1e-3f);
  EXPECT_FLOAT_EQ(hero.transform().position().y, walkStart.y);
}

TEST_F(CharacterTest, WalkingHeroGoesIdleOnceTheTargetIsReadyAndIdleWithoutOneStaysStill) {
  Monster& monster = scene.MakeMonster({20.0f, 0.0f, 0.0f}, 100.0f);
  Character& hero = scene.MakeHero("hero_aldric", ClassType::Knight, 1, 1, {0.0f, 0.0f, 0.0f});
  // The monster is still coming into view: not ready, so the hero walks on.
  hero.target = &monster;
  // The target and state are set directly, not through AttackTarget, so the hero begins in Walk
  // instead of an attack.
  hero.ChangeState<CharacterWalkState>();
  test.Step(10, kFrame);
  EXPECT_TRUE(hero.IsCurrentState<CharacterWalkState>());
  StepPastAppearance(test);
  // Only leaving Walk is checked: with a ready target, Idle may already have passed on to another
  // state.
  EXPECT_FALSE(hero.IsCurrentState<CharacterWalkState>());

  // The target is cleared before entering Idle, because Idle with a ready target would start an
  // attack.
  hero.target = nullptr;
  hero.ChangeState<CharacterIdleState>();
  test.Step(1, kFrame);
  const Vector3 still = hero.transform().position();
  test.Step(64, kFrame);
  EXPECT_TRUE(hero.IsCurrentState<CharacterIdleState>());
  EXPECT_EQ(hero.transform().position(), still);
}

TEST_F(CharacterTest, HeroCopyHasItsOwnAnimatorAndAShadowUnderIt) {
  Character& hero = scene.MakeHero("hero_aldric", ClassType::Knight, 1, 1, {0.0f, 0.0f, 0.0f});
  // The animator has to be the copy's own component; one shared with the template would tie the
  // heroes' animations together.
  EXPECT_EQ(hero.animator, hero.gameObject().GetComponent<AnimationStatePlayer>());
  GameObject* shadow = hero.gameObject().Find("Shadow");
  ASSERT_NE(shadow, nullptr);
  EXPECT_TRUE(shadow->activeSelf());
  EXPECT_EQ(shadow->transform().localPosition(), Vector3(0.0f, 0.0f, -10.0f));
  EXPECT_EQ(shadow->transform().localScale(), Vector3(1.6f, 0.3f, 1.0f));
  // The template itself never woke: it has no shadow of its own.
  EXPECT_EQ(scene.factory->Find("hero_aldric")->Find("Shadow"), nullptr);
}

}  // namespace
}  // namespace vanguard
