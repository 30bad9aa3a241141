#pragma once

#include <vector>

#include "definitions/game_reward.h"

namespace vanguard {

// One reward per attendance day, in order.
struct AttendanceData {
  std::vector<GameReward> rewards;
};

}  // namespace vanguard
