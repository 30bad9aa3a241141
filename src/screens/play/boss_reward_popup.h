#pragma once

#include "definitions/stage_boss_reward.h"

namespace vanguard {

// The popup the main screen shows queued boss rewards in, one at a time.
class BossRewardPopup {
 public:
  virtual ~BossRewardPopup() = default;

  // While it shows a reward the next one waits.
  virtual bool IsShowingReward() const = 0;
  virtual void ShowReward(const StageBossReward& reward) = 0;
};

}  // namespace vanguard
