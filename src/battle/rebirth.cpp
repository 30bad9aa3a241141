/*
 * Resets the record, then restarts the battle, and raises Completed without waiting for the new
 * monster to be placed.
 */
#include "battle/rebirth.h"

#include "battle/stage_master.h"
#include "progress/user_data.h"

namespace vanguard {

void Rebirth::ResetStage(StageMaster& stage, int32_t resetStage, int32_t rewardGold,
                         int32_t rewardRP) {
  UserData::Instance().ResetStage(rewardGold, rewardRP);
  stage.StartStage(resetStage);
  Completed.Invoke();
}

}  // namespace vanguard
