#include "presentation/stage_backdrop.h"

#include "battle/stage_master.h"
#include "definitions/game_definitions.h"
#include "definitions/stage_data.h"
#include "progress/user_data.h"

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
  const StageData* band = stage != nullptr ? stage->currentStageData : nullptr;
  if (stage == nullptr) {
    // Before the battle (the title): the field of the stage the player comes back to, so
    // that the battle comes up on the field the title stood on. Past every band, the last
    // band, as the stage controller has it.
    const GameDefinitions& definitions = GameDefinitions::Shared();
    band = definitions.FindStage(UserData::Instance().LastPlayingStage());
    if (band == nullptr && !definitions.StageDataList().empty()) {
      band = definitions.StageDataList().back();
    }
  }
  if (band == nullptr) return;
  look_ = Theme::BackdropFor(band->bgm);
}

}  // namespace vanguard
