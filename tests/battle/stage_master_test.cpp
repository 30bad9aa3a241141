/*
 * Drives the stage master inside the game scene and checks what stages, kills, boss fights, blind
 * transitions, speed bonuses and boss rewards do to the battle, the saved record, the ranking and
 * the sound. The fixture supplies the scene; a test usually writes the record first, calls
 * StartGame(), then kills monsters or asks for a transition and waits for the placement behind the
 * blind. Events are collected through local subscriptions, and random rolls are replaced by
 * scripted ones where the outcome depends on them. Tests that loop over cases either rebuild the
 * scene for each case or carry expected totals from one case to the next.
 */
#include "battle/stage_master.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "battle/character.h"
#include "battle/game_scene_fixture.h"
#include "battle/model_template_factory.h"
#include "battle/monster.h"
#include "battle/pool_manager.h"
#include "battle/pools.h"
#include "definitions/game_definitions.h"
#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/random.h"
#include "engine/scripted_random.h"
#include "engine/time.h"
#include "engine/time_span.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "presentation/sound_master.h"
#include "progress/passive_master.h"
#include "progress/user_data.h"
#include "screens/common/ui_toast_message.h"
#include "support/recording_audio_output.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

using StageFlowTest = GameSceneTest;

TEST_F(StageFlowTest, SceneStartPlacesTheSavedStageBehindTheBlindAndSavesItWhenTheFightBegins) {
  user().SetLastPlayingStage(7);
  user().SetLastClearedStage(9);
  std::vector<int32_t> counts;
  // Subscribed before StartGame(), because the single zero expected below is raised while the
  // scene starts. The vector is declared before the subscription, so it is destroyed after it and
  // the callback never writes to a dead vector.
  Subscription counted =
      StageMaster::StageMonsterKillCountUpdated.Subscribe([&](int32_t c) { counts.push_back(c); });
  StartGame();

  EXPECT_EQ(stage().stageNumber, 7);
  EXPECT_EQ(stage().currentStageData, &stage().GetCurrentData(7));
  EXPECT_EQ(counts, std::vector<int32_t>{0});
  // The start-up report is the best stage, whatever the rebirths.
  EXPECT_EQ(ranking_.scores, std::vector<int32_t>{9});

  // Placed at the peak of the blind; the heroes are sent in when it has faded out.
  Monster& monster = *stage().currentMonster;
  const StageData& band = *stage().currentStageData;
  // The stage number itself scales the health, so stage 7 adds the per-stage amount seven times to
  // the band's base.
  EXPECT_FLOAT_EQ(monster.maxHealthPoint, band.defaultHealPoint + band.healthPoint_Add * 7);
  EXPECT_FLOAT_EQ(monster.currentHealthPoint, monster.maxHealthPoint);
  EXPECT_EQ(monster.time, 0.0f);
  EXPECT_FALSE(stage().isStageBoss);
  EXPECT_EQ(monster.characters, &stage().characters);
  const GameObject* model = ModelTemplateFactory::instance->Find(band.monsterModel);
  EXPECT_EQ(monster.transform().localScale(), model->transform().localScale());
  EXPECT_EQ(monster.transform().localPosition(), Vector3::zero());
  // The wide tolerance allows the check to fall a frame or so beside the exact peak.
  EXPECT_NEAR(stage().imageBlind->color().a, 1.0f, 0.1f);
  for (Character* hero : stage().characters) EXPECT_EQ(hero->target, nullptr);

  // The whole blind lasts 0.7 s, so 0.55 s from its peak covers the fade-out.
  Seconds(0.55f);
  EXPECT_NEAR(stage().imageBlind->color().a, 0.0f, 1e-4f);
  for (Character* hero : stage().characters) EXPECT_EQ(hero->target, &monster);

  // A started stage counts as played once its fight begins, not when it is asked for.
  stage().StartStage(9);
  ASSERT_TRUE(WaitForPlacement(false, 1.0f));
  EXPECT_EQ(stage().stageNumber, 9);
  // The monster of stage 9 is already on the field here, yet the store still holds 7. Only the end
  // of the fade-out writes the new number.
  EXPECT_EQ(test().store().GetInt("lastplayingstage"), 7);
  Seconds(0.55f);
  EXPECT_EQ(test().store().GetInt("lastplayingstage"), 9);
}

TEST_F(StageFlowTest, NormalKillsCountToTheTargetAndKeepPayingGoldAfterIt) {
  StartGame();
  PlayWithKillTarget(5);
  const StageData& band = *stage().currentStageData;
  // The counts and the gold sum below are computed from these two values, so a change in the
  // definitions stops the test here instead of failing further down.
  ASSERT_EQ(band.normalMonsterCount, 5);
  ASSERT_EQ(band.GetRewardGold(1), 10);
  std::vector<int32_t> counts;
  Subscription counted =
      StageMaster::StageMonsterKillCountUpdated.Subscribe([&](int32_t c) { counts.push_back(c); });

  const int32_t goldBefore = user().Gold();
  // Two kills more than the target: the event goes on being raised but repeats 5, while each of
  // the seven kills still pays its 10 gold.
  for (int kill = 0; kill < 7; ++kill) ASSERT_TRUE(KillCurrentMonster());
  EXPECT_EQ(counts, (std::vector<int32_t>{1, 2, 3, 4, 5, 5, 5}));
  EXPECT_EQ(stage().currentKillCount, 5);
  EXPECT_EQ(user().Gold(), goldBefore + 7 * 10);
  EXPECT_EQ(stage().stageNumber, 1);
  // Meeting the target does not bring the boss by itself. That takes TryBoss() or the auto-boss
  // setting.
  EXPECT_EQ(bossPlacements_, 0);
}

TEST_F(StageFlowTest, GoldBonusAddsTheWholePartOfItsShare) {
  StartGame();
  PassiveMaster::instance->AddPassive("t_test", PassiveType::GoldBonus, 0.25f);
  const int32_t goldBefore = user().Gold();
  ASSERT_TRUE(KillCurrentMonster());
  // 10 gold at stage 1, and 2.5 more of which the whole part counts.
  EXPECT_EQ(user().Gold(), goldBefore + 12);
}

TEST_F(StageFlowTest, KillGoldStopsAtTheRecordsGoldLimit) {
  StartGame();
  // Three below the limit with a reward of 10: the sum would pass the limit by 7, so the gold has
  // to be cut off at the limit.
  user().SetGold(UserData::maximumGold - 3);
  ASSERT_TRUE(KillCurrentMonster());
  EXPECT_EQ(user().Gold(), UserData::maximumGold);
}

TEST_F(StageFlowTest, BossCallEmptiesTheFieldThenPlacesABiggerTimedBossWithItsAnnouncement) {
  StartGame();
  for (int kill = 0; kill < 5; ++kill) ASSERT_TRUE(KillCurrentMonster());
  const StageData& band = *stage().currentStageData;

  stage().TryBoss();
  // The boss flag is set and the field emptied within the call itself. The boss appears only at
  // the peak of the blind, so in between currentMonster is null and must not be dereferenced.
  EXPECT_TRUE(stage().isStageBoss);
  EXPECT_EQ(stage().currentMonster, nullptr);
  ASSERT_TRUE(WaitForPlacement(true, 1.0f));

  Monster& boss = *stage().currentMonster;
  EXPECT_EQ(lastPlaced_, &boss);
  // The boss rate multiplies the complete stage health, base and per-stage share together, not
  // just one of them.
  EXPECT_FLOAT_EQ(boss.maxHealthPoint,
                  (band.defaultHealPoint + band.healthPoint_Add * 1) * band.bossHealthPointRate);
  const GameObject* model = ModelTemplateFactory::instance->Find(band.monsterModel);
  EXPECT_EQ(boss.transform().localScale(), model->transform().localScale() * 1.5f);
  EXPECT_EQ(boss.time, band.bossTime);
  EXPECT_EQ(UIToastMessage::instance->textRed->text(), Localize("message.appearboss"));

  // The timer waits for the one-second appearance, then counts game time.
  Seconds(0.9f);
  EXPECT_EQ(boss.time, band.bossTime);
  // Now 2.0 s after the placement, of which the first second was the appearance. About 1 s should
  // be off the timer, and the bound of 1.5 s leaves room for frame rounding.
  Seconds(1.1f);
  EXPECT_LT(boss.time, band.bossTime);
  EXPECT_GT(boss.time, band.bossTime - 1.5f);
}

TEST_F(StageFlowTest, BossTimeOverGoesBackToBossReadyOfTheSameStage) {
  user().SetLastPlayingStage(4);
  StartGame();
  PlayWithKillTarget(5);
  for (int kill = 0; kill < 5; ++kill) ASSERT_TRUE(KillCurrentMonster());
  ASSERT_EQ(test().store().GetInt("lastplayingstage"), 4);
  stage().TryBoss();
  ASSERT_TRUE(WaitForPlacement(true, 1.0f));
  stage().currentMonster->SetHealthPoint(1e12f);  // nobody beats this one in time

  // Copied before the wait. The extra 3 s cover what the timer does not count: the one-second
  // appearance and the blind that brings the normal monster back.
  const float limit = stage().currentStageData->bossTime;
  ASSERT_TRUE(WaitForPlacement(false, limit + 3.0f));
  EXPECT_FALSE(stage().isStageBoss);
  // The kill count stays at the target after a lost boss fight, so the player does not have to
  // earn the next attempt again.
  EXPECT_EQ(stage().currentKillCount, 5);
  EXPECT_EQ(stage().stageNumber, 4);
  EXPECT_EQ(user().LastPlayingStage(), 4);
  EXPECT_EQ(user().LastClearedStage(), 1);
  // A time of zero marks a monster without a time limit, so the replacement must not inherit the
  // boss's timer.
  EXPECT_EQ(stage().currentMonster->time, 0.0f);

  // A time-over outside a boss fight changes nothing.
  stage().TimeOver(stage().currentMonster);
  // One second is longer than a whole blind, so a transition wrongly started by the call above
  // would have shown its effect by now.
  Seconds(1.0f);
  EXPECT_EQ(stage().stageNumber, 4);
  EXPECT_EQ(stage().currentKillCount, 5);

  stage().TryBoss();
  EXPECT_TRUE(WaitForPlacement(true, 1.0f));
}

// One boss kill: the record before it, and the best stage and ranking reports expected after it.
struct BossKillCase {
  int32_t playing;
  int32_t cleared;
  int32_t resets;
  int32_t expectedCleared;
  std::vector<int32_t> reports;  // after the start-up report
};

TEST_F(StageFlowTest, BossKillAdvancesTheStageAndSavesIt) {
  const std::vector<BossKillCase> cases = {
      {12, 10, 0, 13, {}},    // a new best, never reported before the first rebirth
      {12, 10, 1, 13, {13}},  // after a rebirth the new best is reported
      {5, 40, 1, 40, {}},     // replaying below the best changes only the stage played
  };
  for (const BossKillCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "stage " << c.playing << ", best " << c.cleared);
    // Called by hand so that each case gets a fresh scene and record. The framework's own SetUp()
    // is undone by the first pass and its final TearDown() matches the last SetUp(), so the calls
    // stay paired.
    TearDown();
    SetUp();
    user().SetLastPlayingStage(c.playing);
    user().SetLastClearedStage(c.cleared);
    user().SetResetCount(c.resets);
    StartGame();
    std::vector<int32_t> counts;
    // Subscribed after the start, so the start-up zero is not in the list. The one zero expected
    // below comes from entering the next stage, and the boss kill itself raises no count.
    Subscription counted = StageMaster::StageMonsterKillCountUpdated.Subscribe(
        [&](int32_t count) { counts.push_back(count); });
    const int32_t bossesBefore = user().GetQuestCount(QuestType::KillBoss);

    // Called without a single kill: TryBoss() does not check the kill target itself.
    stage().TryBoss();
    ASSERT_TRUE(WaitForPlacement(true, 1.0f));
    ASSERT_TRUE(KillCurrentMonster());

    EXPECT_EQ(stage().stageNumber, c.playing + 1);
    EXPECT_EQ(stage().currentKillCount, 0);
    EXPECT_FALSE(stage().isStageBoss);
    EXPECT_EQ(user().LastPlayingStage(), c.playing + 1);
    EXPECT_EQ(test().store().GetInt("lastplayingstage"), c.playing + 1);
    // The best stage becomes the stage just entered, not the one beaten, and never drops: beating
    // 12 gives 13 over a best of 10, while beating 5 gives 6, which leaves a best of 40 as it is.
    EXPECT_EQ(user().LastClearedStage(), c.expectedCleared);
    EXPECT_EQ(test().store().GetInt("lastclearedstage"), c.expectedCleared);
    // The list starts with the report made at scene start, which is the best stage from before the
    // kill.
    std::vector<int32_t> expectedReports{c.cleared};
    expectedReports.insert(expectedReports.end(), c.reports.begin(), c.reports.end());
    EXPECT_EQ(ranking_.scores, expectedReports);
    EXPECT_EQ(user().GetQuestCount(QuestType::KillBoss), bossesBefore + 1);
    EXPECT_EQ(counts, std::vector<int32_t>{0});
    const StageData& band = stage().GetCurrentData(c.playing + 1);
    EXPECT_EQ(stage().currentStageData, &band);
    EXPECT_FLOAT_EQ(stage().currentMonster->maxHealthPoint,
                    band.defaultHealPoint + band.healthPoint_Add * (c.playing + 1));
  }
}

TEST_F(StageFlowTest, AutoBossCallsTheBossOnTheKillThatMeetsTheTarget) {
  struct Case {
    bool enabled;
    bool pass;
    int buffSeconds;  // from now; negative: ran out
    bool calls;
  };
  // The boss is called when the setting is on and either the pass is owned or the buff still runs.
  // The last row has both pass and buff, but the setting is off, so nothing is called.
  const std::vector<Case> cases = {
      {true, false, 600, true},
      {true, true, -600, true},
      {true, false, -600, false},
      {false, true, 600, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "on " << c.enabled << " pass " << c.pass << " buff " << c.buffSeconds);
    TearDown();
    SetUp();
    StartGame();
    PlayWithKillTarget(5);
    user().SetEnableAutoBoss(c.enabled);
    user().SetAutoBossPass(c.pass);
    user().SetEnableAutoBossBuffTime(ServerTime::Current().Time() +
                                     TimeSpan::FromSeconds(c.buffSeconds));
    // The fifth kill is done by hand below, so that the state can be checked on the frame where
    // the count reaches 5, before any new monster is placed.
    for (int kill = 0; kill < 4; ++kill) ASSERT_TRUE(KillCurrentMonster());
    EXPECT_FALSE(stage().isStageBoss);
    stage().currentMonster->GetDamage(1e12f);
    ASSERT_TRUE(RunUntil([&] { return stage().currentKillCount == 5; }, 5.0f));
    EXPECT_EQ(stage().isStageBoss, c.calls);
    // A called boss leaves the field empty until the blind peaks. Without the call there is still
    // a monster in place.
    EXPECT_EQ(stage().currentMonster == nullptr, c.calls);
    // The same flag names the kind of the next placement: a boss when called, otherwise the next
    // normal monster.
    EXPECT_TRUE(WaitForPlacement(c.calls, 2.0f));
  }
}

TEST_F(StageFlowTest, TheNewestTransitionWinsAndItsPredecessorsCallbacksAreDropped) {
  StartGame();
  stage().TryBoss();
  // At 0.1 s the first blind is still closing, so its boss has not been placed when StartStage()
  // replaces it. The boss flag set by TryBoss() has to be taken back as well.
  Seconds(0.1f);
  stage().StartStage(3);
  Seconds(2.0f);
  EXPECT_EQ(bossPlacements_, 0);
  EXPECT_FALSE(stage().isStageBoss);
  EXPECT_EQ(stage().stageNumber, 3);
  EXPECT_EQ(user().LastPlayingStage(), 3);

  // With the field cleared no kill starts a transition of its own in between. Replaced
  // during its fade-out, the older transition's fadeOut never runs.
  stage().StopStage();
  std::vector<std::string> calls;
  stage().ShowBlind([&] { calls.push_back("in 1"); }, [&] { calls.push_back("out 1"); });
  // At 0.3 s the first blind is past its peak but not yet finished: its fadeIn has run and its
  // fadeOut is still pending.
  Seconds(0.3f);
  EXPECT_EQ(calls, std::vector<std::string>{"in 1"});
  stage().ShowBlind([&] { calls.push_back("in 2"); }, [&] { calls.push_back("out 2"); });
  Seconds(1.0f);
  EXPECT_EQ(calls, (std::vector<std::string>{"in 1", "in 2", "out 2"}));
  EXPECT_NEAR(stage().imageBlind->color().a, 0.0f, 1e-4f);

  // A transition started from another's fadeIn replaces it at once.
  calls.clear();
  stage().ShowBlind(
      [&] {
        calls.push_back("in 3");
        // ShowBlind() is entered again from within its own callback here, and with an empty
        // fadeIn. The outer transition must not go on to its fadeOut after the callback returns.
        stage().ShowBlind({}, [&] { calls.push_back("out 4"); });
      },
      [&] { calls.push_back("out 3"); });
  Seconds(2.0f);
  EXPECT_EQ(calls, (std::vector<std::string>{"in 3", "out 4"}));
}

TEST_F(StageFlowTest, BlindTimingFollowsGameSpeed) {
  StartGame();
  // A bonus of 1.0 on top of the base speed of 1 doubles game time.
  PassiveMaster::instance->AddPassive("t_speed", PassiveType::GameSpeed, 1.0f);
  ASSERT_FLOAT_EQ(Time::timeScale(), 2.0f);
  bool faded = false;
  stage().ShowBlind({}, [&] { faded = true; });
  Seconds(0.3f);  // 0.6 s of game time: not yet the whole 0.7 s
  EXPECT_FALSE(faded);
  // 0.4 s of real time is now 0.8 s of game time, past the 0.7 s the blind needs.
  Seconds(0.1f);
  EXPECT_TRUE(faded);
}

TEST_F(StageFlowTest, GameSpeedIsOnePlusTheBonusPlusTheBuffWhileItCounts) {
  struct Case {
    bool enabled;
    bool pass;
    int buffSeconds;
    float bonus;
    float scale;
  };
  // The scale is 1 + bonus, plus 0.3 when the setting is on and either the pass is owned or the
  // buff still runs. The second row gives 1 + 0.1 + 0.3 = 1.4, the fourth 1 + 0.2 = 1.2 because
  // neither applies.
  const std::vector<Case> cases = {
      {false, true, 600, 0.1f, 1.1f},  // switched off: buff time and pass are ignored
      {true, false, 600, 0.1f, 1.4f},  {true, true, -600, 0.0f, 1.3f},
      {true, false, -600, 0.2f, 1.2f}, {false, false, 0, 0.0f, 1.0f},
  };
  StartGame();
  // The cases share one scene and one passive id. Registering the id again replaces its value: the
  // second case expects 1.4, not 1.5, although the first already added 0.1.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "on " << c.enabled << " pass " << c.pass << " buff "
                                    << c.buffSeconds << " bonus " << c.bonus);
    // The settings come before the bonus, so the update that the bonus triggers sees the whole
    // case.
    user().SetEnableGameSpeed(c.enabled);
    user().SetGameSpeedPass(c.pass);
    user().SetEnableGameSpeedBuffTime(ServerTime::Current().Time() +
                                      TimeSpan::FromSeconds(c.buffSeconds));
    // Registering the bonus is itself a change the controller follows.
    PassiveMaster::instance->AddPassive("t_speed", PassiveType::GameSpeed, c.bonus);
    EXPECT_FLOAT_EQ(Time::timeScale(), c.scale);
  }
}

// Runs the game scene against an audio output that records what is started, and puts the former
// output back afterwards.
class StageSoundTest : public GameSceneTest {
 protected:
  void SetUp() override {
    // Registered before the scene is built, so that sounds started during its set-up are recorded
    // too.
    previous_ = AudioOutput::Register(&output);
    GameSceneTest::SetUp();
  }
  // The scene goes first: its players stop their voices on the way out.
  void TearDown() override {
    GameSceneTest::TearDown();
    AudioOutput::Register(previous_);
  }

  // A member of the fixture, so it outlives the scene and keeps its recordings when a test
  // rebuilds the scene.
  RecordingAudioOutput output;

 private:
  AudioOutput* previous_ = nullptr;
};

// The battle sits below the sound service: its music and its boss call reach the
// scene's sound service all the same, and a new band switches the music.
TEST_F(StageSoundTest, TheBandsMusicAndTheBossCallAreHeardThroughTheSoundService) {
  // Stage 19 is the last one before a band with other music, so a single boss kill crosses the
  // border.
  user().SetLastPlayingStage(19);
  StartGame();
  ASSERT_EQ(stage().currentStageData->bgm, SoundType::stagebgm);
  EXPECT_EQ(SoundMaster::Instance().currentBGM, SoundType::stagebgm);
  EXPECT_TRUE(output.Heard("stagebgm (loop)"));
  // Checked before the call, so that the sound heard below can only come from the boss fight.
  EXPECT_FALSE(output.Heard("boss"));

  stage().TryBoss();
  ASSERT_TRUE(WaitForPlacement(true, 1.0f));
  EXPECT_TRUE(output.Heard("boss"));
  ASSERT_TRUE(KillCurrentMonster());
  ASSERT_EQ(stage().stageNumber, 20);
  EXPECT_EQ(SoundMaster::Instance().currentBGM, SoundType::stage20);
  EXPECT_TRUE(output.Heard("stage20 (loop)"));
}

// Where nobody watches or listens (a headless run), the battle leaves out its damage
// numbers, hit sparks and sound effects, and plays exactly as it does on screen.
TEST_F(StageSoundTest, UnpresentedBattleShowsAndSoundsNothingAndPlaysTheSame) {
  // The first three fields are results of the battle and must match between the runs. The last two
  // measure the presentation and must be zero in the unpresented run.
  struct Outcome {
    int32_t stage = 0;
    int32_t gold = 0;
    float health = 0.0f;
    size_t mostShown = 0;  // damage numbers and hit sparks out at once
    size_t effects = 0;    // sounds started other than music
  };
  const auto play = [this](bool presented) {
    TearDown();
    SetUp();
    // The recorder still holds the sounds of the previous run, which would otherwise be counted
    // for this one.
    output.started.clear();
    // Set before StartGame(), so that the battle is unpresented from its first frame.
    test().world().SetPresented(presented);
    user().SetLastPlayingStage(19);
    StartGame();
    Outcome outcome;
    // Steps one frame at a time, 5400 in all, because numbers and sparks return to their pools
    // quickly and a longer step could miss them.
    for (int frame = 0; frame < 90 * 60; ++frame) {
      test().Step(1);
      size_t shown = 0;
      std::vector<const GameObject*> templates{stage().textPool};
      for (const Character* hero : stage().characters) templates.push_back(hero->hitEffect);
      for (const GameObject* made : templates) {
        // A template that was never spawned may have no pool at all, which counts as nothing
        // shown. Heroes sharing a hit effect count its copies more than once, which does not
        // matter where only zero or more than zero is tested.
        const auto pool = PoolManager::Pools().find(made);
        if (pool != PoolManager::Pools().end()) shown += pool->second->active.size();
      }
      outcome.mostShown = std::max(outcome.mostShown, shown);
    }
    outcome.stage = stage().stageNumber;
    outcome.gold = user().Gold();
    // The field may be empty between two monsters. The value -1 keeps that apart from a monster at
    // zero health.
    outcome.health =
        stage().currentMonster != nullptr ? stage().currentMonster->currentHealthPoint : -1.0f;
    // Music is recorded with the suffix " (loop)", so the names without it are the sound effects.
    outcome.effects = static_cast<size_t>(std::ranges::count_if(
        output.started, [](const std::string& name) { return !name.ends_with(" (loop)"); }));
    return outcome;
  };
  const Outcome seen = play(true);
  const Outcome unseen = play(false);
  EXPECT_GT(seen.mostShown, 0u);
  EXPECT_GT(seen.effects, 0u);
  EXPECT_EQ(unseen.mostShown, 0u);
  EXPECT_EQ(unseen.effects, 0u);
  EXPECT_GT(seen.gold, 0);
  EXPECT_EQ(unseen.stage, seen.stage);
  EXPECT_EQ(unseen.gold, seen.gold);
  // Compared exactly, not within a tolerance: both runs must go through the same arithmetic.
  EXPECT_EQ(unseen.health, seen.health);
}

TEST_F(StageFlowTest, BandLookupKeepsTheLastFoundBandAndFallsBackToTheLastOne) {
  StartGame();
  const auto& bands = GameDefinitions::Shared().StageDataList();
  EXPECT_EQ(stage().dataList, bands);
  EXPECT_EQ(&stage().GetCurrentData(1), bands.front());
  const StageData& band = stage().GetCurrentData(bands[2]->minStage);
  EXPECT_EQ(&band, bands[2]);
  EXPECT_EQ(stage().cData, bands[2]);
  // Both ends of a band belong to it, its first and its last stage.
  EXPECT_EQ(&stage().GetCurrentData(bands[2]->maxStage), bands[2]);
  EXPECT_EQ(&stage().GetCurrentData(10'000), bands.back());
  // No band covers stage 0: the walk ends on the last band.
  EXPECT_EQ(&stage().GetCurrentData(bands[1]->minStage), bands[1]);
  EXPECT_EQ(&stage().GetCurrentData(0), bands.back());
}

// ---- boss rewards ---------------------------------------------------------------------

struct RewardCase {
  // One scripted roll. The draws are listed in the order in which they are consumed, and the
  // reward is compared only when one is granted.
  const char* name;
  int32_t stage;
  std::vector<std::pair<int32_t, int32_t>> owned;  // treasure id, level before the roll
  std::vector<ScriptedRandom::Value> draws;
  bool granted;
  StageBossReward reward;
};

class BossRewardTest : public GameSceneTest {
 protected:
  TreasureInfo& Treasure(int32_t id) { return *user().TreasureInfoDict().at(id); }
};

// The first draw gives a coupon below 10. The second then picks premium below 30 and normal from
// 30 on, and the third is the amount. From 10 on the treasures are tried, and a draw must be
// strictly below the chance: unowned 101 has 2 x 8 = 16, so 15.99 wins and 16.0 loses, after which
// 11.99 wins 102 with its 12. Owned, 8.0 and 6.0 both lose.
TEST_F(BossRewardTest, RollsCouponsThenTreasuresInDefinitionOrder) {
  // At stage 10 the drop treasures 101 (8 %) and 102 (6 %) qualify, in that order; a
  // treasure not yet owned has twice its chance, one at its maximum level is skipped
  // without a draw.
  const std::vector<RewardCase> cases = {
      {"premium coupon",
       10,
       {},
       {9.99f, 29.99f, int32_t{500}},
       true,
       {10, RewardType::PCoupon, 500, 0}},
      {"normal coupon",
       10,
       {},
       {0.0f, 30.0f, int32_t{300}},
       true,
       {10, RewardType::NCoupon, 300, 0}},
      {"first treasure, doubled chance",
       10,
       {},
       {10.0f, 15.99f},
       true,
       {10, RewardType::Treasure, 1, 101}},
      {"second treasure", 10, {}, {10.0f, 16.0f, 11.99f}, true, {10, RewardType::Treasure, 1, 102}},
      {"owned treasure keeps its plain chance",
       10,
       {{101, 1}, {102, 1}},
       {10.0f, 8.0f, 6.0f},
       false,
       {}},
      {"treasure at its maximum is skipped",
       10,
       {{101, 20}},
       {10.0f, 11.99f},
       true,
       {10, RewardType::Treasure, 1, 102}},
      {"no treasure drops at stage 1", 1, {}, {50.0f}, false, {}},
  };
  StartGame();
  // The cases run in one scene, so coupons add up. These totals carry the expected sum from case
  // to case.
  int32_t ncoupon = user().NCoupon();
  int32_t pcoupon = user().PCoupon();
  for (const RewardCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [id, level] : c.owned) Treasure(id).level = level;
    const int32_t level101 = Treasure(101).level;
    const int32_t level102 = Treasure(102).level;
    // Emptied for each case, because the callback below uses an empty list as proof that the event
    // is raised before the reward is queued.
    rewards_.rewards.clear();
    std::vector<StageBossReward> raised;
    Subscription listened = StageMaster::NewBossRewarded.Subscribe([&](const StageBossReward& r) {
      EXPECT_TRUE(rewards_.rewards.empty()) << "raised before the main screen queues it";
      raised.push_back(r);
    });

    auto script = std::make_unique<ScriptedRandom>();
    for (const auto& value : c.draws) script->Queue(value);
    // Ownership of the script goes to Random in the next step, so this reference is the only way
    // left to read it. It must not be used once the previous source is back.
    ScriptedRandom& draws = *script;
    auto previous = Random::SetSource(std::move(script));
    stage().AddBossReward(c.stage);
    // Nothing left over shows that no expected roll was skipped, such as one for the second
    // treasure after the first has lost.
    EXPECT_EQ(draws.Remaining(), 0u);
    Random::SetSource(std::move(previous));

    // These stop the test on a mismatch, since front() below must not be called on an empty list.
    // The random source is already restored at this point.
    ASSERT_EQ(raised.size(), c.granted ? 1u : 0u);
    ASSERT_EQ(rewards_.rewards.size(), c.granted ? 1u : 0u);
    if (c.granted) {
      const StageBossReward& r = rewards_.rewards.front();
      EXPECT_EQ(r.stage, c.reward.stage);
      EXPECT_EQ(r.type, c.reward.type);
      EXPECT_EQ(r.count, c.reward.count);
      EXPECT_EQ(r.id, c.reward.id);
    }
    const bool treasure = c.granted && c.reward.type == RewardType::Treasure;
    EXPECT_EQ(Treasure(101).level, level101 + (treasure && c.reward.id == 101 ? 1 : 0));
    EXPECT_EQ(Treasure(102).level, level102 + (treasure && c.reward.id == 102 ? 1 : 0));
    if (c.granted && c.reward.type == RewardType::NCoupon) ncoupon += c.reward.count;
    if (c.granted && c.reward.type == RewardType::PCoupon) pcoupon += c.reward.count;
    EXPECT_EQ(user().NCoupon(), ncoupon);
    EXPECT_EQ(user().PCoupon(), pcoupon);
    // Back to unowned: a treasure left at level 1 would lose its doubled chance and shift the
    // results of the following cases.
    for (const auto& [id, level] : c.owned) Treasure(id).level = 0;
    Treasure(101).level = 0;
    Treasure(102).level = 0;
  }
}

TEST_F(BossRewardTest, ATreasureRewardRegistersItsBonus) {
  StartGame();
  const TreasureData& data = *user().TreasureDataDict().at(101);
  // Other sources may already feed the same bonus type, so the test compares the difference and
  // not the absolute value.
  const float before = PassiveMaster::instance->GetBuffValue(data.type);
  // 50.0 is no coupon and 0.0 wins the first treasure, 101, so no third draw is needed.
  auto previous = Random::SetSource(
      std::make_unique<ScriptedRandom>(std::initializer_list<ScriptedRandom::Value>{50.0f, 0.0f}));
  stage().AddBossReward(10);
  Random::SetSource(std::move(previous));
  EXPECT_EQ(Treasure(101).level, 1);
  EXPECT_EQ(user().GetQuestCount(QuestType::GetTreasure), 1);
  EXPECT_FLOAT_EQ(PassiveMaster::instance->GetBuffValue(data.type), before + data.GetValue(1));
}

TEST_F(BossRewardTest, WithoutAMainScreenTheRewardIsStillGrantedAndRaised) {
  StartGame();
  // Without the main screen there is nowhere to queue the reward. The coupons, the event and a log
  // line must come all the same.
  stage().uiMain = nullptr;
  int raised = 0;
  Subscription listened =
      StageMaster::NewBossRewarded.Subscribe([&](const StageBossReward&) { ++raised; });
  LogCapture logged;
  // 1.0 gives a coupon, 50.0 makes it a normal one, and 333 is the amount.
  auto previous = Random::SetSource(std::make_unique<ScriptedRandom>(
      std::initializer_list<ScriptedRandom::Value>{1.0f, 50.0f, int32_t{333}}));
  const int32_t before = user().NCoupon();
  stage().AddBossReward(10);
  Random::SetSource(std::move(previous));
  EXPECT_EQ(user().NCoupon(), before + 333);
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(logged.Contains("Boss reward of stage 10"));
}

}  // namespace
}  // namespace vanguard
