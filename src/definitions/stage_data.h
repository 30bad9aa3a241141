#pragma once

#include <cstdint>
#include <string>

#include "definitions/enums.h"
#include "definitions/model_template.h"

namespace vanguard {

// A stage band: the rules of the stages minStage..maxStage. The integer formulas are
// computed in 64 bits and saturate at the 32-bit limits, so a far stage cannot wrap a
// reward into a negative amount.
struct StageData {
  std::string assetName;

  SoundType bgm = SoundType::nothing;
  int32_t normalMonsterCount = 5;
  int32_t minStage = 0;
  int32_t maxStage = 0;
  const ModelTemplate* monsterModel = nullptr;  // kind monster; set for every loaded band
  float defaultHealPoint = 0.0f;
  float healthPoint_Add = 0.0f;
  float attackRange = 3.0f;
  float moveSpeed = 3.0f;
  float bossTime = 10.0f;
  float bossHealthPointRate = 10.0f;
  int32_t Reward_DefaultGold = 0;
  int32_t Reward_Gold_Add = 0;
  int32_t Reset_DefaultRP = 0;
  int32_t Reset_RP_Add = 0;
  int32_t Reset_DefaultGold = 0;
  int32_t Reset_Gold_Add = 0;

  static constexpr int32_t kMinRewardGold = 10;
  static constexpr int32_t kMaxRewardGold = 600;

  bool Contains(int32_t stageNumber) const {
    return minStage <= stageNumber && stageNumber <= maxStage;
  }

  // defaultHealPoint + healthPoint_Add x n.
  float GetHealthPoint(int32_t stageNumber) const;
  // The monster health times bossHealthPointRate.
  float GetBossHealthPoint(int32_t stageNumber) const;
  // Reward_DefaultGold + Reward_Gold_Add x (n - 1), without the per-kill limit (rebirth and
  // offline sums use it as it stands).
  int32_t GetKillGold(int32_t stageNumber) const;
  // The kill gold clamped to 10..600: what one kill pays in battle.
  int32_t GetRewardGold(int32_t stageNumber) const;
  // Reset_DefaultRP + n x Reset_RP_Add.
  int32_t GetResetPoint(int32_t stageNumber) const;
  // Reset_DefaultGold + n x Reset_Gold_Add, before the rebirth adds the kill gold.
  int32_t GetResetGold(int32_t stageNumber) const;
};

}  // namespace vanguard
