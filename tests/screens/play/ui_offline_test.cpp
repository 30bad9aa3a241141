/*
 * Checks the popup that pays a returning player for time away: the stages gained, the gold, the
 * texts and sliders, and what closing it does. Arrive prepares a save, starts the game, builds the
 * popup and moves the test clock; a test then calls CheckOfflineReward and reads the popup's
 * fields. Expected gold is worked out separately from the stage bands through StageGold. The
 * popup's hooks write into clockEvents_, so calls and their order can be compared too.
 */
#include "screens/play/ui_offline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "battle/game_scene_fixture.h"
#include "definitions/stage_data.h"
#include "engine/game_object.h"
#include "engine/random.h"
#include "engine/scripted_random.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "progress/passive_master.h"
#include "progress/server_time.h"
#include "screens/common/escape_action.h"
#include "screens/common/screen_layout.h"

namespace vanguard {
namespace {

class UIOfflineTest : public GameSceneTest {
 protected:
  // A save on `start` of `cleared`, back after `away` seconds, with the popup built.
  void Arrive(int32_t cleared, int32_t start, double away, float bonus = 0.0f) {
    user().SetLastClearedStage(cleared);
    user().SetLastPlayingStage(start);
    StartGame();
    // Added once the game has started and before the popup is asked for a result; a zero bonus
    // adds no passive at all.
    if (bonus != 0.0f)
      PassiveMaster::instance->AddPassive("t_test", PassiveType::OfflineLimit, bonus);
    Canvas& canvas = ScreenLayout::CreateCanvas("UICanvas", 10);
    popup_ = &UIOffline::Create(canvas.gameObject());
    popup_->stopLastPlayingClock = [this] { clockEvents_.push_back("stop"); };
    popup_->startLastPlayingClock = [this] { clockEvents_.push_back("start"); };
    popup_->closeLowerPanel = [this] { clockEvents_.push_back("lower"); };
    // Stamped before the clock moves, which makes the gap the popup sees exactly `away` seconds.
    user().SetLastPlayingTime(ServerTime::Current().Time());
    test().clock().Advance(away);
  }

  // What one stage's kills pay, straight from its band's fields.
  int64_t StageGold(int32_t s) {
    // The count is widened to 64 bits before multiplying. The addition counts from stage 1, so
    // stage 41 adds it 40 times.
    const StageData& band = stage().GetCurrentData(s);
    return static_cast<int64_t>(band.normalMonsterCount) *
           (band.Reward_DefaultGold + static_cast<int64_t>(band.Reward_Gold_Add) * (s - 1));
  }

  UIOffline& popup() { return *popup_; }
  Button& CloseButton() {
    return *popup_->gameObject().Find("Box/ButtonClose")->GetComponent<Button>();
  }

  // Null until Arrive has run, so popup() and CloseButton() must not be used before it. Each
  // Arrive points it at a newly created popup.
  UIOffline* popup_ = nullptr;
  std::vector<std::string> clockEvents_;
};

struct OfflineCase {
  const char* name;
  int32_t cleared;
  float bonus;
  int32_t start;
  double away;
  bool shown;
  // Where the gold computation begins, not where the party stands: a start past the limit is
  // lowered to it, so start 80 with a limit of 50 gives 50.
  int32_t before;
  int32_t current;
  // 0: the gold of the stages passed; otherwise the stage-lengths paid for staying.
  int32_t stayed;
  int32_t percent;
  const char* awayText;
};

TEST_F(UIOfflineTest, ComputesTheAdvanceAndItsGold) {
  // The rows agree with 120 seconds per stage and a limit of the best stage times 0.5 plus the
  // bonus, cut to a whole number: 601 s gives 5 stages, so 40 becomes 45, while 3600 s gives 30
  // but stops at 50. A party that stays is paid one length more than the whole ones, up to 120:
  // 1200 s pays 11 and 630 s pays 6.
  const std::vector<OfflineCase> cases = {
      {"one hour gains thirty stages up to half the best", 100, 0.0f, 40, 3600.0, true, 40, 50, 0,
       50, "Away for 1h 00m"},
      {"at the limit ten hours pay at most 120 stages", 100, 0.0f, 50, 36000.0, true, 50, 50, 120,
       50, "Away for 10h 00m"},
      {"beyond the limit the party stays and is paid", 100, 0.0f, 80, 1200.0, true, 50, 50, 11, 50,
       "Away for 0h 20m"},
      {"quit on the best stage, back after ten and a half minutes", 21, 0.0f, 21, 630.0, true, 10,
       10, 6, 50, "Away for 0h 10m"},
      {"600 seconds are not enough", 100, 0.0f, 40, 600.0, false, 0, 0, 0, 0, ""},
      {"601 seconds gain five stages", 100, 0.0f, 40, 601.0, true, 40, 45, 0, 50,
       "Away for 0h 10m"},
      {"a best stage below three never pays", 2, 0.0f, 1, 36000.0, false, 0, 0, 0, 0, ""},
      {"three stages give a limit of one", 3, 0.0f, 1, 3600.0, true, 1, 1, 31, 50,
       "Away for 1h 00m"},
      {"the limit is truncated", 99, 0.0f, 40, 36000.0, true, 40, 49, 0, 50, "Away for 10h 00m"},
      {"the offline limit bonus raises the limit", 100, 0.25f, 40, 36000.0, true, 40, 75, 0, 75,
       "Away for 10h 00m"},
      {"days away read as hours", 100, 0.0f, 40, 3.0 * 86400.0 + 3700.0, true, 40, 50, 0, 50,
       "Away for 73h 01m"},
  };
  for (const OfflineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole table runs in one test body, so the scene is rebuilt by hand for each row. The
    // fixture object itself survives this, which is why clockEvents_ is cleared separately.
    TearDown();
    SetUp();
    clockEvents_.clear();
    Arrive(c.cleared, c.start, c.away, c.bonus);
    // Read before the check, since the check itself may take the monster away.
    const bool monsterBefore = stage().currentMonster != nullptr;

    popup().CheckOfflineReward();
    EXPECT_EQ(popup().gameObject().activeSelf(), c.shown);
    if (!c.shown) {
      EXPECT_TRUE(clockEvents_.empty());
      continue;
    }
    EXPECT_EQ(clockEvents_, (std::vector<std::string>{"stop", "lower"}));
    EXPECT_EQ(popup().beforeStage, c.before);
    EXPECT_EQ(popup().currentStage, c.current);
    int64_t gold = 0;
    if (c.stayed > 0) {
      gold = StageGold(c.current) * c.stayed;
    } else {
      // The stage arrived at is not paid: 40 to 50 sums stages 40 through 49.
      for (int32_t s = c.before; s < c.current; ++s) gold += StageGold(s);
    }
    EXPECT_GT(gold, 0);
    EXPECT_EQ(popup().rewardGold, gold);
    EXPECT_EQ(popup().textReward->text(), std::to_string(gold));
    // Shown: the stage the party stands on, and where it stands after closing, which past
    // the limit is the same stage rather than the limit the computation clamps to.
    const int32_t shownAfter = c.before != c.current ? c.current : c.start;
    EXPECT_EQ(popup().textStartStage->text(), "Stage " + std::to_string(c.start));
    EXPECT_EQ(popup().textCurrentStage->text(), "Stage " + std::to_string(shownAfter));
    EXPECT_EQ(popup().textAway->text(), c.awayText);
    EXPECT_EQ(popup().textLimitStage->text(), "Best: stage " + std::to_string(c.cleared));
    EXPECT_NE(popup().textDesc->text().find(std::to_string(c.percent) + "%"), std::string::npos);
    EXPECT_FLOAT_EQ(popup().slider->value(), static_cast<float>(shownAfter) / c.cleared);
    EXPECT_FLOAT_EQ(popup().sliderBefore->value(), static_cast<float>(c.start) / c.cleared);
    EXPECT_FLOAT_EQ(popup().imageSlider->fillAmount(), 0.5f + c.bonus);
    // The battle stops only when stages are gained.
    EXPECT_EQ(stage().currentMonster != nullptr, monsterBefore && c.before == c.current);
  }
}

TEST_F(UIOfflineTest, ClosingPaysMovesAndGrantsTheBossRewardsOfTheStagesPassed) {
  Arrive(100, 40, 3600.0);
  popup().CheckOfflineReward();
  ASSERT_TRUE(popup().gameObject().activeSelf());
  const int32_t reward = popup().rewardGold;
  const int32_t goldBefore = user().Gold();
  std::vector<int32_t> rewarded;
  Subscription raised = StageMaster::NewBossRewarded.Subscribe(
      [&](const StageBossReward& r) { rewarded.push_back(r.stage); });
  // Every roll a normal coupon, so that each stage passed shows its reward.
  auto script = std::make_unique<ScriptedRandom>();
  // Three draws for each of the ten stages 40 to 49, thirty in total, queued in the order they
  // will be taken.
  for (int32_t s = 40; s < 50; ++s) {
    script->Queue(1.0f);
    script->Queue(50.0f);
    script->Queue(int32_t{400});
  }
  // Taken before ownership moves into Random and good only while the script stays installed, so
  // Remaining has to be checked before the previous source is put back.
  ScriptedRandom& draws = *script;
  auto previous = Random::SetSource(std::move(script));
  clockEvents_.clear();
  const int32_t couponsBefore = user().NCoupon();
  // Three more seconds separate opening from closing, so the last playing time checked below
  // matches only if closing stamps it anew.
  test().clock().Advance(3.0);

  ASSERT_TRUE(EventSystem::Current().Click(CloseButton()));
  EXPECT_EQ(draws.Remaining(), 0u);
  Random::SetSource(std::move(previous));

  EXPECT_FALSE(popup().gameObject().activeSelf());
  EXPECT_EQ(user().Gold(), goldBefore + reward);
  EXPECT_EQ(user().LastPlayingTime(), ServerTime::Current().Time());
  EXPECT_EQ(clockEvents_, std::vector<std::string>{"start"});
  EXPECT_EQ(stage().GetCurrentStage(), 50);
  EXPECT_EQ(rewarded, (std::vector<int32_t>{40, 41, 42, 43, 44, 45, 46, 47, 48, 49}));
  EXPECT_EQ(user().NCoupon(), couponsBefore + 4000);
  // The battle goes on at the new stage.
  EXPECT_TRUE(WaitForPlacement(false));
}

TEST_F(UIOfflineTest, BackKeyPaysLikeTheCloseButtonAndAStayMovesNothing) {
  Arrive(100, 80, 1200.0);
  // Comparing this pointer after closing shows that the same monster is still fighting, not a new
  // one placed on the same stage.
  Monster* fighting = stage().currentMonster;
  ASSERT_NE(fighting, nullptr);
  popup().CheckOfflineReward();
  ASSERT_TRUE(popup().gameObject().activeSelf());
  const int32_t reward = popup().rewardGold;
  const int32_t goldBefore = user().Gold();
  std::vector<int32_t> rewarded;
  Subscription raised = StageMaster::NewBossRewarded.Subscribe(
      [&](const StageBossReward& r) { rewarded.push_back(r.stage); });

  EventSystem::Current().PressBackKey();

  EXPECT_FALSE(popup().gameObject().activeSelf());
  EXPECT_TRUE(EscapeAction::Instance().escapeActionList.empty());
  EXPECT_EQ(user().Gold(), goldBefore + reward);
  EXPECT_EQ(stage().GetCurrentStage(), 80);
  EXPECT_EQ(stage().currentMonster, fighting);
  EXPECT_TRUE(rewarded.empty());
  EXPECT_EQ(user().LastPlayingTime(), ServerTime::Current().Time());
}

}  // namespace
}  // namespace vanguard
