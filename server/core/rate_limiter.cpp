/*
 * Meters events per key with token buckets that are refilled lazily, when a key is next used, so
 * no timer is needed.
 */
#include "server/core/rate_limiter.h"

#include <algorithm>

namespace vanguard::backend {

RateLimiter::RateLimiter(Rate rate, size_t max_keys)
    : rate_(rate), max_keys_(std::max<size_t>(1, max_keys)) {}

double RateLimiter::Refilled(const Bucket& bucket, double now) const {
  return std::min(rate_.burst,
                  bucket.tokens + std::max(0.0, now - bucket.updated) * rate_.per_second);
}

bool RateLimiter::Take(std::string_view key, double now) {
  if (rate_.burst <= 0) return true;
  const std::lock_guard lock(mutex_);
  auto found = buckets_.find(std::string(key));
  if (found == buckets_.end()) {
    if (buckets_.size() >= max_keys_) {
      std::erase_if(buckets_,
                    [&](const auto& entry) { return Refilled(entry.second, now) >= rate_.burst; });
      if (buckets_.size() >= max_keys_) buckets_.clear();
    }
    found = buckets_.emplace(std::string(key), Bucket{rate_.burst, now}).first;
  }
  Bucket& bucket = found->second;
  // An empty bucket refilled at 0.5 per second holds 2 tokens four seconds later. A refused Take
  // still stores its fraction of a token.
  bucket.tokens = Refilled(bucket, now);
  // Keeping the later time means that a now arriving out of order cannot have the same seconds
  // refilled twice.
  bucket.updated = std::max(bucket.updated, now);
  if (bucket.tokens < 1) return false;
  bucket.tokens -= 1;
  return true;
}

}  // namespace vanguard::backend
