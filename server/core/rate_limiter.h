#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vanguard::backend {

// How often something may happen: `burst` at once, then `per_second` more each second.
// A burst of 0 limits nothing.
struct Rate {
  double burst = 0;
  double per_second = 0;
};

// A token bucket per key (a client's address, an account): each Take spends one token of
// that key's bucket, which refills at the rate up to its burst. Thread-safe.
//
// Memory is bounded: past `max_keys` buckets, the full ones (as good as never used) are
// forgotten; when every one is in use, all are, so that a flood from more keys than that
// lets limits start over rather than refuse every newcomer.
class RateLimiter final {
 public:
  explicit RateLimiter(Rate rate, size_t max_keys = 100000);

  // True (and a token spent) when the key may go on at `now` (seconds, any steady origin).
  bool Take(std::string_view key, double now);

 private:
  struct Bucket {
    double tokens = 0;
    double updated = 0;
  };

  double Refilled(const Bucket& bucket, double now) const;

  Rate rate_;
  size_t max_keys_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace vanguard::backend
