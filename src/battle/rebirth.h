#pragma once

#include <cstdint>

#include "engine/class_event.h"

namespace vanguard {

class StageMaster;

// A rebirth, whole, for whoever asks for one (the rebirth popup, and through it the
// headless bot): the record's part, the battle restarted at the chosen stage, and word to
// the screens that show what a rebirth changes. The screens sit above the battle, so they
// hear of it through Completed instead of being called.
class Rebirth final {
 public:
  // Raised at the end of every rebirth: the main screen re-picks its level-up target, the
  // heroes all being level 1 again.
  static inline ClassEvent<Rebirth> Completed;

  // Heroes back to level 1, gold replaced by `rewardGold` and `rewardRP` added to the
  // rebirth points (each raised by its passive bonus), the rebirth and its quest counted
  // (the third ever asks the store for a review, once per installation), `stage` started
  // afresh at `resetStage`; then Completed.
  static void ResetStage(StageMaster& stage, int32_t resetStage, int32_t rewardGold,
                         int32_t rewardRP);
};

}  // namespace vanguard
