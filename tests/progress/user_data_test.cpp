/*
 * Tests the player's record: the balances, passes, daily counters, heroes, treasures and party it
 * reads from a preferences store and writes back. Values are often put straight into the store
 * before the record first reads them, because the record afterwards answers from memory; Reload
 * makes it read the store again. Setters are checked through the getter, the saved key and, for
 * balances and passes, the event they raise. A world owns the store, the clock and the record, so
 * tests that need a clean record or a restart build a new TestWorld.
 */
#include "progress/user_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "definitions/game_definitions.h"
#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/platform.h"
#include "engine/save_error.h"
#include "engine/sqlite_preferences_store.h"
#include "progress/save_keys.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class UserDataTest : public ::testing::Test {
 protected:
  // Searches the list on each call, since the order changes when a hero becomes owned. The
  // reference stays good after such a change because the entries keep their addresses. An unknown
  // id throws, which ends the test instead of letting it go on with a wrong hero.
  CharacterInfo& Hero(int32_t id) {
    for (CharacterInfo* info : user.Characters()) {
      if (info->id == id) return *info;
    }
    throw std::invalid_argument("no hero " + std::to_string(id));
  }

  // Must stay above user, whose initialiser fetches this world's record.
  TestWorld world;
  UserData& user = UserData::Instance();
};

// Counts the rows of the save file, read with SQLite itself rather than through the store.
int64_t RowsIn(const std::filesystem::path& file) {
  sqlite3* database = nullptr;
  // Read-only, so that counting neither creates the file nor changes it.
  sqlite3_open_v2(file.c_str(), &database, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(database, "SELECT COUNT(*) FROM prefs", -1, &statement, nullptr);
  // A query that yields no row gives -1, so that it cannot pass for an empty save, whose count is
  // 0.
  const int64_t rows =
      sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
  // The statement goes first: SQLite refuses to close a connection that still has an unfinalised
  // statement.
  sqlite3_finalize(statement);
  sqlite3_close(database);
  return rows;
}

// Every value the record holds, as one text to compare.
std::string Everything(UserData& user) {
  std::string all;
  // The separator keeps neighbouring values apart: 1 then 23 would otherwise read the same as 12
  // then 3.
  const auto add = [&all](const std::string& value) { all += value + ";"; };
  // The getters are listed by hand here and in the two tables below. A property added to the
  // record has to be added here as well, or the reload test will not notice when it is lost.
  for (int32_t (UserData::*read)() :
       {&UserData::Gold, &UserData::Gem, &UserData::ResetPoint, &UserData::ADSkip,
        &UserData::PremiumTicket, &UserData::NCoupon, &UserData::PCoupon, &UserData::ResetCount,
        &UserData::Attendance, &UserData::ClearedQuestCount, &UserData::LastPlayingStage,
        &UserData::LastClearedStage, &UserData::TodayResetCount, &UserData::TodayADCount,
        &UserData::TodayADGemCount}) {
    add(std::to_string((user.*read)()));
  }
  for (bool (UserData::*read)() :
       {&UserData::ADSkipPass, &UserData::GameSpeedPass, &UserData::AutoBossPass,
        &UserData::PowerPass, &UserData::EnableGameSpeed, &UserData::EnableAutoBoss,
        &UserData::EnablePower}) {
    add((user.*read)() ? "yes" : "no");
  }
  for (DateTime (UserData::*read)() :
       {&UserData::LastADGemTime, &UserData::LastResetTime, &UserData::LastADTime,
        &UserData::LastPlayingTime, &UserData::LastAttendanceReceivedTime,
        &UserData::EnableGameSpeedBuffTime, &UserData::EnableAutoBossBuffTime,
        &UserData::EnablePowerBuffTime}) {
    add((user.*read)().ToString());
  }
  // Heroes are written in list order, so two texts match only if the sorting matches too.
  for (const CharacterInfo* info : user.Characters()) {
    add(std::to_string(info->id) + ":" + std::to_string(info->level) + "/" +
        std::to_string(info->awaken) + "/" + std::to_string(info->count));
  }
  for (const TreasureInfo* info : user.Treasures()) add(std::to_string(info->level));
  for (const auto& [type, count] : user.QuestCount()) add(std::to_string(count));
  for (const int32_t slot : *user.PartyMember()) add(std::to_string(slot));
  return all;
}

// Reads every property of the record once.
void ReadEverything(UserData& user) {
  // The text is thrown away; the call matters for the reads it makes. The calls after it reach the
  // lookups that the text leaves out.
  Everything(user);
  user.TreasureInfoDict();
  user.IsPartyMember(UserData::firstCharacterId);
  user.TreasureDataCostDict();
  user.QuestListData();
}

// A save replaced underneath the record (one arriving from another device) is what the
// record reads after Reload, every value of it, and the entries screens hold stay put.
TEST(UserDataSave, AReloadReadsEveryValueOfASaveReplacedUnderneath) {
  TestWorld world;
  UserData& user = UserData::Instance();
  const std::string fresh = Everything(user);
  // A copy of the pointers, because the record's own list is reordered when the last hero becomes
  // owned further down.
  const std::vector<CharacterInfo*> entries = user.Characters();

  // Counts up through the setters, 2 for gold to 16 for the day's advert gems. The values all
  // differ, so two swapped keys would show, and none equals the 0 or 1 that a fresh save reads.
  int32_t next = 2;
  for (void (UserData::*set)(int32_t) :
       {&UserData::SetGold, &UserData::SetGem, &UserData::SetResetPoint, &UserData::SetADSkip,
        &UserData::SetPremiumTicket, &UserData::SetNCoupon, &UserData::SetPCoupon,
        &UserData::SetResetCount, &UserData::SetAttendance, &UserData::SetClearedQuestCount,
        &UserData::SetLastPlayingStage, &UserData::SetLastClearedStage,
        &UserData::SetTodayResetCount, &UserData::SetTodayADCount, &UserData::SetTodayADGemCount}) {
    (user.*set)(next++);
  }
  // A fresh save has the passes off and the three switches below on, so each flag is set to the
  // opposite of its default and a lost one changes the text.
  for (void (UserData::*set)(bool) : {&UserData::SetADSkipPass, &UserData::SetGameSpeedPass,
                                      &UserData::SetAutoBossPass, &UserData::SetPowerPass}) {
    (user.*set)(true);
  }
  for (void (UserData::*set)(bool) :
       {&UserData::SetEnableGameSpeed, &UserData::SetEnableAutoBoss, &UserData::SetEnablePower}) {
    (user.*set)(false);
  }
  // Earlier the same day, so that the day's counters stand.
  const DateTime now = TestWorld::StartTime();
  // Each moment lies one minute before the last, from 11:59 back to 11:52, so no two are alike.
  int minutes = 1;
  for (void (UserData::*set)(DateTime) :
       {&UserData::SetLastADGemTime, &UserData::SetLastResetTime, &UserData::SetLastADTime,
        &UserData::SetLastPlayingTime, &UserData::SetLastAttendanceReceivedTime,
        &UserData::SetEnableGameSpeedBuffTime, &UserData::SetEnableAutoBossBuffTime,
        &UserData::SetEnablePowerBuffTime}) {
    (user.*set)(now.AddMinutes(-minutes++));
  }
  // The last hero in the list is not owned yet, so the copies given next also move it forward. The
  // reference is to the entry and not to the place in the list, so it survives the move.
  CharacterInfo& hero = *user.Characters().back();
  user.AddCharacter(hero, 3);
  user.LevelUpCharacter(hero, 4);
  user.AwakenCharacter(hero, 1);
  user.LevelUpTreasure(*user.TreasureInfoDict().at(101), 2);
  user.AddQuestCount(QuestType::KillBoss, 7);
  user.ChangePartyMember(
      std::make_shared<UserData::PartySlots>(UserData::PartySlots{hero.id, 41002}));
  const std::string played = Everything(user);
  // If both texts were equal, the comparisons after the reloads would prove nothing.
  ASSERT_NE(played, fresh);

  // The rows are kept aside while the store is emptied. The first reload must then read as a new
  // player, which shows that nothing stays behind in memory; the second must bring back each value
  // from the rows alone.
  const std::vector<PreferenceRow> rows = world.store().Rows();
  world.store().ReplaceAll({});
  user.Reload();
  EXPECT_EQ(Everything(user), fresh);
  world.store().ReplaceAll(rows);
  user.Reload();
  EXPECT_EQ(Everything(user), played);
  // Sorted by address, since only the identity of the entries matters here and their order has
  // changed.
  std::vector<CharacterInfo*> after = user.Characters();
  std::vector<CharacterInfo*> before = entries;
  std::sort(after.begin(), after.end());
  std::sort(before.begin(), before.end());
  EXPECT_EQ(after, before);
}

TEST_F(UserDataTest, FreshSaveReadsTheNewPlayerState) {
  EXPECT_EQ(user.Gold(), 0);
  EXPECT_EQ(user.Gem(), 0);
  EXPECT_EQ(user.ResetPoint(), 0);
  EXPECT_EQ(user.LastPlayingStage(), 1);
  EXPECT_EQ(user.LastClearedStage(), 1);
  // The party has ten slots, and 0 marks an empty one.
  EXPECT_THAT(*user.PartyMember(), ElementsAre(51001, 41002, 33002, 0, 0, 0, 0, 0, 0, 0));
  for (const CharacterInfo* info : user.Characters()) {
    // The three heroes placed in the party are also the ones owned from the start, with one copy
    // each.
    const bool starter = info->id == 51001 || info->id == 41002 || info->id == 33002;
    EXPECT_EQ(info->count, starter ? 1 : 0) << info->id;
    EXPECT_EQ(info->level, 1) << info->id;
    EXPECT_EQ(info->awaken, 0) << info->id;
  }
  // Unowned heroes have entries too, one for each definition, so screens can list them before they
  // are won.
  EXPECT_EQ(user.Characters().size(), user.CharacterDataList().size());
  ASSERT_EQ(user.Treasures().size(), user.TreasureDataList().size());
  for (const TreasureInfo* info : user.Treasures()) EXPECT_EQ(info->level, 0) << info->id;
  EXPECT_TRUE(user.EnableGameSpeed());
  EXPECT_TRUE(user.EnableAutoBoss());
  EXPECT_TRUE(user.EnablePower());
  EXPECT_FALSE(user.ADSkipPass());
  EXPECT_FALSE(user.GameSpeedPass());
  EXPECT_FALSE(user.AutoBossPass());
  EXPECT_FALSE(user.PowerPass());
  EXPECT_EQ(user.TodayADGemCount(), 0);
  EXPECT_EQ(user.TodayResetCount(), 0);
  EXPECT_EQ(user.TodayADCount(), 0);
  for (const auto& [type, count] : user.QuestCount()) EXPECT_EQ(count, 0) << ToString(type);
  // The loop above would pass on an empty map, so the number of quest types is checked as well.
  EXPECT_EQ(user.QuestCount().size(), 8u);
}

// The tables of member pointers below run outside the fixture: GCC 12 with the sanitizers
// loses the fixture's `this` when a member pointer is called through one of its members.
TEST(UserDataRules, UnsetDateTimesDefaultFromTheServerClockAndStayInMemory) {
  TestWorld world;
  UserData& user = UserData::Instance();
  const DateTime now = TestWorld::StartTime();
  // These two start in the past, by one and two days, while the moments in the table below start
  // at the present time.
  EXPECT_EQ(user.LastADGemTime(), now.AddDays(-1));
  EXPECT_EQ(user.LastAttendanceReceivedTime(), now.AddDays(-2));
  for (DateTime (UserData::*read)() :
       {&UserData::LastResetTime, &UserData::LastADTime, &UserData::LastPlayingTime,
        &UserData::EnableGameSpeedBuffTime, &UserData::EnableAutoBossBuffTime,
        &UserData::EnablePowerBuffTime}) {
    EXPECT_EQ((user.*read)(), now);
  }
  // The default was computed once; it does not follow the clock afterwards.
  world.clock().Advance(TimeSpan::FromHours(1));
  EXPECT_EQ(user.LastPlayingTime(), now);
  // The default has to stay out of the save, where a later start could not tell it from a moment
  // that was really recorded.
  EXPECT_FALSE(world.store().HasKey(SaveKeys::lastPlayingTime));
}

TEST(UserDataSave, ReadingEveryPropertyOfAFreshSaveWritesNothing) {
  TempFolder folder;
  const auto file = folder / "save.db";
  {
    // The inner block ends the world before the file is counted, so anything written while closing
    // would be counted too.
    TestWorld world({.saveFile = file});
    ReadEverything(UserData::Instance());
    // Twice: the second read comes from memory, and the day's rollover has run.
    ReadEverything(UserData::Instance());
  }
  EXPECT_EQ(RowsIn(file), 0);
}

TEST(UserDataSave, ValuesSurviveTheRecordTheWorldAndTheStore) {
  TempFolder folder;
  const auto file = folder / "save.db";
  // 1,234,567 ticks of 100 ns are 0.1234567 s. The fraction comes back only if the save keeps
  // whole ticks; rounding to seconds or even microseconds would lose part of it.
  const DateTime buffEnd = DateTime(2024, 3, 15, 12, 30, 0).AddTicks(1234567);
  {
    TestWorld world({.saveFile = file});
    UserData& user = UserData::Instance();
    user.SetGold(1234);
    user.SetGem(56);
    user.SetPowerPass(true);
    user.SetEnableAutoBoss(false);
    user.SetLastClearedStage(42);
    user.SetEnableGameSpeedBuffTime(buffEnd);
    user.AddADCount();
    CharacterInfo* hero = user.Characters().back();
    user.AddCharacter(*hero, 2);
    user.LevelUpTreasure(*user.TreasureInfoDict().at(101), 3);
    // Only two slots are named. The other eight must come back as 0, not as the third starter hero
    // that a fresh party holds.
    auto party = std::make_shared<UserData::PartySlots>(UserData::PartySlots{hero->id, 41002});
    user.ChangePartyMember(party);
  }
  TestWorld world({.saveFile = file});
  UserData& user = UserData::Instance();
  EXPECT_EQ(user.Gold(), 1234);
  EXPECT_EQ(user.Gem(), 56);
  EXPECT_TRUE(user.PowerPass());
  EXPECT_FALSE(user.EnableAutoBoss());
  EXPECT_EQ(user.LastClearedStage(), 42);
  EXPECT_EQ(user.EnableGameSpeedBuffTime(), buffEnd);
  EXPECT_EQ(user.TodayADCount(), 1);
  EXPECT_EQ(user.TreasureInfoDict().at(101)->level, 3);
  // Gaining two copies also counted twice towards this quest, without a separate call.
  EXPECT_EQ(user.QuestCount().at(QuestType::GetCharacter), 2);
  const int32_t partyFirst = (*user.PartyMember())[0];
  // 51001 leads a fresh party, so a different first hero shows that the saved party was read and
  // not the default.
  EXPECT_NE(partyFirst, 51001);
  // The hero that gained copies is owned now, so it sorts among the owned ones.
  for (const CharacterInfo* info : user.Characters()) {
    if (info->id == partyFirst) {
      EXPECT_EQ(info->count, 2);
    }
  }
  EXPECT_THAT(*user.PartyMember(), ElementsAre(partyFirst, 41002, 0, 0, 0, 0, 0, 0, 0, 0));
}

TEST(UserDataSave, TicksOfA2021MomentAreSavedAsAnEighteenDigitText) {
  TestWorld world;
  UserData::Instance().SetLastPlayingTime(DateTime(2021, 1, 1));
  // 1 January 2021 is 737,790 days after the first day of year 1; times 86,400 seconds and
  // 10,000,000 ticks, that makes this number. It is far too big for a 32-bit integer entry, hence
  // the text.
  EXPECT_EQ(world.store().GetString(SaveKeys::lastPlayingTime), "637450560000000000");
}

TEST(UserDataSave, DamagedDateTimeTextFailsNamingTheKeyAndChangesNothing) {
  TempFolder folder;
  const auto file = folder / "save.db";
  // The parser has to take the whole text or fail. A leading space, a trailing letter, a fraction
  // and a number beyond 64 bits are refused just like plain letters.
  for (const std::string damaged : {"abc", "", "12x", " 5", "1.5", "99999999999999999999"}) {
    SCOPED_TRACE(damaged);
    {
      // The store lives in its own block, so it is closed before the world opens the same file.
      // Each round overwrites the same two keys.
      SqlitePreferencesStore store(file);
      store.SetString(SaveKeys::lastADTime, damaged);
      store.SetInt(SaveKeys::todayADCount, 7);
    }
    TestWorld world({.saveFile = file});
    UserData& user = UserData::Instance();
    try {
      // Reading the count needs the last advert time, to tell whether a new day has begun, so the
      // damaged time makes the count fail too.
      user.TodayADCount();
      ADD_FAILURE() << "no SaveError";
    } catch (const SaveError& error) {
      EXPECT_THAT(error.what(), HasSubstr("\"lastadtime\""));
      EXPECT_EQ(error.File(), file);
    }
    // Asked a second time, the record fails again: the first failure must not leave a default
    // behind in memory.
    EXPECT_THROW(user.LastADTime(), SaveError);
    EXPECT_EQ(world.store().GetString(SaveKeys::lastADTime), damaged);
    // A damaged time must not be taken for an earlier day, which would have reset this count to 0.
    EXPECT_EQ(world.store().GetInt(SaveKeys::todayADCount), 7);
  }
  // These are the two keys written by the test itself; the failed reads added none.
  EXPECT_EQ(RowsIn(file), 2);
}

// One change of gold: the balance before, the amount passed to the setter, the amount kept after
// limiting, and the change the event reports. The change is given minus before, so it can be
// larger than what was really added.
struct GoldCase {
  int32_t before;
  int32_t given;
  int32_t kept;
  int32_t change;
};

TEST_F(UserDataTest, GoldKeepsItsRangeWhileTheEventCarriesTheGivenChange) {
  // Gold is kept between -1 and 1,000,000. Giving 2,000,000 to an empty balance keeps 1,000,000
  // but reports 2,000,000, and giving -5 keeps -1 but reports -5. The two extreme rows start where
  // the difference still fits in 32 bits: INT32_MIN less -1 is INT32_MIN + 1.
  const GoldCase cases[] = {
      {0, 2'000'000, 1'000'000, 2'000'000},
      {0, -5, -1, -5},
      {100, 1'000'000, 1'000'000, 999'900},
      {10, -1, -1, -11},
      {500, 250, 250, -250},
      {1'000'000, INT32_MAX, 1'000'000, INT32_MAX - 1'000'000},
      {-1, INT32_MIN, -1, INT32_MIN + 1},
  };
  std::vector<int32_t> changes;
  const Subscription subscription =
      UserData::GoldChanged.Subscribe([&](int32_t change) { changes.push_back(change); });
  for (const GoldCase& c : cases) {
    SCOPED_TRACE(c.given);
    user.SetGold(c.before);
    // Setting the starting balance raises the event too, so that change is dropped before the one
    // under test.
    changes.clear();
    user.SetGold(c.given);
    EXPECT_EQ(user.Gold(), c.kept);
    EXPECT_EQ(world.store().GetInt(SaveKeys::gold), c.kept);
    EXPECT_THAT(changes, ElementsAre(c.change));
  }
}

TEST(UserDataRules, EachBalanceSetterRaisesItsOwnEventWithTheChangeThenSaves) {
  TestWorld world;
  UserData& user = UserData::Instance();
  struct Balance {
    std::string_view key;
    int32_t (UserData::*get)();
    void (UserData::*set)(int32_t);
    UserData::BalanceEvent& changed;
  };
  const Balance balances[] = {
      {SaveKeys::gold, &UserData::Gold, &UserData::SetGold, UserData::GoldChanged},
      {SaveKeys::gem, &UserData::Gem, &UserData::SetGem, UserData::GemChanged},
      {SaveKeys::resetPoint, &UserData::ResetPoint, &UserData::SetResetPoint,
       UserData::ResetPointChanged},
      {SaveKeys::adSkip, &UserData::ADSkip, &UserData::SetADSkip, UserData::ADSkipChanged},
      {SaveKeys::premiumTicket, &UserData::PremiumTicket, &UserData::SetPremiumTicket,
       UserData::PremiumTicketChanged},
      {SaveKeys::nCoupon, &UserData::NCoupon, &UserData::SetNCoupon, UserData::NCouponChanged},
      {SaveKeys::pCoupon, &UserData::PCoupon, &UserData::SetPCoupon, UserData::PCouponChanged},
  };
  for (const Balance& balance : balances) {
    SCOPED_TRACE(balance.key);
    // A balance already saved: the first change must be measured against it, not against
    // the "not read yet" sentinel.
    world.store().SetInt(balance.key, 30);
    std::vector<std::pair<int32_t, bool>> seen;  // change, whether the save had it yet
    const Subscription subscription = balance.changed.Subscribe([&](int32_t change) {
      // Inside the handler the getter already answers 75 while the store still holds 30. The order
      // is memory, event, save, so a handler must not read the balance from the store.
      seen.emplace_back(change, world.store().GetInt(balance.key) == 75);
      EXPECT_EQ((user.*balance.get)(), 75);
    });
    (user.*balance.set)(75);
    // 45 is 75 less the saved 30, and the single pair shows that one change raises the event once.
    EXPECT_THAT(seen, ElementsAre(std::pair(45, false)));
    EXPECT_EQ(world.store().GetInt(balance.key), 75);
  }
}

TEST_F(UserDataTest, AdvertSkipAboveTheLimitGrantsThePassForGood) {
  user.SetADSkip(9999);
  // 9999 is still within the limit. The key is missing rather than 0, so the pass is not written
  // until it is granted.
  EXPECT_FALSE(user.ADSkipPass());
  EXPECT_FALSE(world.store().HasKey(SaveKeys::adSkipPass));

  // The handler reads the pass while the event runs, so the pass has to be granted before the
  // event is raised.
  bool passSeenByEvent = false;
  const Subscription subscription =
      UserData::ADSkipChanged.Subscribe([&](int32_t) { passSeenByEvent = user.ADSkipPass(); });
  user.SetADSkip(12000);
  EXPECT_TRUE(passSeenByEvent);
  EXPECT_EQ(world.store().GetInt(SaveKeys::adSkip), 12000);
  EXPECT_EQ(world.store().GetInt(SaveKeys::adSkipPass), 1);

  user.UseCost(CostType::ADSkip, 5000);  // advert-skip tickets are not paid here
  user.SetADSkip(3);
  // Three tickets are far below the limit again, but the pass once granted is not taken back.
  EXPECT_TRUE(user.ADSkipPass());
}

TEST_F(UserDataTest, GemsAboveTheLimitMarkThePlayerBannedAndTheMarkStays) {
  user.SetGem(9999);
  EXPECT_FALSE(world.store().HasKey(SaveKeys::banned));
  // One gem more than the 9999 above, which left no mark: this is the first balance that sets it.
  user.SetGem(10000);
  EXPECT_EQ(world.store().GetInt(SaveKeys::banned), 1);
  user.SetGem(10);
  // The balance may fall again, but lowering it does not clear the mark.
  EXPECT_EQ(world.store().GetInt(SaveKeys::banned), 1);
  EXPECT_EQ(user.Gem(), 10);
}

TEST(UserDataRules, FlagsAreTrueExactlyWhenTheSavedIntegerIsOne) {
  struct Flag {
    std::string_view key;
    bool (UserData::*get)();
  };
  const Flag flags[] = {
      {SaveKeys::adSkipPass, &UserData::ADSkipPass},
      {SaveKeys::gameSpeedPass, &UserData::GameSpeedPass},
      {SaveKeys::autoBossPass, &UserData::AutoBossPass},
      {SaveKeys::powerPass, &UserData::PowerPass},
      {SaveKeys::enableGameSpeed, &UserData::EnableGameSpeed},
      {SaveKeys::enableAutoBoss, &UserData::EnableAutoBoss},
      {SaveKeys::enablePower, &UserData::EnablePower},
  };
  // Only 1 means true. Reading the integer as a C++ bool would also accept 2, -1 and INT32_MAX.
  for (const int32_t stored : {1, 0, 2, -1, INT32_MAX}) {
    // A new world for each stored value, because a record that has read a flag answers from memory
    // afterwards.
    TestWorld world;
    UserData& record = UserData::Instance();
    // All the flags are stored before the first is read, so that no getter can meet a missing key
    // and fall back on its default.
    for (const Flag& flag : flags) world.store().SetInt(flag.key, stored);
    for (const Flag& flag : flags) {
      EXPECT_EQ((record.*flag.get)(), stored == 1) << flag.key << " holding " << stored;
    }
  }
}

TEST(UserDataRules, PassSettersSaveAndRaiseTheirEvents) {
  TestWorld world;
  UserData& user = UserData::Instance();
  struct Pass {
    std::string_view key;
    void (UserData::*set)(bool);
    ClassEvent<UserData>& changed;
  };
  const Pass passes[] = {
      {SaveKeys::gameSpeedPass, &UserData::SetGameSpeedPass, UserData::GameSpeedPassChanged},
      {SaveKeys::autoBossPass, &UserData::SetAutoBossPass, UserData::AutoBossPassChanged},
      {SaveKeys::powerPass, &UserData::SetPowerPass, UserData::PowerPassChanged},
  };
  for (const Pass& pass : passes) {
    // Counts both calls below, so switching a pass off has to raise the event just as switching it
    // on does.
    int raised = 0;
    const Subscription subscription = pass.changed.Subscribe([&] { ++raised; });
    (user.*pass.set)(true);
    // The -1 fallback tells a key that was never saved from one saved as 0.
    EXPECT_EQ(world.store().GetInt(pass.key, -1), 1) << pass.key;
    (user.*pass.set)(false);
    EXPECT_EQ(world.store().GetInt(pass.key, -1), 0) << pass.key;
    EXPECT_EQ(raised, 2) << pass.key;
  }
  user.SetEnableGameSpeed(false);
  EXPECT_EQ(world.store().GetInt(SaveKeys::enableGameSpeed, -1), 0);
  EXPECT_FALSE(user.EnableGameSpeed());
}

TEST(UserDataRules, CostRulesPerCurrency) {
  // One payment: the balance held, the price, whether it is enough and what is left. afterUse is
  // read only when enough is true; the other rows fill it with -1.
  struct CostCase {
    CostType type;
    int32_t (UserData::*balance)();  // null: no balance of its own
    int32_t held;
    int32_t price;
    bool enough;
    int32_t afterUse;
  };
  // Holding exactly the price is enough: 50 gold pays 50 and leaves 0, while 49 is refused. Ticket
  // and advert rows are always enough, and paying with them leaves the balance as it was, such as
  // 3 tickets against a price of 100.
  const CostCase cases[] = {
      {CostType::Gold, &UserData::Gold, 50, 50, true, 0},
      {CostType::Gold, &UserData::Gold, 49, 50, false, -1},
      {CostType::ResetPoint, &UserData::ResetPoint, 10, 3, true, 7},
      {CostType::Gem, &UserData::Gem, 0, 1, false, -1},
      {CostType::NCoupon, &UserData::NCoupon, 5, 5, true, 0},
      {CostType::PCoupon, &UserData::PCoupon, 4, 5, false, -1},
      {CostType::PremiumTicket, &UserData::PremiumTicket, 2, 1, true, 1},
      // Tickets are spent by the advert controller: always enough, never paid here.
      {CostType::ADSkip, &UserData::ADSkip, 0, 100, true, 0},
      {CostType::ADSkip, &UserData::ADSkip, 3, 100, true, 3},
      {CostType::AD, nullptr, 0, 100, true, 0},
  };
  for (const CostCase& c : cases) {
    SCOPED_TRACE(std::string(ToString(c.type)) + " holding " + std::to_string(c.held));
    TestWorld world;
    UserData& user = UserData::Instance();
    // The balance of a fresh world is 0, so adding the held amount sets it. For an advert this
    // adds nothing.
    user.AddCost(c.type, c.held);
    EXPECT_EQ(user.IsEnoughCost(c.type, c.price), c.enough);
    // UseCost itself does not check (the purchase pattern checks first), so only the
    // affordable cases pay.
    if (c.enough) user.UseCost(c.type, c.price);
    if (c.balance != nullptr) {
      EXPECT_EQ((user.*c.balance)(), c.enough ? c.afterUse : c.held);
    }
    // An advert has no getter to check, so the test makes sure that none of the seven balance keys
    // was written for it.
    if (c.type == CostType::AD) {
      for (const std::string_view key :
           {SaveKeys::gold, SaveKeys::gem, SaveKeys::resetPoint, SaveKeys::adSkip,
            SaveKeys::premiumTicket, SaveKeys::nCoupon, SaveKeys::pCoupon}) {
        EXPECT_FALSE(world.store().HasKey(key)) << key;
      }
    }
  }
}

TEST_F(UserDataTest, AddCostGrantsSevenBalancesAndIgnoresAdverts) {
  for (const CostType type :
       {CostType::Gold, CostType::ResetPoint, CostType::Gem, CostType::NCoupon, CostType::PCoupon,
        CostType::ADSkip, CostType::PremiumTicket}) {
    user.AddCost(type, 7);
  }
  // Had the advert landed in one of the balances, that one would read 14 below instead of 7.
  user.AddCost(CostType::AD, 7);
  EXPECT_EQ(user.Gold(), 7);
  EXPECT_EQ(user.ResetPoint(), 7);
  EXPECT_EQ(user.Gem(), 7);
  EXPECT_EQ(user.NCoupon(), 7);
  EXPECT_EQ(user.PCoupon(), 7);
  EXPECT_EQ(user.ADSkip(), 7);
  EXPECT_EQ(user.PremiumTicket(), 7);
  // A huge grant saturates rather than wrapping into a negative balance.
  user.AddCost(CostType::Gem, INT32_MAX);
  EXPECT_EQ(user.Gem(), INT32_MAX);
}

TEST_F(UserDataTest, TryPayPaysWhenEnoughAndOtherwiseToastsTheCurrency) {
  user.SetGem(30);
  // Counts gem events. The paid price raises one and the refused price none, so the total stays at
  // 1.
  int32_t changes = 0;
  const Subscription subscription = UserData::GemChanged.Subscribe([&](int32_t) { ++changes; });
  EXPECT_TRUE(user.TryPay(CostType::Gem, 30));
  EXPECT_EQ(user.Gem(), 0);
  EXPECT_FALSE(user.TryPay(CostType::Gem, 1));
  EXPECT_EQ(user.Gem(), 0);
  EXPECT_EQ(changes, 1);
  // The list holds one toast, so the payment that went through showed none. The gem currency
  // appears to the player as Amethyst.
  EXPECT_THAT(world.toasts().normal, ElementsAre("Not enough Amethyst."));
}

TEST_F(UserDataTest, ShortPaymentWithoutAPresenterGoesToTheDebugLog) {
  Toasts::Register(nullptr);
  // Capturing starts before the payment, so that the line is caught when it is written.
  LogCapture log;
  EXPECT_FALSE(user.TryPay(CostType::Gold, 1));
  EXPECT_TRUE(log.Contains("Not enough Gold."));
}

TEST(UserDataRules, DailyCountersRollOverOnTheFirstReadAfterMidnight) {
  // Pairs a daily count with the moment that decides whether it still belongs to today. Each count
  // has its own moment, so one may roll over while the others stand.
  struct Daily {
    std::string_view countKey;
    std::string_view timeKey;
    int32_t (UserData::*get)();
  };
  const Daily dailies[] = {
      {SaveKeys::todayResetCount, SaveKeys::lastResetTime, &UserData::TodayResetCount},
      {SaveKeys::todayADCount, SaveKeys::lastADTime, &UserData::TodayADCount},
      {SaveKeys::todayADGemCount, SaveKeys::lastADGemTime, &UserData::TodayADGemCount},
  };
  struct Moment {
    DateTime last;
    DateTime now;
    bool rolls;
  };
  // The calendar day decides, not the time elapsed. One second across midnight rolls the count
  // over, while almost 24 hours within 15 March do not. The single tick before midnight checks the
  // boundary at its finest step.
  const Moment moments[] = {
      {DateTime(2024, 3, 14, 23, 59, 59), DateTime(2024, 3, 15, 0, 0, 0), true},
      {DateTime(2024, 3, 15, 0, 0, 0), DateTime(2024, 3, 15, 23, 59, 59), false},
      {DateTime(2024, 3, 15, 0, 0, 0).AddTicks(-1), DateTime(2024, 3, 15, 8, 0, 0), true},
      {DateTime(2024, 3, 15, 9, 0, 0), DateTime(2024, 3, 15, 10, 0, 0), false},
      {DateTime(2024, 3, 10, 9, 0, 0), DateTime(2024, 3, 15, 10, 0, 0), true},
  };
  for (const Daily& daily : dailies) {
    for (const Moment& moment : moments) {
      SCOPED_TRACE(std::string(daily.countKey) + " last " + moment.last.ToString() + " now " +
                   moment.now.ToString());
      TestWorld world({.saveFile = {}, .now = moment.now});
      // Both values go into the store before the record is fetched, so its first read has to find
      // and judge them.
      world.store().SetInt(daily.countKey, 4);
      world.store().SetString(daily.timeKey, moment.last.ToTicksText());
      UserData& record = UserData::Instance();
      EXPECT_EQ((record.*daily.get)(), moment.rolls ? 0 : 4);
      // The reset is saved by the read itself, not just returned, so the store must show 0 as
      // well.
      EXPECT_EQ(world.store().GetInt(daily.countKey), moment.rolls ? 0 : 4);
    }
  }
}

TEST_F(UserDataTest, ADailyCounterReadBeforeMidnightRollsOverOnTheNextRead) {
  world.clock().Set(DateTime(2024, 3, 15, 23, 0, 0));
  user.AddADCount();
  user.AddADCount();
  EXPECT_EQ(user.TodayADCount(), 2);
  world.clock().Set(DateTime(2024, 3, 16, 0, 0, 1));
  // The record already holds 2 in memory here, so the day has to be compared on each read and not
  // just when the value is first loaded.
  EXPECT_EQ(user.TodayADCount(), 0);
  EXPECT_EQ(world.store().GetInt(SaveKeys::todayADCount, -1), 0);
}

TEST_F(UserDataTest, HeroListSortsOwnedFirstThenHigherGradeThenLowerId) {
  const auto& dict = user.CharacterDataDict();
  // An owned grade-1 hero before an unowned grade-4 one.
  user.AddCharacter(Hero(11001), 1);
  const auto& list = user.Characters();
  // Gives the index of a hero in the list, so a smaller number means shown earlier. An unknown id
  // would give the list's size and so count as last.
  const auto position = [&](int32_t id) {
    return std::find_if(list.begin(), list.end(), [id](auto* info) { return info->id == id; }) -
           list.begin();
  };
  EXPECT_LT(position(11001), position(14001));
  EXPECT_LT(position(33002), position(41002));  // owned: grade 3 before grade 1
  EXPECT_LT(position(11001), position(41002));  // owned grade 1: by id
  // Comparing neighbours is enough: if each one comes before the next, the whole list is in order.
  for (size_t i = 1; i < list.size(); ++i) {
    const CharacterInfo& a = *list[i - 1];
    const CharacterInfo& b = *list[i];
    const int32_t gradeA = dict.at(a.id)->grade;
    const int32_t gradeB = dict.at(b.id)->grade;
    // Tuples compare from left to right. An owned hero has false first and so leads, the negated
    // grade puts higher grades in front, and the id settles ties. Owned 33002 gives (false, -3,
    // 33002), which comes before (false, -1, 41002).
    const auto key = [](bool owned, int32_t grade, int32_t id) {
      return std::tuple(!owned, -grade, id);
    };
    EXPECT_LT(key(a.IsOwned(), gradeA, a.id), key(b.IsOwned(), gradeB, b.id))
        << a.id << " " << b.id;
  }
  EXPECT_EQ(list[0]->id, 33002);
}

TEST_F(UserDataTest, EntriesKeepTheirAddressesWhileTheListIsReordered) {
  CharacterInfo& late = Hero(74001);  // unowned grade 4: after every owned hero
  // Copied, because the reference taken below shows the record's list only as it is after the
  // change.
  const std::vector<CharacterInfo*> before = user.Characters();
  user.AddCharacter(late, 1);
  const std::vector<CharacterInfo*>& after = user.Characters();
  EXPECT_EQ(after[0], &late);  // the only owned grade-4 hero leads now
  EXPECT_NE(after, before);
  // As sets the two lists must match: the same entries at the same addresses, with none replaced
  // by a new one.
  EXPECT_THAT(std::set<CharacterInfo*>(after.begin(), after.end()),
              ElementsAreArray(std::set<CharacterInfo*>(before.begin(), before.end())));
  EXPECT_EQ(late.count, 1);
  // The lookup by id and the list lead to the same treasure entry, so a level raised through one
  // shows in the other.
  EXPECT_EQ(user.TreasureInfoDict().at(101), user.Treasures().front());
}

TEST_F(UserDataTest, TreasureDefinitionsAreGroupedUnderAllFiveWaysOfOpening) {
  const auto& groups = user.TreasureDataCostDict();
  ASSERT_EQ(groups.size(), 5u);
  // The sizes are summed because the inner check sees only what is in a group; a definition left
  // out or filed twice changes the total.
  size_t total = 0;
  for (const auto& [openCost, list] : groups) {
    total += list.size();
    for (const TreasureData* data : list) EXPECT_EQ(data->openCostType, openCost);
  }
  EXPECT_EQ(total, user.TreasureDataList().size());
  EXPECT_EQ(user.TreasureDataDict().at(301)->openCostType, TreasureOpenCost::ResetPoint);
}

TEST(UserDataInstance, OneRecordPerWorldOnAPersistentObject) {
  UserData* first = nullptr;
  {
    TestWorld world;
    first = &UserData::Instance();
    EXPECT_EQ(&UserData::Instance(), first);
    // Found by its name, so the name of the object is part of what this test holds fixed.
    GameObject* object = GameObject::FindInScenes("UserData");
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->persistent());
    EXPECT_EQ(object->GetComponent<UserData>(), first);
    first->SetGold(5);
  }
  TestWorld world;
  EXPECT_EQ(UserData::Instance().Gold(), 0);  // a fresh save and a fresh record
}

}  // namespace
}  // namespace vanguard
