#pragma once

namespace vanguard {

// What lights the red dots of the main screen: each rule answers whether the screen
// behind a button holds something the player can take right now.
class ClaimBadges final {
 public:
  ClaimBadges() = delete;

  // Today's attendance reward is still waiting (and the list is not worked through).
  static bool AttendanceClaimable();
  // The mailbox holds items, as far as the backend last said.
  static bool MailWaiting();
  // A free-gems video would pay now: today's count is not used up and its wait is over.
  static bool FreeGemsReady();
  // The player can pay for at least one summon offer.
  static bool SummonAffordable();
};

}  // namespace vanguard
