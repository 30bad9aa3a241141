/*
 * Exercises the start-up step that asks the analytics client for a dependency check and, when the
 * answer is yes, gives it a user id derived from the device id, plus the device's language. The
 * fixture puts a fake device and a recording client into Platform. A test then makes a World,
 * calls Initialize on the master and waits for the check before reading what the client recorded
 * or what reached the log. A failed check, a refused call or a master that is already gone must
 * leave the game running.
 */
#include "online/analytics_master.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/platform.h"
#include "engine/world.h"
#include "support/recording_analytics_client.h"
#include "support/test_device.h"

namespace vanguard {
namespace {

using Answer = RecordingAnalyticsClient::Answer;
using ::testing::ElementsAre;
using ::testing::Pair;

bool LoggedError(const LogCapture& log) {
  for (const LogCapture::Line& line : log.Lines()) {
    if (line.level == LogLevel::Error) return true;
  }
  return false;
}

class AnalyticsMasterTest : public ::testing::Test {
 protected:
  AnalyticsMasterTest() {
    Platform::SetDevice(&device);
    Platform::SetAnalytics(&client);
  }
  // This body runs before the members are destroyed, so Platform lets go of both pointers while
  // the objects still exist.
  ~AnalyticsMasterTest() override {
    Platform::SetDevice(nullptr);
    Platform::SetAnalytics(nullptr);
  }

  // Each test makes its world after these, so it goes first, then the client (joining its
  // threads), then the log.
  LogCapture log;
  TestDevice device{"5f92426fd0d5dd01c3d1de4d9a4164c9", "Korean", "0.1.0"};
  RecordingAnalyticsClient client;
};

TEST_F(AnalyticsMasterTest, IdentifiesTheDeviceOnceTheBackgroundCheckFindsTheClientAvailable) {
  for (Answer answer : {Answer::OnBackgroundThread, Answer::Immediately}) {
    SCOPED_TRACE(static_cast<int>(answer));
    // Declared ahead of the world so that it outlives it: locals go in reverse order, world first.
    RecordingAnalyticsClient answering;
    World world;
    answering.answer = answer;
    Platform::SetAnalytics(&answering);
    AnalyticsMaster& master = AnalyticsMaster::Instance();
    EXPECT_EQ(master.gameObject().name(), "AnalyticsMaster");
    EXPECT_TRUE(master.gameObject().persistent());

    master.Initialize();
    answering.WaitForChecks();

    const std::string expected = AnalyticsMaster::AnalyticsUserId(device.uniqueIdentifier);
    EXPECT_EQ(answering.CheckCount(), 1);
    EXPECT_EQ(answering.CrashUserId(), expected);
    EXPECT_EQ(answering.UserId(), expected);
    EXPECT_THAT(answering.CrashKeys(), ElementsAre(Pair("Language", "Korean")));
    EXPECT_FALSE(LoggedError(log));
    // The local client dies at the end of this pass, so Platform is pointed back at the fixture's
    // before the old pointer dangles.
    Platform::SetAnalytics(&client);
  }
}

TEST_F(AnalyticsMasterTest, AnalyticsNeverSeeTheLoginCredential) {
  const std::string id = AnalyticsMaster::AnalyticsUserId(device.uniqueIdentifier);
  EXPECT_EQ(id.size(), 64u);
  EXPECT_EQ(id.find(device.uniqueIdentifier), std::string::npos);
  EXPECT_EQ(AnalyticsMaster::AnalyticsUserId(device.uniqueIdentifier), id);
  // Same id but for the last character, d instead of c; the result must still differ.
  EXPECT_NE(AnalyticsMaster::AnalyticsUserId("5f3a9c1e0b7d4e2f8a6c3b1d9e0f7a2d"), id);
}

TEST_F(AnalyticsMasterTest, UnavailableDependenciesAreLoggedWithTheirStatus) {
  World world;
  client.available = false;
  client.status = "MissingDependencies";
  AnalyticsMaster::Instance().Initialize();
  client.WaitForChecks();

  EXPECT_TRUE(LoggedError(log));
  EXPECT_TRUE(log.Contains("MissingDependencies"));
  EXPECT_EQ(client.CrashUserId(), "");
  EXPECT_EQ(client.UserId(), "");
  EXPECT_TRUE(client.CrashKeys().empty());
}

TEST_F(AnalyticsMasterTest, FailuresAreCaughtAndLogged) {
  struct Case {
    std::set<std::string> failing;
    bool userIdSet;
  };
  const Case cases[] = {
      {{"CheckDependencies"}, false},
      // One service refusing leaves the others identified.
      {{"SetCrashUserId"}, true},
      {{"SetCrashUserId", "SetCrashCustomKey", "SetUserId"}, false},
  };
  for (const Case& c : cases) {
    // The set is sorted, so rbegin gives SetUserId as the label of the three-call case.
    SCOPED_TRACE(*c.failing.rbegin());
    RecordingAnalyticsClient refusing;
    World world;
    refusing.failingCalls = c.failing;
    Platform::SetAnalytics(&refusing);
    // The log spans the passes; without this, a refusal from the case before would satisfy the
    // check below.
    log.Clear();

    EXPECT_NO_THROW(AnalyticsMaster::Instance().Initialize());
    refusing.WaitForChecks();
    EXPECT_TRUE(log.Contains("refused"));
    EXPECT_EQ(!refusing.UserId().empty(), c.userIdSet);
    Platform::SetAnalytics(&client);
  }

  // Nothing registered to report to is no reason to stop the title screen either.
  World world;
  Platform::SetAnalytics(nullptr);
  log.Clear();
  EXPECT_NO_THROW(AnalyticsMaster::Instance().Initialize());
  EXPECT_TRUE(log.Contains("analytics could not start"));
}

TEST_F(AnalyticsMasterTest, ACheckFinishingAfterTheMasterIsGoneDoesNothing) {
  client.answer = Answer::WhenTold;
  {
    World shortLived;
    AnalyticsMaster::Instance().Initialize();
  }
  client.FinishDeferredChecks();
  // One check did start, so the empty ids below come from an ignored answer and not from never
  // asking.
  EXPECT_EQ(client.CheckCount(), 1);
  EXPECT_EQ(client.UserId(), "");
  EXPECT_EQ(client.CrashUserId(), "");

  // The same once the master is destroyed inside a running world.
  World world;
  AnalyticsMaster& master = AnalyticsMaster::Instance();
  master.Initialize();
  GameObject::Destroy(&master.gameObject());
  world.Step(0.016f);
  client.FinishDeferredChecks();
  EXPECT_EQ(client.UserId(), "");
  EXPECT_FALSE(LoggedError(log));
}

}  // namespace
}  // namespace vanguard
