/*
 * Runs the battle scene's startup steps in order, taking both stage numbers from the user data.
 */
#include "battle/game_master.h"

#include "battle/ranking_reporter.h"
#include "battle/screen_sleep.h"
#include "battle/stage_master.h"
#include "engine/debug_log.h"
#include "progress/user_data.h"

namespace vanguard {

void GameMaster::Start() {
  ScreenSleep::NeverSleep();
  StageMaster* stage = StageMaster::instance;
  // Without a stage controller neither the stage nor the ranking report is started.
  if (stage == nullptr) {
    Debug::LogError("GameMaster: the scene has no stage controller");
    return;
  }
  UserData& user = UserData::Instance();
  stage->StartStage(user.LastPlayingStage());
  RankingReporter::Report(user.LastClearedStage());
}

}  // namespace vanguard
