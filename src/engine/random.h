#pragma once

#include <cstdint>
#include <memory>

#include "engine/random_source.h"

namespace vanguard {

// The game's one source of chance. Until a source is set it draws from a SeededRandom
// seeded from the clock; `--seed` and tests install their own.
class Random final {
 public:
  Random() = delete;

  static int32_t Range(int32_t minInclusive, int32_t maxExclusive);
  static float Range(float minInclusive, float maxInclusive);

  // Installs a source and hands back the previous one, so a test can put it back.
  // An empty pointer installs a fresh clock-seeded source.
  static std::unique_ptr<RandomSource> SetSource(std::unique_ptr<RandomSource> source);
};

}  // namespace vanguard
