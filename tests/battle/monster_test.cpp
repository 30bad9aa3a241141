#include "battle/monster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "battle/character.h"
#include "battle/character_camera.h"
#include "battle/character_knockback_state.h"
#include "battle/fighter_scene.h"
#include "battle/monster_appear_state.h"
#include "battle/monster_attack_state.h"
#include "battle/monster_die_state.h"
#include "battle/monster_health_point_slider.h"
#include "battle/monster_idle_state.h"
#include "battle/monster_run_state.h"
#include "battle/stage_master.h"
#include "definitions/stage_data.h"
#include "engine/animation_state_player.h"
#include "engine/game_object.h"
#include "engine/skeletal_animation_player.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace vanguard {
namespace {

using fighter_test::FighterScene;
using fighter_test::kFrame;
using fighter_test::RecordingBattleToasts;
using fighter_test::StageScene;
using fighter_test::StepPastAppearance;

class MonsterTest : public ::testing::Test {
 protected:
  TestWorld test;
  FighterScene scene;
};

TEST_F(MonsterTest, TargetIsTheNearestHeroInThePlaneAndTheFirstAmongEquals) {
  Monster& monster = scene.MakeMonster({0.0f, 0.0f, 0.0f}, 100.0f);
  Character& left = scene.MakeHero("hero_aldric", ClassType::Knight, 1, 1, {-2.0f, 0.0f, 0.0f});
  Character& right = scene.MakeHero("hero_aldric", ClassType::Knight, 1, 1, {2.0f, 0.0f, 0.0f});
  // Near in x-y, far in depth: depth does not count.
  Character& deep = scene.MakeHero("hero_aldric", ClassType::Knight, 1, 1, {0.0f, 2.5f, 40.0f});
  float distance = 0.0f;

  const std::vector<Character*> leftFirst{&left, &right};
  monster.SetCharacters(scene.keeper(), leftFirst);
  EXPECT_EQ(monster.GetTarget(distance), &left);
  EXPECT_FLOAT_EQ(distance, 2.0f);
  const std::vector<Character*> rightFirst{&right, &left};
  monster.SetCharacters(scene.keeper(), rightFirst);
  EXPECT_EQ(monster.GetTarget(distance), &right);
  const std::vector<Character*> withDeep{&left, &deep};
  monster.SetCharacters(scene.keeper(), withDeep);
  EXPECT_EQ(monster.GetTarget(distance), &left);

  const std::vector<Character*> nobody;
  monster.SetCharacters(scene.keeper(), nobody);
  EXPECT_EQ(monster.GetTarget(distance), nullptr);
  EXPECT_EQ(distance, std::numeric_limits<float>::max());
}

TEST_F(MonsterTest, AppearsForASecondThenRunsToTheHeroAndStrikesInRange) {
  Monster& monster = scene.MakeMonster({10.0f, 0.0f, 0.0f}, 100.0f);
  Character& hero = scene.MakeHero("hero_aldric", ClassType::Knight, 1, 1, {0.0f, 0.0f, 0.0f});
  const std::vector<Character*> party{&hero};
  monster.SetCharacters(scene.keeper(), party);
  monster.ChangeAppearState();

  test.Step(63, kFrame);
  EXPECT_TRUE(monster.IsCurrentState<MonsterAppearState>());
  EXPECT_FALSE(monster.IsReady());
  test.Step(3, kFrame);  // the second is up: Idle, which sees the hero out of reach
  EXPECT_TRUE(monster.IsReady());
  test.Step(1, kFrame);
  ASSERT_TRUE(monster.IsCurrentState<MonsterRunState>());
  // Without a stage controller the band defaults apply: 3 units a second, reach 3.
  const float start = monster.transform().position().x;
  test.Step(64, kFrame);
  EXPECT_NEAR(start - monster.transform().position().x, 3.0f, 1e-3f);
  EXPECT_FLOAT_EQ(monster.transform().position().z, monster.transform().position().y + 0.01f);
  EXPECT_EQ(monster.animator->CurrentStateName(), "Run");

  test.Step(2 * 64, kFrame);
  ASSERT_TRUE(monster.IsCurrentState<MonsterAttackState>());
  EXPECT_EQ(monster.animator->CurrentStateName(), "Attack");
  EXPECT_FALSE(monster.GetState<MonsterAttackState>().isKnockback);
}

TEST_F(MonsterTest, HealthBelowOneIsDeathAndAHitShakesTheCameraThreeTimesInTen) {
  Monster& monster = scene.MakeMonster({0.0f, 0.0f, 0.0f}, 50.5f);
  int shakes = 0;
  const Subscription shaking = CharacterCamera::ShakeCameraEvent.Subscribe([&] { ++shakes; });
  StepPastAppearance(test);

  FighterScene::Script({29});
  EXPECT_TRUE(monster.GetDamage(50.0f));
  EXPECT_FLOAT_EQ(monster.currentHealthPoint, 0.5f);
  EXPECT_TRUE(monster.IsDie());
  EXPECT_EQ(shakes, 1);
  test.Step(1, kFrame);
  EXPECT_TRUE(monster.IsCurrentState<MonsterDieState>());
  EXPECT_FALSE(monster.IsReady());
  EXPECT_EQ(monster.animator->CurrentStateName(), "Dead");

  FighterScene::Script({30});
  monster.GetDamage(10.0f);
  EXPECT_EQ(shakes, 1);
  EXPECT_FLOAT_EQ(monster.currentHealthPoint, -9.5f);
}

TEST_F(MonsterTest, HealthBarShowsTheStageTheHealthLeftAndTheBossTimer) {
  GameObject& canvas = GameObject::Create("Canvas");
  MonsterHealthPointSlider& bar = GameScene::BuildHealthBar(canvas);
  Monster& monster = scene.MakeMonster({0.0f, 0.0f, 0.0f}, 200.0f);
  monster.AttachSlider(7, bar);
  EXPECT_EQ(bar.textName->text(), "Stage 7");
  EXPECT_FLOAT_EQ(bar.slider->value(), 1.0f);

  monster.SetTime(0.0f);
  EXPECT_FALSE(bar.objectTime->activeSelf());
  EXPECT_TRUE(bar.objectMonsterIcon->activeSelf());

  monster.SetTime(10.0f);
  monster.ChangeAppearState();
  EXPECT_TRUE(bar.objectTime->activeSelf());
  EXPECT_FALSE(bar.objectMonsterIcon->activeSelf());
  EXPECT_EQ(bar.textTime->text(), "10s");
  // The countdown waits for the appearance to end.
  test.Step(64, kFrame);
  EXPECT_FLOAT_EQ(monster.time, 10.0f);
  EXPECT_EQ(bar.textTime->text(), "10s");
  // Idle is entered in the 65th frame, and the clock runs from that frame on.
  test.Step(35, kFrame);
  EXPECT_FLOAT_EQ(monster.time, 10.0f - 35.0f * kFrame);
  EXPECT_EQ(bar.textTime->text(), "9s");

  FighterScene::Script({99});
  monster.GetDamage(50.0f);
  EXPECT_FLOAT_EQ(bar.slider->value(), 0.75f);
}

// A stage controller that is not running: only the boss flag is read from it.
class BossFlag {
 public:
  BossFlag() {
    GameObject& object = GameObject::Create("StageFlag");
    object.SetActive(false);
    stage_ = &object.AddComponent<StageMaster>();
    stage_->isStageBoss = true;
    previous_ = StageMaster::instance;
    StageMaster::instance = stage_;
  }
  ~BossFlag() {
    if (StageMaster::instance == stage_) StageMaster::instance = previous_;
  }
  BossFlag(const BossFlag&) = delete;
  BossFlag& operator=(const BossFlag&) = delete;

 private:
  StageMaster* stage_ = nullptr;
  StageMaster* previous_ = nullptr;
};

TEST_F(MonsterTest, BossSpecialBlowAnnouncesItselfAndThrowsThePartyBackWhenItEnds) {
  RecordingBattleToasts toasts;
  Monster& monster = scene.MakeMonster({1.0f, 0.0f, 0.0f}, 1000.0f);
  Character& near = scene.MakeHero("hero_aldric", ClassType::Knight, 1, 1, {0.0f, 0.0f, 0.0f});
  Character& far = scene.MakeHero("hero_aldric", ClassType::Knight, 1, 1, {-2.0f, 0.0f, 0.0f});
  const std::vector<Character*> party{&near, &far};
  monster.SetCharacters(scene.keeper(), party);
  StepPastAppearance(test);
  ASSERT_TRUE(monster.IsCurrentState<MonsterIdleState>());

  {
    // Outside a boss fight the special blow is never even drawn for.
    auto& script = FighterScene::Script({});
    test.Step(2, kFrame);
    ASSERT_TRUE(monster.IsCurrentState<MonsterAttackState>());
    EXPECT_EQ(script.Remaining(), 0u);
    test.Step(64, kFrame);
    EXPECT_TRUE(toasts.shown.empty());
  }

  BossFlag boss;
  while (!monster.IsCurrentState<MonsterIdleState>()) test.Step(1, kFrame);
  // The special blow (9 < 10); when it ends the near hero resists (0.5 x 100 > 40) and
  // the far one does not (0 x 100 > 40 fails).
  scene.passives().AddPassive(near.data->id,
                              Passive{"test", PassiveType::ResistKnockback_Self, 0.5f});
  auto& script = FighterScene::Script({9, 40, 40});
  test.Step(1, kFrame);
  ASSERT_TRUE(monster.IsCurrentState<MonsterAttackState>());
  EXPECT_TRUE(monster.GetState<MonsterAttackState>().isKnockback);
  EXPECT_EQ(monster.animator->CurrentStateName(), "Skill");
  ASSERT_EQ(toasts.shown.size(), 1u);
  EXPECT_EQ(toasts.shown[0].first, BattleToasts::ColorType::Yellow);
  EXPECT_EQ(toasts.shown[0].second, "The boss's blow throws your party back!");
  EXPECT_EQ(script.Remaining(), 2u);

  // The skill lasts as long as its animation state.
  const float length = monster.animator->CurrentStateLength();
  const int frames = static_cast<int>(std::ceil(length / kFrame));
  // The frame that entered the blow counted the first frame of it.
  test.Step(frames - 2, kFrame);
  EXPECT_EQ(script.Remaining(), 2u);
  test.Step(1, kFrame);
  EXPECT_EQ(script.Remaining(), 0u);
  // The heroes step after the monster that was made before them, so the throw starts in
  // the frame the blow ends.
  EXPECT_TRUE(far.IsCurrentState<CharacterKnockbackState>());
  EXPECT_FALSE(near.IsCurrentState<CharacterKnockbackState>());
  test.Step(1, kFrame);
  EXPECT_TRUE(monster.IsCurrentState<MonsterIdleState>());
}

TEST_F(MonsterTest, SkeletalModelsSwingForTheSkillAndWalkForTheRun) {
  GameObject& object = GameObject::Create("Skeleton");
  object.SetActive(false);
  auto& skeleton = object.AddComponent<SkeletalAnimationPlayer>();
  skeleton.DefineAnimation("Idle", 1.0f);
  skeleton.DefineAnimation("Walk", 0.8f);
  skeleton.DefineAnimation("Attack", 0.7f);
  skeleton.DefineAnimation("Dead", 1.5f);
  auto& monster = object.AddComponent<Monster>();
  object.SetActive(true);
  ASSERT_EQ(monster.animation, &skeleton);
  EXPECT_FLOAT_EQ(monster.GetAttackDelay(), 1.0f);  // nothing plays yet

  struct Case {
    AnimationType state;
    const char* shown;
    bool loop;
    float length;
  };
  const Case cases[] = {{AnimationType::Skill, "Attack", false, 0.7f},
                        {AnimationType::Run, "Walk", true, 0.8f},
                        {AnimationType::Idle, "Idle", true, 1.0f},
                        {AnimationType::Dead, "Dead", false, 1.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    monster.PlayAnimation(c.state);
    const auto* entry = skeleton.GetCurrent(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->animationName, c.shown);
    EXPECT_EQ(entry->loop, c.loop);
    EXPECT_FLOAT_EQ(monster.GetAttackDelay(), c.length);
  }
}

class MonsterStageTest : public ::testing::Test {
 protected:
  // Starts stage 1 and waits for the blind to lift, then calls the party off so that only
  // the test deals damage.
  Monster& StartQuietly() {
    scene.stage->StartStage(1);
    test.Step(48, kFrame);
    scene.stage->StopCharacters();
    return *scene.stage->currentMonster;
  }

  TestWorld test;
  StageScene scene;
};

TEST_F(MonsterStageTest, SecondBlowWhileDyingRestartsTheTwoSecondDeath) {
  Monster& monster = StartQuietly();
  std::vector<int32_t> killCounts;
  const Subscription counting = StageMaster::StageMonsterKillCountUpdated.Subscribe(
      [&](int32_t count) { killCounts.push_back(count); });

  monster.GetDamage(monster.currentHealthPoint + 5.0f);
  test.Step(96, kFrame);  // 1.5 s into the death
  ASSERT_TRUE(monster.IsCurrentState<MonsterDieState>());
  monster.GetDamage(1.0f);
  test.Step(127, kFrame);  // 0.5 s would have ended the first death long ago
  EXPECT_TRUE(killCounts.empty());
  test.Step(2, kFrame);  // two seconds after the second blow
  EXPECT_EQ(killCounts, std::vector<int32_t>{1});
  EXPECT_EQ(scene.stage->currentKillCount, 1);
  test.Step(3 * 64, kFrame);
  EXPECT_EQ(killCounts.size(), 1u);  // told once
}

TEST_F(MonsterStageTest, BossTimerStartsAfterTheAppearanceAndRunsOutIntoTimeOver) {
  StartQuietly();
  scene.stage->TryBoss();
  test.Step(13, kFrame);  // the blind is in: the boss is placed
  Monster* boss = scene.stage->currentMonster;
  ASSERT_NE(boss, nullptr);
  ASSERT_TRUE(scene.stage->isStageBoss);
  const float bossTime = scene.stage->currentStageData->bossTime;
  EXPECT_FLOAT_EQ(boss->time, bossTime);
  EXPECT_EQ(scene.healthBar->textName->text(), "Boss Stage 1");
  test.Step(48, kFrame);
  scene.stage->StopCharacters();

  bool normalPlaced = false;
  const Subscription placing = StageMaster::StageStarted.Subscribe(
      [&](bool isBoss, Monster*) { normalPlaced = normalPlaced || !isBoss; });
  // Placed 48 frames ago and entering its appearance the frame after: 16 frames to go,
  // then the clock runs from the frame Idle is entered. 1/64 s frames sum to bossTime
  // exactly, and reaching 0 is running out.
  test.Step(16, kFrame);
  EXPECT_FLOAT_EQ(boss->time, bossTime);
  const int countdown = static_cast<int>(std::ceil(bossTime / kFrame));
  test.Step(countdown - 1, kFrame);
  EXPECT_FLOAT_EQ(boss->time, kFrame);
  EXPECT_FALSE(normalPlaced);
  test.Step(1, kFrame);
  EXPECT_LE(boss->time, 0.0f);
  test.Step(13, kFrame);  // the blind's fade-in, then the normal monster
  EXPECT_TRUE(normalPlaced);
  EXPECT_FALSE(scene.stage->isStageBoss);
  EXPECT_EQ(scene.stage->stageNumber, 1);
}

}  // namespace
}  // namespace vanguard
