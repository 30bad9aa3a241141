#pragma once

#include "definitions/stage_boss_reward.h"

namespace vanguard {

// Where the stage controller hands every granted boss reward for display. The main screen
// implements it and puts itself on StageMaster::uiMain while it lives; the reward is
// already paid when it arrives, so a scene without a main screen loses only the popup.
class BossRewardSink {
 public:
  virtual ~BossRewardSink() = default;

  // Queues the reward for the boss reward popup.
  virtual void AddBossReward(const StageBossReward& reward) = 0;
};

}  // namespace vanguard
