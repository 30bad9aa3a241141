/*
 * Answers yes-or-no questions about what the player can claim or afford, working each out afresh
 * from shared progress, definitions, server state and time. Nothing is cached, so a caller has to
 * ask again after any of these change.
 */
#include "screens/common/claim_badges.h"

#include <cstdint>

#include "definitions/character_drop_data.h"
#include "definitions/game_definitions.h"
#include "online/server_master.h"
#include "progress/server_time.h"
#include "progress/user_data.h"

namespace vanguard {

bool ClaimBadges::AttendanceClaimable() {
  UserData& user = UserData::Instance();
  const auto rewards = static_cast<int32_t>(GameDefinitions::Shared().Attendance().rewards.size());
  return user.Attendance() < rewards &&
         user.LastAttendanceReceivedTime() < ServerTime::Current().BeforeResetTime();
}

bool ClaimBadges::MailWaiting() {
  return ServerMaster::Instance().PostWaiting > 0;
}

// The wait counts as over at the exact second it ends.
bool ClaimBadges::FreeGemsReady() {
  UserData& user = UserData::Instance();
  return user.TodayADGemCount() < UserData::adGemMaximumCount &&
         user.LastADGemTime().AddSeconds(UserData::adGemCooltime) <= ServerTime::Current().Time();
}

// One affordable offer is enough; an empty offer list gives false.
bool ClaimBadges::SummonAffordable() {
  UserData& user = UserData::Instance();
  for (const CharacterDropData* offer : GameDefinitions::Shared().CharacterDropDataList()) {
    if (user.IsEnoughCost(offer->costType, offer->price)) return true;
  }
  return false;
}

}  // namespace vanguard
