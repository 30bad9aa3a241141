#pragma once

#include <cstdint>
#include <string>

#include "online/ranking_data.h"

namespace vanguard {

// One entry of the ranking table; the ranking list fills nickname, score and data.
struct RankingInfo {
  int32_t rank = 0;
  std::string uuid;
  std::string nickname;
  int32_t score = 0;
  RankingData data;
};

}  // namespace vanguard
