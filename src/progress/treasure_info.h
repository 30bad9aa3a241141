#pragma once

#include <cstdint>

namespace vanguard {

// The player's state of one treasure definition. Owned by the record, never moved.
struct TreasureInfo {
  int32_t id = 0;     // the definition's asset name read as an integer
  int32_t level = 0;  // 0 = not obtained, then 1 to the definition's maxLevel
};

}  // namespace vanguard
