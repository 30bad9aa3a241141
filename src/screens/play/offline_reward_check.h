#pragma once

namespace vanguard {

// The offline earnings: works out what the time away earned and shows it. The main screen
// asks two frames into the scene and again on every return to the foreground.
class OfflineRewardCheck {
 public:
  virtual ~OfflineRewardCheck() = default;

  virtual void CheckOfflineReward() = 0;
};

}  // namespace vanguard
