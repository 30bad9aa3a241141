#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vanguard::backend {

// What the backend counts for its operator, read as Prometheus text (at the server's
// /metrics). Code anywhere in the backend counts into it by name: a family is made on its
// first use, and a name keeps the kind it was first used as (a later call of another kind
// is ignored rather than mixing two kinds under one name). Thread-safe; each call takes one
// short lock and never calls out, so it may be made under any other lock.
//
// Names follow Prometheus custom: "vanguard_" first, counters end in "_total", times are
// in seconds. Label values may be any text (they are escaped); keep their number bounded,
// never a player's id or text.
class MetricsRegistry final {
 public:
  using Labels = std::vector<std::pair<std::string, std::string>>;

  // Upper bounds of the latency histograms' buckets, in seconds.
  static const std::vector<double>& LatencyBuckets();

  // A counter: only goes up.
  void Count(std::string_view name, const Labels& labels = {}, uint64_t amount = 1);
  // A gauge: goes up and down (connections open, chat members).
  void Add(std::string_view name, int64_t delta, const Labels& labels = {});
  // One observation of a latency histogram, in seconds.
  void Observe(std::string_view name, double seconds, const Labels& labels = {});
  // The help line shown with a family.
  void Describe(std::string_view name, std::string_view help);

  // Every family in the text exposition format (version 0.0.4), sorted by name.
  std::string Render() const;

 private:
  enum class Kind { kCounter, kGauge, kHistogram };
  struct Series {
    double value = 0;               // counter or gauge; a histogram's sum
    std::vector<uint64_t> buckets;  // histogram: observations at most each bound
    uint64_t count = 0;             // histogram: every observation
  };
  struct Family {
    Kind kind = Kind::kCounter;
    bool used = false;  // described before its first use, it has no kind yet
    std::string help;
    std::map<std::string, Series> series;  // by the rendered label set
  };

  Series* Find(std::string_view name, Kind kind, const Labels& labels);

  mutable std::mutex mutex_;
  std::map<std::string, Family, std::less<>> families_;
};

}  // namespace vanguard::backend
