#pragma once

#include <cstdint>
#include <random>

#include "engine/random_source.h"

namespace vanguard {

// Mersenne twister with our own mapping onto ranges (the standard distributions differ
// between library implementations), so a seed replays the same game everywhere.
class SeededRandom final : public RandomSource {
 public:
  explicit SeededRandom(uint32_t seed);

  int32_t Range(int32_t minInclusive, int32_t maxExclusive) override;
  float Range(float minInclusive, float maxInclusive) override;

 private:
  std::mt19937 engine_;
};

}  // namespace vanguard
