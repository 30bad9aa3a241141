#include "online/server_master.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/date_time.h"
#include "engine/debug_log.h"
#include "engine/manual_clock.h"
#include "engine/platform.h"
#include "engine/world.h"
#include "support/test_device.h"

namespace vanguard {
namespace {

// 1700000000 in Unix seconds.
const DateTime kServerMoment(2023, 11, 14, 22, 13, 20);

class ServerMasterTest : public ::testing::Test {
 protected:
  ServerMasterTest() {
    Platform::SetClock(&clock);
    Platform::SetDevice(&device);
  }
  ~ServerMasterTest() override {
    Platform::SetClock(nullptr);
    Platform::SetDevice(nullptr);
  }

  // The device keeps its own idea of the time; only the offset brings it to the server's.
  LogCapture log;
  ManualClock clock{DateTime(2024, 3, 15, 12, 0, 0)};
  TestDevice device;
  World world;
  ServerMaster& master = ServerMaster::Instance();
};

TEST_F(ServerMasterTest, IsTheServerClockWhileItLivesAndStartsWithoutOffset) {
  EXPECT_EQ(master.gameObject().name(), "ServerMaster");
  EXPECT_TRUE(master.gameObject().persistent());
  EXPECT_EQ(&ServerTime::Current(), &master);
  EXPECT_EQ(master.serverTimeSpan, TimeSpan::Zero);
  EXPECT_EQ(master.Time(), clock.UtcNow());

  master.ApplyServerTimestamp(1700000000, false);
  GameObject::Destroy(&master.gameObject());
  world.Step(0.016f);
  EXPECT_NE(&ServerTime::Current(), &master);
  EXPECT_EQ(ServerTime::Current().Time(), clock.UtcNow());
  EXPECT_EQ(ServerMaster::Instance().serverTimeSpan, TimeSpan::Zero);
}

TEST_F(ServerMasterTest, TimestampSetsServerTimeThatRunsOnWithTheDeviceClock) {
  ASSERT_TRUE(master.ApplyServerTimestamp(1700000000, false));
  EXPECT_EQ(master.Time(), kServerMoment);
  EXPECT_EQ(master.Time().ToString(), "2023-11-14T22:13:20.0000000Z");

  clock.Advance(90.25);
  EXPECT_EQ(master.Time(), kServerMoment.AddSeconds(90.25));
  EXPECT_EQ(ServerTime::Current().Time(), kServerMoment.AddSeconds(90.25));
}

TEST_F(ServerMasterTest, DeviceClockRunningFastStillYieldsServerTime) {
  clock.Set(kServerMoment.AddHours(3));
  EXPECT_EQ(master.Time(), kServerMoment.AddHours(3));

  master.ApplyServerTimestamp(1700000000, false);
  EXPECT_EQ(master.serverTimeSpan, TimeSpan::FromHours(-3));
  clock.Advance(60.0);
  EXPECT_EQ(master.Time(), kServerMoment.AddMinutes(1));
}

TEST_F(ServerMasterTest, ResumeLoginQuitsWhenTheOffsetJumpsMoreThanTwentySeconds) {
  struct Case {
    double deviceDriftSeconds;  // how far the device clock was moved in the background
    bool quits;
  };
  for (const Case& c : {Case{15.0, false}, Case{-15.0, false}, Case{20.0, false}, Case{20.5, true},
                        Case{21.0, true}, Case{-21.0, true}, Case{-3600.0, true}}) {
    SCOPED_TRACE(c.deviceDriftSeconds);
    device.quitCount = 0;
    clock.Set(kServerMoment);
    ASSERT_TRUE(master.ApplyServerTimestamp(1700000000, false));
    const TimeSpan stored = master.serverTimeSpan;

    // Ten minutes in the background, with the device clock moved meanwhile.
    clock.Advance(600.0 + c.deviceDriftSeconds);
    const bool taken = master.ApplyServerTimestamp(1700000000 + 600, true);

    EXPECT_EQ(taken, !c.quits);
    EXPECT_EQ(device.quitCount, c.quits ? 1 : 0);
    if (c.quits) {
      EXPECT_EQ(master.serverTimeSpan, stored);
    } else {
      EXPECT_EQ(master.Time(), kServerMoment.AddMinutes(10));
    }
  }
}

TEST_F(ServerMasterTest, FirstLoginAcceptsAnyOffset) {
  clock.Set(kServerMoment.AddDays(400));
  EXPECT_TRUE(master.ApplyServerTimestamp(1700000000, false));
  EXPECT_EQ(master.Time(), kServerMoment);
  EXPECT_EQ(device.quitCount, 0);
}

TEST_F(ServerMasterTest, GameDayBoundariesFollowServerTime) {
  struct Case {
    DateTime serverNow;
    DateTime next;
    DateTime before;
  };
  const Case cases[] = {
      {DateTime(2024, 3, 15, 23, 59, 59), DateTime(2024, 3, 16), DateTime(2024, 3, 15)},
      {DateTime(2024, 3, 16), DateTime(2024, 3, 17), DateTime(2024, 3, 16)},
      {DateTime(2024, 2, 28, 12, 30, 0), DateTime(2024, 2, 29), DateTime(2024, 2, 28)},
      {DateTime(2023, 12, 31, 18, 0, 0), DateTime(2024, 1, 1), DateTime(2023, 12, 31)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.serverNow.ToString());
    // Device clock five hours behind, so a boundary taken from it would be wrong.
    clock.Set(c.serverNow.AddHours(-5));
    master.ApplyServerTimestamp(c.serverNow.ToUnixSeconds(), false);
    EXPECT_EQ(master.NextResetTime(), c.next);
    EXPECT_EQ(master.BeforeResetTime(), c.before);
  }
  clock.Set(DateTime(2024, 3, 15, 23, 59, 59));
  master.serverTimeSpan = TimeSpan::Zero;
  EXPECT_EQ(master.NextResetTime() - master.Time(), TimeSpan::FromSeconds(1));
  clock.Advance(1.0);
  EXPECT_EQ(master.NextResetTime() - master.Time(), TimeSpan::FromHours(24));
  EXPECT_EQ(master.BeforeResetTime(), master.Time());
}

TEST_F(ServerMasterTest, TimestampTextThatIsNotASixtyFourBitIntegerChangesNothing) {
  master.ApplyServerTimestamp(1700000000, false);
  const TimeSpan stored = master.serverTimeSpan;
  for (const char* text : {"", "abc", " 1700000000", "1700000000 ", "1700000000x", "17e8",
                           "1700000000.5", "+1700000000", "99999999999999999999"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(master.ApplyServerTimestamp(std::string(text), true));
    EXPECT_EQ(master.serverTimeSpan, stored);
  }
  EXPECT_EQ(device.quitCount, 0);

  clock.Advance(30.0);
  EXPECT_TRUE(master.ApplyServerTimestamp(std::string("1700000030"), true));
  EXPECT_EQ(master.Time(), kServerMoment.AddSeconds(30));
}

TEST_F(ServerMasterTest, TimestampsOutsideTheCalendarAreLoggedAndChangeNothing) {
  master.ApplyServerTimestamp(1700000000, false);
  const TimeSpan stored = master.serverTimeSpan;
  for (int64_t seconds : {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(),
                          int64_t{253402300800} /* 10000-01-01 */, int64_t{-62135596801}}) {
    SCOPED_TRACE(seconds);
    EXPECT_FALSE(master.ApplyServerTimestamp(seconds, false));
    EXPECT_FALSE(master.ApplyServerTimestamp(std::to_string(seconds), true));
    EXPECT_EQ(master.serverTimeSpan, stored);
  }
  EXPECT_TRUE(log.Contains("outside the calendar"));
  EXPECT_EQ(device.quitCount, 0);
}

TEST_F(ServerMasterTest, ServerTimeAnswerInEitherForm) {
  struct Case {
    const char* name;
    bool success;
    nlohmann::json answer;
    bool changes;
  };
  const nlohmann::json fields = {{"year", 2023}, {"month", 11},   {"day", 14},
                                 {"hour", 22},   {"minutes", 13}, {"seconds", 20}};
  nlohmann::json badTimestamp = fields;
  badTimestamp["timestamp"] = "not a number";
  nlohmann::json badDate = fields;
  badDate["month"] = 13;
  nlohmann::json missingField = fields;
  missingField.erase("seconds");
  nlohmann::json textField = fields;
  textField["day"] = "14";

  const Case cases[] = {
      {"timestamp", true, {{"timestamp", "1700000000"}}, true},
      {"fields", true, fields, true},
      {"fields when the timestamp does not parse", true, badTimestamp, true},
      {"failed answer", false, {{"timestamp", "1700000000"}}, false},
      {"impossible date", true, badDate, false},
      {"missing field", true, missingField, false},
      {"field as text", true, textField, false},
      {"not an object", true, nlohmann::json::array({1700000000}), false},
      {"empty", true, nlohmann::json::object(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    master.serverTimeSpan = TimeSpan::FromMinutes(7);
    master.UpdateServerTime(c.success, c.answer);
    if (c.changes) {
      EXPECT_EQ(master.Time(), kServerMoment);
    } else {
      EXPECT_EQ(master.serverTimeSpan, TimeSpan::FromMinutes(7));
    }
  }
  EXPECT_EQ(device.quitCount, 0);
}

}  // namespace
}  // namespace vanguard
