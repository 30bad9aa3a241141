/*
 * Collects counters, gauges and latency histograms by name and writes them out as Prometheus text.
 * Count, Add and Observe each take the lock and go through Find, which makes the family and the
 * series on demand and returns null when the name already has another kind. Render walks the same
 * two sorted maps under the same lock, so a scrape sees no half-made update.
 */
#include "server/core/metrics_registry.h"

#include <array>
#include <charconv>

namespace vanguard::backend {
namespace {

// The shortest plain decimal that reads back as the same value: "0.0005", not
// "0.00050000000000000001" or "5e-04".
std::string Number(double value) {
  // Fixed notation of the smallest doubles needs under 330 characters and the largest has 309
  // digits, so the conversion fits and its error code is not checked.
  std::array<char, 400> text{};
  const auto end =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed).ptr;
  return std::string(text.data(), end);
}

// A label value in quotes, as the format escapes it: a backslash, a quote and a line break
// would otherwise end the value or the line early.
void AppendQuoted(std::string& out, std::string_view value) {
  out += '"';
  for (char c : value) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  out += '"';
}

// Doubles as the series' map key and as the text printed between the braces. Labels are joined in
// the order given, so callers must keep one order per family: a then b and b then a make two
// separate series.
std::string LabelKey(const MetricsRegistry::Labels& labels) {
  std::string key;
  for (const auto& [name, value] : labels) {
    if (!key.empty()) key += ',';
    key += name;
    key += '=';
    AppendQuoted(key, value);
  }
  return key;
}

// "name{labels}" with `extra` (a bucket's bound) after the series' own labels.
std::string SeriesName(std::string_view name, const std::string& key, std::string_view extra = {}) {
  std::string text(name);
  if (key.empty() && extra.empty()) return text;
  text += '{';
  text += key;
  if (!key.empty() && !extra.empty()) text += ',';
  text += extra;
  text += '}';
  return text;
}

}  // namespace

// The bounds must stay in ascending order, and a series' bucket counts match them by index.
const std::vector<double>& MetricsRegistry::LatencyBuckets() {
  // From a cached read (well under a millisecond) to a request stuck on a busy database.
  static const std::vector<double> buckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                              0.1,    0.25,  0.5,    1,     2.5,  5,     10};
  return buckets;
}

// The caller must hold mutex_ and keep holding it while it uses the returned pointer.
MetricsRegistry::Series* MetricsRegistry::Find(std::string_view name, Kind kind,
                                               const Labels& labels) {
  // The map compares string views directly, so a std::string is built only for a name not seen
  // before.
  auto found = families_.find(name);
  if (found == families_.end()) found = families_.emplace(std::string(name), Family{}).first;
  Family& family = found->second;
  // A family made by Describe has its help but no kind; its first counted use settles the kind
  // here.
  if (!family.used) {
    family.kind = kind;
    family.used = true;
  }
  // Checked before the series is looked up, so a call of the wrong kind leaves no empty series
  // behind.
  if (family.kind != kind) return nullptr;
  Series& series = family.series[LabelKey(labels)];
  if (kind == Kind::kHistogram && series.buckets.empty()) {
    series.buckets.assign(LatencyBuckets().size(), 0);
  }
  return &series;
}

void MetricsRegistry::Count(std::string_view name, const Labels& labels, uint64_t amount) {
  const std::lock_guard lock(mutex_);
  if (Series* series = Find(name, Kind::kCounter, labels)) {
    series->value += static_cast<double>(amount);
  }
}

void MetricsRegistry::Add(std::string_view name, int64_t delta, const Labels& labels) {
  const std::lock_guard lock(mutex_);
  if (Series* series = Find(name, Kind::kGauge, labels)) {
    series->value += static_cast<double>(delta);
  }
}

void MetricsRegistry::Observe(std::string_view name, double seconds, const Labels& labels) {
  const std::lock_guard lock(mutex_);
  Series* series = Find(name, Kind::kHistogram, labels);
  if (series == nullptr) return;
  const std::vector<double>& bounds = LatencyBuckets();
  for (size_t i = 0; i < bounds.size(); ++i) {
    // Buckets are cumulative, as Prometheus expects: 0.003 s skips the first three bounds and adds
    // one to all eleven from 0.005 up. An observation of 12 s is in none of them and shows only in
    // the count.
    if (seconds <= bounds[i]) ++series->buckets[i];
  }
  ++series->count;
  series->value += seconds;
}

void MetricsRegistry::Describe(std::string_view name, std::string_view help) {
  const std::lock_guard lock(mutex_);
  auto found = families_.find(name);
  if (found == families_.end()) found = families_.emplace(std::string(name), Family{}).first;
  found->second.help = std::string(help);
}

std::string MetricsRegistry::Render() const {
  // Indexed by the numeric value of Kind, so the order here must follow the enum's.
  static constexpr std::array<const char*, 3> kTypes = {"counter", "gauge", "histogram"};
  const std::lock_guard lock(mutex_);
  std::string out;
  for (const auto& [name, family] : families_) {
    // A family that was described but not yet counted has no kind to print, so it is left out
    // whole.
    if (!family.used) continue;
    if (!family.help.empty()) {
      out += "# HELP " + name + " ";
      for (char c : family.help) out += c == '\n' ? std::string("\\n") : std::string(1, c);
      out += '\n';
    }
    out += "# TYPE " + name + " " + kTypes[static_cast<size_t>(family.kind)] + "\n";
    for (const auto& [key, series] : family.series) {
      if (family.kind != Kind::kHistogram) {
        out += SeriesName(name, key) + " " + Number(series.value) + "\n";
        continue;
      }
      const std::vector<double>& bounds = LatencyBuckets();
      for (size_t i = 0; i < bounds.size(); ++i) {
        std::string bound = "le=";
        AppendQuoted(bound, Number(bounds[i]));
        out += SeriesName(name + "_bucket", key, bound) + " " + std::to_string(series.buckets[i]) +
               "\n";
      }
      // The bucket without an upper bound holds every observation, which is the count itself, so
      // it is not stored separately.
      out += SeriesName(name + "_bucket", key, "le=\"+Inf\"") + " " + std::to_string(series.count) +
             "\n";
      out += SeriesName(name + "_sum", key) + " " + Number(series.value) + "\n";
      out += SeriesName(name + "_count", key) + " " + std::to_string(series.count) + "\n";
    }
  }
  return out;
}

}  // namespace vanguard::backend
