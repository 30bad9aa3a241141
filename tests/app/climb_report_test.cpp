// How a bot run's climbs are judged against the pacing targets.
#include "app/climb_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vanguard {
namespace {

// Minute by minute: stage rising by `perMinute` from `from`, with the rebirth count given.
void Climb(ClimbReport& report, int64_t& minute, int32_t from, int32_t perMinute, int64_t minutes,
           int64_t rebirths, int32_t& best) {
  for (int64_t i = 0; i < minutes; ++i) {
    const int32_t stage = from + perMinute * static_cast<int32_t>(i);
    best = std::max(best, stage);
    report.Add({++minute, stage, best, 100, rebirths});
  }
}

TEST(ClimbReportTest, AWellPacedRunMeetsEveryTarget) {
  ClimbReport report;
  int64_t minute = 0;
  int32_t best = 0;
  Climb(report, minute, 1, 2, 50, 0, best);   // peak 99, rebirth at 51
  Climb(report, minute, 1, 8, 15, 1, best);   // peak 113 (+14%), past 99 within 13 minutes
  Climb(report, minute, 1, 10, 13, 2, best);  // peak 121, the unfinished last climb
  const ClimbReport::Pacing pacing = report.Assess();
  ASSERT_TRUE(pacing.firstRebirth.has_value());
  EXPECT_EQ(*pacing.firstRebirth, 51);
  ASSERT_EQ(pacing.climbs.size(), 3u);
  EXPECT_EQ(pacing.climbs[0].peak, 99);
  EXPECT_EQ(pacing.climbs[1].from, 51);
  EXPECT_EQ(pacing.climbs[1].peak, 113);
  EXPECT_LT(pacing.longestStall, 20);
  EXPECT_TRUE(pacing.Faults().empty()) << pacing.Describe();
}

TEST(ClimbReportTest, NamesEachMissedTarget) {
  struct Case {
    const char* what;
    std::vector<ClimbReport::Sample> samples;
    std::string fault;  // a part of the one fault expected
  };
  // {minute, stage, best, gold, rebirths}
  const std::vector<Case> cases = {
      {"the first rebirth comes too early",
       {{10, 50, 50, 0, 0}, {20, 60, 60, 0, 1}, {30, 70, 70, 0, 1}},
       "first rebirth at minute 20"},
      {"no rebirth at all", {{10, 50, 50, 0, 0}, {20, 60, 60, 0, 0}}, "no rebirth"},
      {"a finished climb only 5% past the best",
       {{50, 100, 100, 0, 0},
        {60, 1, 100, 0, 1},
        {70, 105, 105, 0, 1},
        {80, 1, 105, 0, 2},
        {85, 120, 120, 0, 2}},
       "climb 2 peaks at 105, not 10% past 100"},
      {"a stall at the end of the run",
       {{50, 100, 100, 0, 0}, {60, 120, 120, 0, 1}, {79, 120, 120, 0, 1}, {80, 120, 120, 0, 1}},
       "20 minutes from minute 60"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClimbReport report;
    for (const ClimbReport::Sample& s : c.samples) report.Add(s);
    const std::vector<std::string> faults = report.Assess().Faults();
    ASSERT_EQ(faults.size(), 1u) << report.Assess().Describe();
    EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
  }
}

// Once a minute is all the judge sees: a climb that rebirths mid-minute has passed stages
// the last sample missed, and the best cleared at the rebirth still holds its peak.
TEST(ClimbReportTest, AClimbsPeakBetweenSamplesCountsFromTheBestAtItsRebirth) {
  ClimbReport report;
  // {minute, stage, best, gold, rebirths}
  for (const ClimbReport::Sample& s : std::vector<ClimbReport::Sample>{{50, 100, 100, 0, 0},
                                                                       {60, 1, 100, 0, 1},
                                                                       {70, 108, 108, 0, 1},
                                                                       {71, 1, 112, 0, 2},
                                                                       {80, 90, 112, 0, 2},
                                                                       {81, 1, 112, 0, 3},
                                                                       {85, 60, 112, 0, 3}}) {
    report.Add(s);
  }
  const ClimbReport::Pacing pacing = report.Assess();
  ASSERT_EQ(pacing.climbs.size(), 4u);
  EXPECT_EQ(pacing.climbs[1].peak, 112) << "the stages after minute 70 are lost";
  // A climb that set no new best keeps its sampled peak, not the best of an earlier one.
  EXPECT_EQ(pacing.climbs[2].peak, 90);
  const std::vector<std::string> faults = pacing.Faults();
  ASSERT_EQ(faults.size(), 1u) << pacing.Describe();
  EXPECT_NE(faults[0].find("climb 3 peaks at 90"), std::string::npos) << faults[0];

  // Nor is a stage past the sampled peak but short of the real one a new best.
  ClimbReport stalled;
  for (const ClimbReport::Sample& s : std::vector<ClimbReport::Sample>{{50, 100, 100, 0, 0},
                                                                       {60, 1, 100, 0, 1},
                                                                       {70, 108, 108, 0, 1},
                                                                       {71, 1, 112, 0, 2},
                                                                       {80, 110, 112, 0, 2},
                                                                       {95, 110, 112, 0, 2}}) {
    stalled.Add(s);
  }
  EXPECT_EQ(stalled.Assess().longestStall, 24) << stalled.Assess().Describe();
}

}  // namespace
}  // namespace vanguard
