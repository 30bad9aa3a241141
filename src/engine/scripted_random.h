#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <variant>

#include "engine/random_source.h"

namespace vanguard {

// Answers the values a test queued, in order. Running out, asking for the other kind of
// value than the next one queued, or a queued value outside the asked range throws
// std::logic_error: each means the test does not describe what the code really draws.
class ScriptedRandom final : public RandomSource {
 public:
  using Value = std::variant<int32_t, float>;

  ScriptedRandom() = default;
  ScriptedRandom(std::initializer_list<Value> values);

  void Queue(Value value);
  std::size_t Remaining() const { return values_.size(); }

  int32_t Range(int32_t minInclusive, int32_t maxExclusive) override;
  float Range(float minInclusive, float maxInclusive) override;

 private:
  template <typename T>
  T Next(T minBound, T maxBound);

  std::deque<Value> values_;
};

}  // namespace vanguard
