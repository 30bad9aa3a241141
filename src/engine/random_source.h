#pragma once

#include <cstdint>

namespace vanguard {

// The game's source of chance, injectable so that tests can seed it or script it.
class RandomSource {
 public:
  virtual ~RandomSource() = default;

  // A value in [minInclusive, maxExclusive). Equal bounds answer that bound; reversed
  // bounds answer a value in (maxExclusive, minInclusive].
  virtual int32_t Range(int32_t minInclusive, int32_t maxExclusive) = 0;
  // A value in [minInclusive, maxInclusive], both ends reachable; reversed bounds are
  // taken as the same interval.
  virtual float Range(float minInclusive, float maxInclusive) = 0;
};

}  // namespace vanguard
