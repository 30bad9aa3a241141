// The bot of headless runs plays as one finger on the real screens.
#include "app/headless_bot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "app/game_scene.h"
#include "app/game_startup.h"
#include "battle/stage_master.h"
#include "definitions/character_data.h"
#include "definitions/common_logic.h"
#include "definitions/stage_boss_reward.h"
#include "definitions/stage_data.h"
#include "engine/localization.h"
#include "engine/object_ref.h"
#include "engine/platform.h"
#include "engine/text_format.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"
#include "online/house_advert_network.h"
#include "progress/character_info.h"
#include "progress/server_time.h"
#include "progress/toasts.h"
#include "progress/user_data.h"
#include "screens/play/ui_main.h"
#include "screens/play/ui_stage_boss_reward.h"
#include "screens/play/ui_stage_reset.h"
#include "support/recording_review_prompt.h"
#include "support/test_device.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

class HeadlessBotTest : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  // No advert ever fills: no buff runs, so the bot calls every boss itself.
  virtual float FillRate() const { return 0.0f; }

  void SetUp() override {
    // The test world forgets every platform service as it starts, so the device comes after.
    Platform::SetDevice(&device_);
    HouseAdvertNetwork::Settings adverts;
    adverts.fillRate = FillRate();
    GameStartup::Begin(test_.world(), adverts);
    test_.Step(3);
    ASSERT_NE(UIMain::Instance(), nullptr) << "the game did not reach its main screen";
    Toasts::Register(&test_.toasts());
  }

  // Frames as a headless run plays them: the world, the device clock, then the bot.
  bool RunUntil(const std::function<bool()>& done, float seconds) {
    for (int frame = 0; frame < static_cast<int>(seconds / kFrame); ++frame) {
      if (done()) return true;
      test_.world().Step(kFrame);
      test_.clock().Advance(static_cast<double>(kFrame));
      bot_.Step(kFrame);
    }
    return done();
  }
  void Play(float seconds) {
    RunUntil([] { return false; }, seconds);
  }

  static int32_t PartyLevels() {
    int32_t levels = 0;
    UserData& user = UserData::Instance();
    for (const int32_t id : *user.PartyMember()) {
      for (const CharacterInfo* info : user.Characters()) {
        if (id != 0 && info->id == id) levels += info->level;
      }
    }
    return levels;
  }
  bool HoldEnded() {
    const std::string notEnoughGold = TextFormat::Format(
        Localize("message.notenoughcosttype"), {CommonLogic::GetCostString(CostType::Gold)});
    const std::vector<std::string>& toasts = test_.toasts().normal;
    return std::find(toasts.begin(), toasts.end(), notEnoughGold) != toasts.end();
  }

  // Every stage in one band whose normal monster falls at the first blow; its boss has
  // `bossHealthRate` times that health. The band stays the fixture's, so a test may change it.
  StageData& UseOneBand(float bossHealthRate) {
    StageMaster& stage = *StageMaster::instance;
    band_ = *stage.dataList.front();
    band_.minStage = 1;
    band_.maxStage = 1'000'000;
    band_.normalMonsterCount = 1;
    band_.defaultHealPoint = 1.0f;
    band_.healthPoint_Add = 0.0f;
    band_.bossHealthPointRate = bossHealthRate;
    band_.Reset_DefaultRP = 5;
    stage.dataList = {&band_};
    stage.cData = nullptr;
    return band_;
  }

  StageData band_;
  TestDevice device_;
  TestWorld test_;
  HeadlessBot bot_;
};

// A hold stops at the first level the gold cannot pay for. When a kill's gold lands before
// the bot looks again, the button is still down but buys nothing; the bot must see that
// no level came, lift the finger and go on playing.
TEST_F(HeadlessBotTest, LiftsTheFingerWhenTheHoldEndsEvenIfGoldCameInMeanwhile) {
  UIMain& main = *UIMain::Instance();
  EventSystem& events = EventSystem::Current();
  UserData& user = UserData::Instance();
  const int32_t startLevels = PartyLevels();
  // Gold for three levels of the level-1 starters: enough for the bot to hold.
  user.SetGold(3 * CharacterData::GetLevelUpCost(1));

  ASSERT_TRUE(RunUntil([&] { return HoldEnded(); }, 10.0f));
  ASSERT_TRUE(events.isPointerDown()) << "the hold ended while the finger was down";
  EXPECT_GE(PartyLevels(), startLevels + 3);
  // The kill's gold, in the same frame: one more level, too little for another hold.
  ASSERT_NE(main.targetLevelUpCharacterInfo, nullptr);
  const int32_t levelsHeld = PartyLevels();
  user.SetGold(CharacterData::GetLevelUpCost(main.targetLevelUpCharacterInfo->level));

  Play(1.0f);
  EXPECT_FALSE(events.isPointerDown()) << "the finger is still on the level-up button";
  EXPECT_GT(PartyLevels(), levelsHeld) << "the gold that came in bought nothing";

  // It goes on playing: more levels as the battle pays, and the bosses it calls itself.
  const int64_t levelUps = bot_.tally().levelUps;
  Play(180.0f);
  EXPECT_GT(bot_.tally().levelUps, levelUps);
  EXPECT_GT(bot_.tally().bossCalls, 0);
  EXPECT_GT(bot_.tally().questsClaimed, 0);
}

// Stuck on a boss it cannot beat, the bot rebirths through the popup's button, and the
// rebirth is whole: the battle restarts at stage 1, the main screen offers the level-1 party
// at level 1's price, and this third rebirth ever asks the store for a review.
TEST_F(HeadlessBotTest, StuckOnABossItRebirthsThroughThePopupAndTheRebirthIsWhole) {
  RecordingReviewPrompt review;
  ReviewPrompt::Register(&review);
  StageMaster& stage = *StageMaster::instance;
  // One band for every stage: a normal monster falls at the first blow, the boss never
  // does within its three seconds.
  UseOneBand(1e9f).bossTime = 3.0f;
  UserData& user = UserData::Instance();
  user.SetResetCount(2);
  stage.StartStage(20);

  ASSERT_TRUE(RunUntil([&] { return bot_.tally().rebirths == 1; }, 300.0f));
  EXPECT_EQ(user.ResetCount(), 3);
  EXPECT_EQ(stage.stageNumber, 1);
  for (const CharacterInfo* info : user.Characters()) EXPECT_EQ(info->level, 1) << info->id;
  UIMain& main = *UIMain::Instance();
  ASSERT_NE(main.targetLevelUpCharacterInfo, nullptr);
  EXPECT_EQ(main.targetLevelUpCharacterInfo->id, (*user.PartyMember())[0]);
  EXPECT_EQ(main.textLevelUpButtonPrice->text(),
            TextFormat::FormatNumber(CharacterData::GetLevelUpCost(1), "n0",
                                     TextFormat::CurrentCulture()));
  EXPECT_EQ(review.requestCount, 1);
  EXPECT_TRUE(RunUntil([&] { return user.LastPlayingStage() == 1; }, 5.0f));
  ReviewPrompt::Register(nullptr);
}

// A rebirth pays the same from every restart stage the best has earned, so the bot picks
// the highest one in the popup's list, as a player would: a best of 310 restarts at 100.
TEST_F(HeadlessBotTest, ItRebirthsFromTheHighestRestartStageItsBestHasEarned) {
  StageMaster& stage = *StageMaster::instance;
  UseOneBand(1e9f).bossTime = 3.0f;
  UserData::Instance().SetLastClearedStage(310);
  stage.StartStage(320);

  ASSERT_TRUE(RunUntil([&] { return bot_.tally().rebirths == 1; }, 300.0f));
  EXPECT_EQ(stage.stageNumber, 100);
  EXPECT_TRUE(RunUntil([&] { return UserData::Instance().LastPlayingStage() == 100; }, 5.0f));
}

// Past its old best by 14% and no longer sweeping (ten new stages in more than 40 s), a
// climb gains little more: the bot rebirths without waiting to be stuck on a boss. Short
// of that mark it climbs on, however slowly.
TEST_F(HeadlessBotTest, RebirthsOnceItsClimbStopsSweepingWellPastTheOldBest) {
  struct Case {
    int32_t best;
    bool rebirths;
  };
  for (const Case c : {Case{100, true}, Case{200, false}}) {
    SCOPED_TRACE(testing::Message() << "best " << c.best);
    HeadlessBot bot;
    StageMaster& stage = *StageMaster::instance;
    // Every monster and boss falls at the first blow: the bot is never stuck.
    UseOneBand(1.0f);
    UserData& user = UserData::Instance();
    user.SetResetCount(1);
    user.SetTodayResetCount(0);
    user.SetLastClearedStage(c.best);
    stage.StartStage(110);

    int32_t reached = 0;
    for (int frame = 0; frame < static_cast<int>(300.0f / kFrame) && bot.tally().rebirths == 0;
         ++frame) {
      reached = std::max(reached, stage.stageNumber);
      test_.world().Step(kFrame);
      test_.clock().Advance(static_cast<double>(kFrame));
      bot.Step(kFrame);
    }
    EXPECT_EQ(bot.tally().rebirths > 0, c.rebirths) << "climbed to " << reached;
    if (c.rebirths) {
      EXPECT_GE(reached * 100, c.best * HeadlessBot::slowClimbPercent);
      EXPECT_LE(stage.stageNumber, 50) << "the rebirth did not restart the climb";
    } else {
      EXPECT_GT(reached, 130) << "the climb did not go on";
    }
  }
}

// The battle goes on beneath the rebirth popup. When a boss falls between the look that
// opened it and the next (at game speed a quarter second is several seconds of battle),
// the bot is no longer stuck: it closes the popup and plays on, instead of leaving it over
// every button of the main screen while the buffs run out.
TEST_F(HeadlessBotTest, ClosesTheRebirthPopupAgainWhenABossFallsBeneathIt) {
  StageMaster& stage = *StageMaster::instance;
  UseOneBand(1e9f).bossTime = 3.0f;
  // Held by a pass, the automatic boss call goes on with no video and no tap.
  UserData& user = UserData::Instance();
  user.SetAutoBossPass(true);
  user.SetEnableAutoBoss(true);
  stage.StartStage(20);
  UIStageReset* popup = UIMain::Instance()->gameObject().GetComponentInChildren<UIStageReset>(true);
  ASSERT_NE(popup, nullptr);
  const auto shown = [&] { return popup->gameObject().activeInHierarchy(); };
  ASSERT_TRUE(RunUntil(shown, 300.0f)) << "three lost fights did not bring up the popup";

  // Before the bot looks again, the next boss falls at the first blow.
  band_.bossHealthPointRate = 1.0f;
  for (int frame = 0; frame < 600 && stage.stageNumber == 20; ++frame) {
    test_.world().Step(kFrame);
    test_.clock().Advance(static_cast<double>(kFrame));
  }
  ASSERT_EQ(stage.stageNumber, 21) << "the boss beneath the popup did not fall";

  ASSERT_TRUE(RunUntil([&] { return !shown(); }, 5.0f)) << "the popup stays over the main screen";
  EXPECT_EQ(bot_.tally().rebirths, 0);
  const int64_t levelUps = bot_.tally().levelUps;
  Play(30.0f);
  EXPECT_GT(bot_.tally().levelUps, levelUps) << "the bot stopped playing";
  EXPECT_GT(stage.stageNumber, 21);
}

// The day's videos are kept for the buffs: a boss reward is doubled by video only while
// the videos left today are more than the three buffs will use before the day rolls over.
// Advert-skip tickets pay every request at once, so no failed video holds the bot back.
TEST_F(HeadlessBotTest, DoublesABossRewardByVideoOnlyWithVideosToSpareForTheBuffs) {
  struct Case {
    double minutesLeftInDay;
    int32_t videosToday;
    bool doubles;
  };
  const std::vector<Case> cases = {
      {23.0 * 60.0, 0, false},  // a whole day of buffs takes more than the day allows
      {20.0, 96, false},        // 3 left: all for the buffs
      {20.0, 90, true},         // 9 left, the buffs need 3 more
  };
  UserData& user = UserData::Instance();
  user.SetADSkip(1000);
  auto* popup = dynamic_cast<UIStageBossReward*>(UIMain::Instance()->uiStageBossReward);
  ASSERT_NE(popup, nullptr);
  const ServerTime& clock = ServerTime::Current();
  const auto doubled = [this] {
    return std::ranges::count(test_.analytics().Events(), std::string("RV_BossReward"));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minutesLeftInDay << " min left, " << c.videosToday);
    const double left = (clock.NextResetTime() - clock.Time()).TotalSeconds();
    test_.clock().Advance(std::fmod(left - c.minutesLeftInDay * 60.0 + 86400.0, 86400.0));
    Play(61.0f);  // past the pause after any earlier video
    user.SetLastADTime(clock.Time());
    user.SetTodayADCount(c.videosToday);
    const auto before = doubled();
    StageBossReward reward;
    reward.stage = 30;
    reward.type = RewardType::PCoupon;  // always offered a second time by video
    reward.count = 400;
    UIMain::Instance()->AddBossReward(reward);
    // Shown and dealt with, maybe within one look.
    ASSERT_TRUE(RunUntil(
        [&] {
          return UIMain::Instance()->RemainingBossRewards() == 0 &&
                 !popup->gameObject().activeSelf();
        },
        10.0f));
    EXPECT_EQ(doubled() > before, c.doubles);
  }
}

class HeadlessBotVideoTest : public HeadlessBotTest {
 protected:
  float FillRate() const override { return 1.0f; }
};

// Every video the bot sits through pays for something: a buff it switches on is paid by one
// video, not two, although the reward comes a frame after the video has closed.
TEST_F(HeadlessBotVideoTest, EachBuffItSwitchesOnTakesOneVideo) {
  UserData& user = UserData::Instance();
  const auto doubles = [this] {
    return std::ranges::count(test_.analytics().Events(), std::string("RV_BossReward"));
  };
  ASSERT_TRUE(RunUntil([&] { return bot_.tally().buffsSwitchedOn >= 3; }, 120.0f));
  Play(10.0f);
  EXPECT_EQ(bot_.tally().buffsSwitchedOn, 3);
  EXPECT_EQ(user.TodayADCount(), bot_.tally().buffsSwitchedOn + doubles());
  EXPECT_EQ(bot_.tally().videosWatched, user.TodayADCount());
}

// The bot looks the main screen's buttons up once per main screen. A "Game" scene loaded
// again is a new main screen, even where it takes the old one's place in memory: the next
// day's attendance is claimed with the new scene's button, not with the one that went.
TEST_F(HeadlessBotTest, PlaysTheNewMainScreenOnceTheGameSceneIsLoadedAgain) {
  ASSERT_TRUE(RunUntil([&] { return bot_.tally().attendanceClaimed == 1; }, 10.0f));
  const ObjectRef<UIMain> first = UIMain::Instance();
  test_.world().sceneManager().LoadScene(GameScene::sceneName);
  ASSERT_TRUE(RunUntil([&] { return !first && UIMain::Instance() != nullptr; }, 1.0f));

  test_.clock().Advance(24.0 * 60 * 60);
  ASSERT_TRUE(RunUntil([&] { return bot_.tally().attendanceClaimed == 2; }, 30.0f));
  EXPECT_EQ(UserData::Instance().Attendance(), 2);
}

}  // namespace
}  // namespace vanguard
