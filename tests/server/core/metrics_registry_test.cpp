/*
 * Drives a fresh registry in each test through its recording calls, then compares the text that
 * Render returns. Most tests match the whole output, so family order, header lines and the final
 * newline are all pinned; the histogram test searches for single lines instead, which leaves the
 * other bucket bounds free to change.
 */
#include "server/core/metrics_registry.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vanguard::backend {
namespace {

TEST(MetricsRegistryTest, RendersCountersAndGaugesByLabelsInTheTextFormat) {
  MetricsRegistry metrics;
  metrics.Describe("vanguard_requests_total", "Requests answered.");
  metrics.Count("vanguard_requests_total", {{"route", "/login"}, {"status", "200"}});
  // Same name and same labels add to one series: 1 + 2 renders as 3, while the /time labels below
  // get a line of their own.
  metrics.Count("vanguard_requests_total", {{"route", "/login"}, {"status", "200"}}, 2);
  metrics.Count("vanguard_requests_total", {{"route", "/time"}, {"status", "401"}});
  metrics.Add("vanguard_open_connections", 3);
  metrics.Add("vanguard_open_connections", -1);

  // Families come out in name order, not call order, and only the described one has a HELP line.
  // The gauge shows 3 - 1 = 2.
  EXPECT_EQ(metrics.Render(),
            "# TYPE vanguard_open_connections gauge\n"
            "vanguard_open_connections 2\n"
            "# HELP vanguard_requests_total Requests answered.\n"
            "# TYPE vanguard_requests_total counter\n"
            "vanguard_requests_total{route=\"/login\",status=\"200\"} 3\n"
            "vanguard_requests_total{route=\"/time\",status=\"401\"} 1\n");
}

TEST(MetricsRegistryTest, HistogramBucketsAreCumulativeWithSumAndCount) {
  MetricsRegistry metrics;
  // Bounds are inclusive, so this value already counts in the le="0.0005" bucket.
  metrics.Observe("vanguard_latency_seconds", 0.0005, {{"route", "/time"}});  // on a bound
  metrics.Observe("vanguard_latency_seconds", 0.25, {{"route", "/time"}});
  metrics.Observe("vanguard_latency_seconds", 60, {{"route", "/time"}});  // beyond every bound
  const std::string text = metrics.Render();

  EXPECT_NE(text.find("# TYPE vanguard_latency_seconds histogram\n"), std::string::npos);
  EXPECT_NE(text.find("vanguard_latency_seconds_bucket{route=\"/time\",le=\"0.0005\"} 1\n"),
            std::string::npos)
      << text;
  // No sample lies between 0.0005 and 0.1, so the cumulative count stays at 1 until the 0.25 bound
  // makes it 2.
  EXPECT_NE(text.find("vanguard_latency_seconds_bucket{route=\"/time\",le=\"0.1\"} 1\n"),
            std::string::npos);
  EXPECT_NE(text.find("vanguard_latency_seconds_bucket{route=\"/time\",le=\"0.25\"} 2\n"),
            std::string::npos);
  EXPECT_NE(text.find("vanguard_latency_seconds_bucket{route=\"/time\",le=\"10\"} 2\n"),
            std::string::npos);
  // The 60 shows up only here, which keeps +Inf equal to the _count line.
  EXPECT_NE(text.find("vanguard_latency_seconds_bucket{route=\"/time\",le=\"+Inf\"} 3\n"),
            std::string::npos);
  EXPECT_NE(text.find("vanguard_latency_seconds_sum{route=\"/time\"} 60.2505\n"),
            std::string::npos);
  EXPECT_NE(text.find("vanguard_latency_seconds_count{route=\"/time\"} 3\n"), std::string::npos);
}

TEST(MetricsRegistryTest, LabelValuesCannotBreakOutOfTheirQuotesOrLine) {
  MetricsRegistry metrics;
  metrics.Count("vanguard_refusals_total", {{"reason", "a \"quoted\" \\ path\nnext"}});
  // A raw newline or quote would end the sample early, so quote, backslash and newline each appear
  // as a backslash escape.
  EXPECT_EQ(metrics.Render(),
            "# TYPE vanguard_refusals_total counter\n"
            "vanguard_refusals_total{reason=\"a \\\"quoted\\\" \\\\ path\\nnext\"} 1\n");
}

TEST(MetricsRegistryTest, ANameKeepsTheKindItWasFirstUsedAs) {
  MetricsRegistry metrics;
  metrics.Count("vanguard_drops_total");
  // Neither this nor the Observe changes the counter or adds a second family; both calls are
  // ignored without an error.
  metrics.Add("vanguard_drops_total", -5);
  metrics.Observe("vanguard_drops_total", 1);
  EXPECT_EQ(metrics.Render(), "# TYPE vanguard_drops_total counter\nvanguard_drops_total 1\n");
}

TEST(MetricsRegistryTest, CountsFromManyThreadsAllArrive) {
  MetricsRegistry metrics;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&metrics] {
      for (int i = 0; i < 10000; ++i) metrics.Count("vanguard_hits_total", {{"kind", "a"}});
    });
  }
  // Joining first makes the total exact, 8 x 10000 = 80000; a lost update would show as a smaller
  // number.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(metrics.Render(),
            "# TYPE vanguard_hits_total counter\nvanguard_hits_total{kind=\"a\"} 80000\n");
}

}  // namespace
}  // namespace vanguard::backend
