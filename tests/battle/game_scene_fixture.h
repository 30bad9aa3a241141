#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "app/game_scene.h"
#include "battle/boss_reward_sink.h"
#include "battle/monster.h"
#include "battle/ranking_reporter.h"
#include "battle/stage_master.h"
#include "definitions/stage_data.h"
#include "engine/game_object.h"
#include "engine/subscription.h"
#include "online/ad_master.h"
#include "online/house_advert_network.h"
#include "screens/play/ui_main.h"
#include "support/test_world.h"

namespace vanguard {

// Keeps every score the battle reported.
class RecordingRanking final : public RankingReporter {
 public:
  void UpdateTotalRank(int32_t score, std::function<void(bool)> taskDone) override {
    scores.push_back(score);
    if (taskDone) taskDone(true);
  }
  std::vector<int32_t> scores;
};

// Keeps every boss reward handed to the main screen.
class RecordingRewards final : public BossRewardSink {
 public:
  void AddBossReward(const StageBossReward& reward) override { rewards.push_back(reward); }
  std::vector<StageBossReward> rewards;
};

// A fresh world with the real "Game" scene. Tests shape the save in Prepare (before the
// scene is built, so the party and the stage come from it), then drive frames.
class GameSceneTest : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  void SetUp() override {
    test_ = std::make_unique<TestWorld>();
    ranking_.scores.clear();
    rewards_.rewards.clear();
    normalPlacements_ = 0;
    bossPlacements_ = 0;
    lastPlaced_ = nullptr;
    RankingReporter::Register(&ranking_);
    placed_ = StageMaster::StageStarted.Subscribe([this](bool isBoss, Monster* monster) {
      (isBoss ? bossPlacements_ : normalPlacements_)++;
      lastPlaced_ = monster;
    });
  }

  void TearDown() override {
    placed_.Reset();
    RankingReporter::Register(nullptr);
    test_.reset();
  }

  // Builds the scene and runs its first frames (the start-up and the first placement).
  void StartGame() {
    GameScene::Register(test_->world().sceneManager());
    test_->world().sceneManager().LoadScene(GameScene::sceneName);
    test_->Step(1);
    ASSERT_NE(StageMaster::instance, nullptr);
    stage().uiMain = &rewards_;
    ASSERT_TRUE(WaitForPlacement(false));
  }

  // Builds the scene with its own main screen (boss rewards go to it, not to a recorder) and
  // runs to the first placement.
  void StartWithMainScreen() {
    GameScene::Register(test_->world().sceneManager());
    ASSERT_TRUE(test_->world().sceneManager().LoadScene(GameScene::sceneName));
    test_->Step(1);
    ASSERT_NE(UIMain::instance, nullptr);
    ASSERT_NE(StageMaster::instance, nullptr);
    ASSERT_TRUE(WaitForPlacement(false));
  }

  // The shipped bands' kill targets are content that changes with its tuning: a test of the
  // kill count plays the current stage again in a copy of its band with a target of its own.
  void PlayWithKillTarget(int32_t target) {
    const int32_t number = stage().stageNumber;
    const StageData* shipped = &stage().GetCurrentData(number);
    ownBand_ = *shipped;
    ownBand_.normalMonsterCount = target;
    std::ranges::replace(stage().dataList, shipped, &ownBand_);
    stage().cData = nullptr;
    stage().StartStage(number);
    ASSERT_TRUE(WaitForPlacement(false));
  }

  StageMaster& stage() { return *StageMaster::instance; }
  UserData& user() { return UserData::Instance(); }
  TestWorld& test() { return *test_; }

  void Seconds(float seconds) { test_->Step(static_cast<int>(std::lround(seconds / kFrame))); }

  // Frames until `done` holds; false when it did not within the (unscaled) time limit.
  bool RunUntil(const std::function<bool()>& done, float maxSeconds = 30.0f) {
    const int frames = static_cast<int>(maxSeconds / kFrame);
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      test_->Step(1);
    }
    return done();
  }

  // The house advert network started, with a video loaded; no tickets stand in for it.
  void StartAdverts() {
    user().SetADSkip(0);
    ADMaster::Instance().InitializeMediation("", "interstitial", "rewarded");
    Seconds(0.2f);
    ASSERT_TRUE(ADMaster::Instance().HasRewardedVideo());
  }
  // The full-screen video while it plays, else null.
  static GameObject* VideoOverlay() {
    return GameObject::FindInScenes(HouseAdvertNetwork::overlayName);
  }

  // Until the next placement of that kind (counted from now).
  bool WaitForPlacement(bool boss, float maxSeconds = 30.0f) {
    const int before = boss ? bossPlacements_ : normalPlacements_;
    return RunUntil([&] { return (boss ? bossPlacements_ : normalPlacements_) > before; },
                    maxSeconds);
  }

  // A lethal blow on the monster in the field, then the frames until the next monster
  // of that kind is placed (its death report comes two seconds after the blow).
  bool KillCurrentMonster(bool nextIsBoss = false) {
    if (stage().currentMonster == nullptr) return false;
    stage().currentMonster->GetDamage(1e12f);
    return WaitForPlacement(nextIsBoss);
  }

  std::unique_ptr<TestWorld> test_;
  StageData ownBand_;
  RecordingRanking ranking_;
  RecordingRewards rewards_;
  Subscription placed_;
  int normalPlacements_ = 0;
  int bossPlacements_ = 0;
  Monster* lastPlaced_ = nullptr;
};

}  // namespace vanguard
