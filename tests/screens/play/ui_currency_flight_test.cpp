/*
 * Checks the icons that fly from a claimed reward to its counter on the main screen. A test
 * prepares the user's progress, starts the screen with the battle stopped, makes a claim through a
 * real tap, and then lets Follow step the frames while it measures how near the icons come to the
 * watched places and how much those places grow. ExpectLandsOnlyOn turns the measurements into the
 * rule for a good flight: the target is reached and pulses, the bystander stays as it was. Follow
 * has to start right after the tap, because it watches just one flight's length.
 */
#include "screens/play/ui_currency_flight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "battle/game_scene_fixture.h"
#include "definitions/game_definitions.h"
#include "definitions/quest_data.h"
#include "definitions/quest_list_data.h"
#include "engine/game_object.h"
#include "engine/rect_transform.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "presentation/ui_canvas_scaler.h"
#include "progress/accessibility_settings.h"
#include "screens/play/boss_reward_popup.h"
#include "screens/play/ui_attendance.h"
#include "screens/play/ui_attendance_cell.h"
#include "screens/play/ui_main.h"
#include "screens/play/ui_quest.h"
#include "screens/play/ui_stage_boss_reward.h"

namespace vanguard {
namespace {

// What a flight did to one place on the screen while it was watched.
struct Landing {
  float farthest = 0.0f;                              // an icon from its centre
  // Starts at the largest float so that the first distance replaces it. If no icon is ever seen it
  // stays there while farthest stays 0, and the landing check fails.
  float closest = std::numeric_limits<float>::max();  // nearest an icon came to it
  // Starts at the normal size, so growth is recorded and shrinking is not.
  float peakScale = 1.0f;
};

class UICurrencyFlightTest : public GameSceneTest {
 protected:
  void StartMain() {
    StartWithMainScreen();
    // No battle income: every balance is the test's.
    stage().StopStage();
  }

  UIMain& main() { return *UIMain::instance; }
  UICurrencyFlight& flight() { return *main().currencyFlight; }
  GameObject& Counter(const std::string& name) { return *main().gameObject().Find(name); }
  GameObject& TopBarCounter(const std::string& name) {
    return *main().gameObject().Find(std::string(UICanvasScaler::contentPanelName) + "/Top/" +
                                     name);
  }
  bool Tap(Button& button) { return EventSystem::Current().Click(button); }

  // Runs the frames of one whole flight and more, watching `places`.
  std::vector<Landing> Follow(const std::vector<GameObject*>& places) {
    std::vector<Landing> landings(places.size());
    // The quarter second on top covers the fraction of a frame lost in the cast and leaves the
    // counter time to return to its own size.
    const int frames = static_cast<int>((UICurrencyFlight::totalSeconds + 0.25f) / kFrame);
    for (int frame = 0; frame < frames; ++frame) {
      test().Step(1);
      GameObject& layer = flight().gameObject();
      for (std::size_t p = 0; p < places.size(); ++p) {
        // Both centres are taken in canvas coordinates, because icons and counters hang under
        // different parents. The place is measured again in each frame in case it moves or scales.
        const Vector2 centre = RectInCanvas(*places[p]->rectTransform()).center();
        landings[p].peakScale =
            std::max(landings[p].peakScale, places[p]->transform().localScale().x);
        for (std::size_t i = 0; i < layer.childCount(); ++i) {
          GameObject* icon = layer.GetChild(i);
          // A destroyed icon can still be listed as a child, and its position no longer counts.
          if (icon->IsDestroyed()) continue;
          const Vector2 apart = RectInCanvas(*icon->rectTransform()).center() - centre;
          landings[p].closest = std::min(landings[p].closest, apart.magnitude());
          landings[p].farthest = std::max(landings[p].farthest, apart.magnitude());
        }
      }
    }
    return landings;
  }

  // The flight has to end where it was aimed, leave the counter at its own size, and
  // touch no other counter.
  void ExpectLandsOnlyOn(GameObject& target, GameObject& bystander) {
    // The order of the list decides the indexes: 0 is the target, 1 the bystander. The limit is
    // relative, so an icon that started 500 units away has to come within 60.
    const std::vector<Landing> landings = Follow({&target, &bystander});
    // Frames see the icons at most a frame short of the end, where they move fastest.
    EXPECT_LT(landings[0].closest, 0.12f * landings[0].farthest) << target.name();
    EXPECT_GT(landings[0].peakScale, 1.2f) << target.name();
    // Read after the whole flight, so a pulse that leaves the counter enlarged fails.
    EXPECT_FLOAT_EQ(target.transform().localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(landings[1].peakScale, 1.0f) << bystander.name();
    EXPECT_EQ(flight().IconsInFlight(), 0);
  }

  // Returns -1 when no such quest exists, which the callers have to check. The index doubles as
  // the number of cleared quests: with 4 cleared, the quest at index 4 is the current one.
  static int FirstQuestPaying(CostType type) {
    const auto& chain = GameDefinitions::Shared().Quests().list;
    for (std::size_t i = 0; i < chain.size(); ++i) {
      if (chain[i].goalType == QuestType::StageIn && chain[i].rewardType == type)
        return static_cast<int>(i);
    }
    return -1;
  }
};

TEST_F(UICurrencyFlightTest, AQuestClaimFliesItsCurrencyIntoItsCounter) {
  const int index = FirstQuestPaying(CostType::Gem);
  ASSERT_GE(index, 0);
  user().SetClearedQuestCount(index);
  // Far enough to meet the quest's stage goal, so the tap below is a valid claim.
  user().SetLastClearedStage(1000);
  StartMain();
  const int32_t gem = user().Gem();
  ASSERT_TRUE(Tap(*main().quest->buttonGet));
  EXPECT_GT(user().Gem(), gem);  // paid at the tap, not when the icons land
  EXPECT_EQ(flight().IconsInFlight(), UICurrencyFlight::iconCount);
  ExpectLandsOnlyOn(TopBarCounter("Amethyst"), TopBarCounter("Gold"));
}

TEST_F(UICurrencyFlightTest, AttendanceClaimsFlyOutOfThePopupToWhereEachRewardWent) {
  struct Day {
    int32_t claimed;        // days claimed before
    const char* target;     // where it lands
    const char* bystander;  // what it leaves alone
    int32_t icons;
  };
  // Day 2 pays gold, day 3 normal coupons, day 4 a treasure.
  const Day days[] = {{1, "Parent/Top/Gold", "Parent/Top/Amethyst", UICurrencyFlight::iconCount},
                      {2, "Parent/Top/NCoupon", "Parent/Top/Gold", UICurrencyFlight::iconCount},
                      {3, "ButtonTreasure", "Parent/Top/Gold", 1}};
  for (const Day& day : days) {
    SCOPED_TRACE(day.target);
    // Each day needs a fresh user and scene. The calls stay paired with the framework's own SetUp
    // before the body and TearDown after it.
    TearDown();
    SetUp();
    user().SetAttendance(day.claimed);
    StartMain();
    ASSERT_TRUE(Tap(*Counter("ButtonAttendance").GetComponent<Button>()));
    // The count of claimed days is the index of the next cell: after 1 claimed day, cells[1] is
    // day 2.
    UIAttendanceCell& cell = *main().attendance->cells[static_cast<std::size_t>(day.claimed)];
    ASSERT_TRUE(Tap(*cell.button));
    EXPECT_EQ(flight().IconsInFlight(), day.icons);
    ExpectLandsOnlyOn(Counter(day.target), Counter(day.bystander));
  }
}

TEST_F(UICurrencyFlightTest, ABossRewardFliesWhenThePopupIsPutAwayByButtonOrBackKey) {
  StartMain();
  auto& popup = *dynamic_cast<UIStageBossReward*>(main().uiStageBossReward);
  main().AddBossReward({1, RewardType::PCoupon, 420, 0});
  // Adding a reward just queues it. The popup receives it in a later frame.
  test().Step(1);
  ASSERT_TRUE(popup.IsShowingReward());
  EXPECT_EQ(flight().IconsInFlight(), 0);  // nothing moves while the reward is on show
  ASSERT_TRUE(Tap(*popup.gameObject().Find("Box/CloseButton")->GetComponent<Button>()));
  ExpectLandsOnlyOn(TopBarCounter("PCoupon"), TopBarCounter("NCoupon"));

  // The coupon kinds are swapped for the second round, so target and bystander change places and a
  // fixed destination would fail.
  main().AddBossReward({2, RewardType::NCoupon, 300, 0});
  test().Step(1);
  ASSERT_TRUE(popup.IsShowingReward());
  EventSystem::Current().PressBackKey();
  EXPECT_FALSE(popup.IsShowingReward());
  ExpectLandsOnlyOn(TopBarCounter("NCoupon"), TopBarCounter("PCoupon"));
}

TEST_F(UICurrencyFlightTest, ReducedMotionPaysTheClaimAndFliesNothing) {
  const int index = FirstQuestPaying(CostType::Gem);
  ASSERT_GE(index, 0);
  user().SetClearedQuestCount(index);
  user().SetLastClearedStage(1000);
  StartMain();
  // Switched on after the screen was built, so the flight has to look at the setting at the time
  // of the claim.
  AccessibilitySettings::SetReducedMotion(true);
  const int32_t gem = user().Gem();
  ASSERT_TRUE(Tap(*main().quest->buttonGet));
  EXPECT_GT(user().Gem(), gem);
  EXPECT_EQ(flight().IconsInFlight(), 0);
  // Without icons the distances keep their starting values, so only the counter's size is worth
  // checking.
  const std::vector<Landing> landings = Follow({&TopBarCounter("Amethyst")});
  EXPECT_FLOAT_EQ(landings[0].peakScale, 1.0f);
}

}  // namespace
}  // namespace vanguard
