#pragma once

#include <cstdint>
#include <string>

#include "definitions/enums.h"
#include "engine/date_time.h"

namespace vanguard {

// One mailbox item as the backend listed it.
struct PostInfo {
  std::string uid;
  // The message is a localization key to look up rather than text to show.
  bool isKey = false;
  std::string message;
  // Collected by watching a rewarded video.
  bool isAD = false;
  RewardType rewardType = RewardType::Gold;
  int32_t rewardCount = 0;
  DateTime expiredTime;
};

}  // namespace vanguard
