#include "presentation/stage_backdrop.h"

#include "battle/stage_master.h"
#include "definitions/stage_data.h"

namespace vanguard {

void StageBackdrop::OnEnable() {
  // The band changes only as a stage begins, and every stage begins by putting its kill
  // count back to 0, so the count's event is when to look again.
  stageCount_ =
      StageMaster::StageMonsterKillCountUpdated.Subscribe([this](int32_t) { FollowBand(); });
  FollowBand();
}

void StageBackdrop::OnDisable() {
  stageCount_.Reset();
}

void StageBackdrop::FollowBand() {
  const StageMaster* stage = StageMaster::instance;
  if (stage == nullptr || stage->currentStageData == nullptr) return;
  look_ = Theme::BackdropFor(stage->currentStageData->bgm);
}

}  // namespace vanguard
