#include "engine/seeded_random.h"

#include <algorithm>

namespace vanguard {

SeededRandom::SeededRandom(uint32_t seed) : engine_(seed) {}

int32_t SeededRandom::Range(int32_t minInclusive, int32_t maxExclusive) {
  if (minInclusive == maxExclusive) return minInclusive;
  const bool reversed = maxExclusive < minInclusive;
  const int64_t low = reversed ? int64_t{maxExclusive} + 1 : int64_t{minInclusive};
  const uint64_t span = reversed ? uint64_t(int64_t{minInclusive} - maxExclusive)
                                 : uint64_t(int64_t{maxExclusive} - minInclusive);
  // Draws past the last whole multiple of the span are rejected, so every value is
  // equally likely even for spans that do not divide 2^32.
  constexpr uint64_t kOutcomes = uint64_t{1} << 32;
  const uint64_t limit = kOutcomes - kOutcomes % span;
  uint64_t draw = engine_();
  while (draw >= limit) draw = engine_();
  return static_cast<int32_t>(low + static_cast<int64_t>(draw % span));
}

float SeededRandom::Range(float minInclusive, float maxInclusive) {
  // 24 bits fill a float's mantissa exactly, and dividing by 2^24 - 1 reaches 1.
  const float unit = static_cast<float>(engine_() >> 8) / 16777215.0f;
  const float value = minInclusive + (maxInclusive - minInclusive) * unit;
  return std::clamp(value, std::min(minInclusive, maxInclusive),
                    std::max(minInclusive, maxInclusive));
}

}  // namespace vanguard
