/*
 * Exercises the attendance popup end to end in a test world whose clock the tests move by hand. A
 * test sets the number of days already claimed, shows the popup, taps a cell through the event
 * system, then reads the cells and the user's balances back. The claimed count and the time of the
 * last claim live in the shared user data, so both carry over from one Show to the next. After a
 * claim the clock has to reach another server day before a further cell can be claimed.
 */
#include "screens/play/ui_attendance.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "definitions/attendance_data.h"
#include "definitions/convert_type.h"
#include "definitions/game_definitions.h"
#include "definitions/treasure_data.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/time_span.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "presentation/sprite_master.h"
#include "progress/server_time.h"
#include "progress/user_data.h"
#include "screens/common/screen_layout.h"
#include "screens/play/ui_attendance_cell.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

// Two cells more than the authored list, as the popup must have at least as many.
constexpr int32_t kCells = 30;

class UIAttendanceTest : public ::testing::Test {
 protected:
  // The body runs after the member initialisers, so the popup already exists when the sprite
  // master is added. It is still in place before a test can call Show, after which the icons are
  // compared.
  UIAttendanceTest() { GameObject::Create("SpriteMaster").AddComponent<SpriteMaster>(); }

  const std::vector<GameReward>& Rewards() {
    return GameDefinitions::Shared().Attendance().rewards;
  }
  UserData& user() { return UserData::Instance(); }
  // A bad index throws from at() instead of reading past the cells.
  UIAttendanceCell& Cell(std::size_t i) { return *popup.cells.at(i); }
  // True when the tap reached the cell; a day that is not claimable swallows it.
  bool Claim(std::size_t i) { return EventSystem::Current().Click(*Cell(i).button); }
  void NextDays(int days) { world.clock().Advance(TimeSpan::FromDays(days)); }

  // The days that can be claimed now, by the button that works and the highlight.
  std::vector<std::size_t> Claimable() {
    std::vector<std::size_t> days;
    for (std::size_t i = 0; i < popup.cells.size(); ++i) {
      UIAttendanceCell& cell = Cell(i);
      // Checked for hidden cells too, so the spare ones must also keep button and highlight in
      // step. A mismatch fails the test but lets the scan finish.
      EXPECT_EQ(cell.button->interactable(), cell.objectFocus->activeSelf()) << "day " << i + 1;
      if (cell.gameObject().activeSelf() && cell.button->interactable()) days.push_back(i);
    }
    return days;
  }
  std::vector<std::size_t> Cleared() {
    std::vector<std::size_t> days;
    for (std::size_t i = 0; i < popup.cells.size(); ++i)
      if (Cell(i).gameObject().activeSelf() && Cell(i).objectCleared->activeSelf())
        days.push_back(i);
    return days;
  }

  // Maps a cost type to its getter so one loop can check different currencies. A type without a
  // case fails the test here, rather than passing quietly on the 0 it returns.
  int32_t Balance(CostType type) {
    switch (type) {
      case CostType::Gold:
        return user().Gold();
      case CostType::Gem:
        return user().Gem();
      case CostType::ResetPoint:
        return user().ResetPoint();
      case CostType::ADSkip:
        return user().ADSkip();
      case CostType::PremiumTicket:
        return user().PremiumTicket();
      case CostType::NCoupon:
        return user().NCoupon();
      case CostType::PCoupon:
        return user().PCoupon();
      default:
        ADD_FAILURE() << "no balance for cost type " << static_cast<int32_t>(type);
        return 0;
    }
  }

  // Returns the live entry, not a copy, so a reference taken before a claim shows the level after
  // it. An unknown id throws.
  TreasureInfo& Treasure(int32_t id) { return *user().TreasureInfoDict().at(id); }

  // Members are initialised in this order: the world has to exist before the canvas, and the
  // canvas before the popup that is built on it.
  TestWorld world;
  Canvas& canvas = ScreenLayout::CreateCanvas("UICanvas", 20);
  UIAttendance& popup = UIAttendance::Create(canvas.gameObject(), kCells);
};

TEST_F(UIAttendanceTest, FreshSaveClaimsDayOneOncePerServerDay) {
  ASSERT_EQ(Rewards().size(), 28u);
  ASSERT_EQ(Rewards()[0].type, RewardType::Gem);
  popup.Show();
  EXPECT_TRUE(popup.gameObject().activeSelf());
  EXPECT_EQ(Cell(0).textDay->text(), "Day 1");
  EXPECT_EQ(Cell(27).textDay->text(), "Day 28");
  EXPECT_FALSE(Cell(28).gameObject().activeSelf());
  EXPECT_FALSE(Cell(29).gameObject().activeSelf());
  // The default last claim lies two days back, so a new player may claim at once.
  EXPECT_EQ(Claimable(), std::vector<std::size_t>{0});
  EXPECT_TRUE(Cleared().empty());

  const int32_t gems = user().Gem();
  ASSERT_TRUE(Claim(0));
  EXPECT_EQ(user().Attendance(), 1);
  EXPECT_EQ(user().LastAttendanceReceivedTime(), ServerTime::Current().Time());
  EXPECT_EQ(user().Gem(), gems + Rewards()[0].count);
  EXPECT_TRUE(Claimable().empty());
  EXPECT_EQ(Cleared(), std::vector<std::size_t>{0});

  // Later the same server day, reopened: nothing more.
  EventSystem::Current().PressBackKey();
  EXPECT_FALSE(popup.gameObject().activeSelf());
  // The world starts at noon, so eleven hours lead to 23:00 on the same server day. The further
  // hour below lands exactly on midnight, which already counts as the next day.
  world.clock().Advance(11.0 * 3600.0);
  popup.Show();
  EXPECT_TRUE(Claimable().empty());
  Claim(0);
  Claim(1);
  EXPECT_EQ(user().Attendance(), 1);

  // Past midnight of the server day, the next reward waits.
  world.clock().Advance(3600.0);
  popup.Show();
  EXPECT_EQ(Claimable(), std::vector<std::size_t>{1});
}

TEST_F(UIAttendanceTest, MissedDaysAreNotLost) {
  popup.Show();
  ASSERT_TRUE(Claim(0));
  // Five calendar days have begun but only one reward was taken, so the second cell is next and
  // not the fifth: progress counts claims, not dates.
  NextDays(4);
  popup.Show();
  EXPECT_EQ(Claimable(), std::vector<std::size_t>{1});
  EXPECT_EQ(Cleared(), std::vector<std::size_t>{0});
}

TEST_F(UIAttendanceTest, EachCurrencyDayPaysItsOwnBalance) {
  for (std::size_t i = 0; i < Rewards().size(); ++i) {
    const GameReward& reward = Rewards()[i];
    if (reward.type == RewardType::Treasure) continue;
    SCOPED_TRACE("day " + std::to_string(i + 1));
    // Setting the count to i makes cell i the next to claim. The day must advance as well, because
    // the claim in the previous round used up the current one.
    user().SetAttendance(static_cast<int32_t>(i));
    NextDays(1);
    popup.Show();
    const CostType cost = ConvertType::GetCostType(reward.type);
    EXPECT_EQ(Cell(i).imageIcon->sprite(), SpriteMaster::instance->GetCost(cost));
    const int32_t before = Balance(cost);
    ASSERT_TRUE(Claim(i));
    EXPECT_EQ(Balance(cost), before + reward.count);
    EXPECT_EQ(user().Attendance(), static_cast<int32_t>(i) + 1);
  }
  EXPECT_EQ(Cell(1).textCount->text(), "5,000");
}

TEST_F(UIAttendanceTest, TreasureDayRaisesTheTreasureUntilItsMaximum) {
  // Finds the first treasure day in the data instead of fixing its number; at() throws if the list
  // has none.
  std::size_t day = 0;
  while (Rewards().at(day).type != RewardType::Treasure) ++day;
  const GameReward& reward = Rewards()[day];
  const TreasureData& data = *GameDefinitions::Shared().FindTreasureData(reward.id);
  TreasureInfo& treasure = Treasure(reward.id);
  user().SetAttendance(static_cast<int32_t>(day));
  popup.Show();
  // A treasure cell shows a name in place of a count, and the same icon string serves as
  // localization key and sprite name.
  EXPECT_EQ(Cell(day).textCount->text(), Localize(data.icon));
  EXPECT_EQ(Cell(day).imageIcon->sprite(), data.icon);

  const int32_t level = treasure.level;
  ASSERT_TRUE(Claim(day));
  EXPECT_EQ(treasure.level, level + 1);

  // At its maximum the day is used up and nothing is given.
  user().LevelUpTreasure(treasure, data.maxLevel - treasure.level);
  // The claim above moved the count on, so it is set back to offer the same cell again, and a new
  // day is needed for the tap to work.
  user().SetAttendance(static_cast<int32_t>(day));
  NextDays(1);
  popup.Show();
  ASSERT_TRUE(Claim(day));
  EXPECT_EQ(treasure.level, data.maxLevel);
  EXPECT_EQ(user().Attendance(), static_cast<int32_t>(day) + 1);
}

TEST_F(UIAttendanceTest, AfterTheLastDayEveryDayStaysClaimed) {
  const auto last = Rewards().size() - 1;
  // With 28 rewards this sets the count to 27, leaving one cell. Claiming it gives 28, and the
  // count must stay there instead of wrapping round to the first day.
  user().SetAttendance(static_cast<int32_t>(last));
  popup.Show();
  EXPECT_EQ(Claimable(), std::vector<std::size_t>{last});
  ASSERT_TRUE(Claim(last));
  for (int day = 1; day <= 3; ++day) {
    NextDays(1);
    popup.Show();
    EXPECT_TRUE(Claimable().empty());
    EXPECT_EQ(Cleared().size(), Rewards().size());
  }
  EXPECT_EQ(user().Attendance(), static_cast<int32_t>(Rewards().size()));
}

}  // namespace
}  // namespace vanguard
