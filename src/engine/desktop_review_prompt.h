#pragma once

#include "engine/review_prompt.h"

namespace vanguard {

// The desktop has no app store to rate the game in: every request says so in the debug
// log and answers with that error, so the callers' silent failure path is what runs.
class DesktopReviewPrompt final : public ReviewPrompt {
 public:
  static constexpr const char* unavailable = "in-app review is not available on the desktop";

  void RequestReviewFlow(RequestDone done) override;
  void LaunchReviewFlow(const ReviewInfo& info, LaunchDone done) override;
};

}  // namespace vanguard
