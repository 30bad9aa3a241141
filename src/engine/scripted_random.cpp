/*
 * Both Range overloads go through Next, which checks the front of the queue against the request
 * and removes it only when kind and range fit. A draw that throws therefore leaves the queue as it
 * was.
 */
#include "engine/scripted_random.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <string>

namespace vanguard {
namespace {

bool InRange(int32_t value, int32_t minInclusive, int32_t maxExclusive) {
  // Equal bounds accept that one value, although the upper bound is otherwise exclusive: (3, 3)
  // accepts 3.
  if (minInclusive == maxExclusive) return value == minInclusive;
  if (minInclusive < maxExclusive) return value >= minInclusive && value < maxExclusive;
  // Reversed bounds still include the first and exclude the second, as in SeededRandom: (5, 2)
  // accepts 5, 4 and 3 but not 2.
  return value > maxExclusive && value <= minInclusive;
}

bool InRange(float value, float minInclusive, float maxInclusive) {
  return value >= std::min(minInclusive, maxInclusive) &&
         value <= std::max(minInclusive, maxInclusive);
}

}  // namespace

ScriptedRandom::ScriptedRandom(std::initializer_list<Value> values) : values_(values) {}

void ScriptedRandom::Queue(Value value) {
  values_.push_back(value);
}

int32_t ScriptedRandom::Range(int32_t minInclusive, int32_t maxExclusive) {
  return Next(minInclusive, maxExclusive);
}

float ScriptedRandom::Range(float minInclusive, float maxInclusive) {
  return Next(minInclusive, maxInclusive);
}

template <typename T>
T ScriptedRandom::Next(T minBound, T maxBound) {
  std::ostringstream call;
  call << "Range(" << minBound << ", " << maxBound << ")";
  if (values_.empty()) {
    throw std::logic_error("ScriptedRandom: no scripted value left for " + call.str());
  }
  const T* value = std::get_if<T>(&values_.front());
  if (!value) {
    throw std::logic_error("ScriptedRandom: the next scripted value is of the other kind than " +
                           call.str() + " asks for");
  }
  if (!InRange(*value, minBound, maxBound)) {
    std::ostringstream message;
    message << "ScriptedRandom: scripted value " << *value << " is outside " << call.str();
    throw std::logic_error(message.str());
  }
  // Copied before the pop, because `value` points into the element that pop_front destroys.
  const T result = *value;
  values_.pop_front();
  return result;
}

}  // namespace vanguard
