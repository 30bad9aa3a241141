/*
 * Forwards both kinds of draw to one process-wide source, which CurrentSource builds from the
 * clock on first use and SetSource swaps for another.
 */
#include "engine/random.h"

#include <chrono>
#include <utility>

#include "engine/seeded_random.h"

namespace vanguard {
namespace {

std::unique_ptr<RandomSource> ClockSeeded() {
  const auto now = std::chrono::system_clock::now().time_since_epoch().count();
  // Mixes the upper half of the tick count into the lower, since the cast keeps only the low 32
  // bits.
  return std::make_unique<SeededRandom>(static_cast<uint32_t>(now ^ (now >> 32)));
}

std::unique_ptr<RandomSource>& CurrentSource() {
  static std::unique_ptr<RandomSource> source = ClockSeeded();
  return source;
}

}  // namespace

int32_t Random::Range(int32_t minInclusive, int32_t maxExclusive) {
  return CurrentSource()->Range(minInclusive, maxExclusive);
}

float Random::Range(float minInclusive, float maxInclusive) {
  return CurrentSource()->Range(minInclusive, maxInclusive);
}

std::unique_ptr<RandomSource> Random::SetSource(std::unique_ptr<RandomSource> source) {
  return std::exchange(CurrentSource(), source ? std::move(source) : ClockSeeded());
}

}  // namespace vanguard
