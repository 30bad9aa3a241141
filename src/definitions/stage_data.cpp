/*
 * Computes a stage band's health, gold and rebirth amounts as a base plus a per-stage step; boss
 * health and battle gold build on the plain formulas, so changing those changes both.
 */
#include "definitions/stage_data.h"

#include <algorithm>
#include <limits>

namespace vanguard {
namespace {

// Callers widen to 64 bits before multiplying, so the sum arrives here exact and only this
// narrowing can limit it.
int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

float StageData::GetHealthPoint(int32_t stageNumber) const {
  return defaultHealPoint + healthPoint_Add * static_cast<float>(stageNumber);
}

float StageData::GetBossHealthPoint(int32_t stageNumber) const {
  return GetHealthPoint(stageNumber) * bossHealthPointRate;
}

int32_t StageData::GetKillGold(int32_t stageNumber) const {
  return Saturate(static_cast<int64_t>(Reward_DefaultGold) +
                  static_cast<int64_t>(Reward_Gold_Add) * (static_cast<int64_t>(stageNumber) - 1));
}

// With base 20 and step 5, stage 201 has kill gold 20 + 5 x 200 = 1020 and pays 600.
int32_t StageData::GetRewardGold(int32_t stageNumber) const {
  return std::clamp(GetKillGold(stageNumber), kMinRewardGold, kMaxRewardGold);
}

int32_t StageData::GetResetPoint(int32_t stageNumber) const {
  return Saturate(static_cast<int64_t>(Reset_DefaultRP) +
                  static_cast<int64_t>(stageNumber) * Reset_RP_Add);
}

int32_t StageData::GetResetGold(int32_t stageNumber) const {
  return Saturate(static_cast<int64_t>(Reset_DefaultGold) +
                  static_cast<int64_t>(stageNumber) * Reset_Gold_Add);
}

}  // namespace vanguard
