#pragma once

#include <functional>
#include <string>

namespace vanguard {

// The app store's in-app review service. A review is two steps: a request that answers
// whether a review flow can be shown now (and the store's ticket for it), then the launch
// of that flow with the ticket. Answers come back on the main thread.
class ReviewPrompt {
 public:
  struct ReviewInfo {
    std::string ticket;
  };
  // `error` is empty on success.
  using RequestDone = std::function<void(const std::string& error, const ReviewInfo& info)>;
  using LaunchDone = std::function<void(const std::string& error)>;

  virtual ~ReviewPrompt() = default;

  virtual void RequestReviewFlow(RequestDone done) = 0;
  virtual void LaunchReviewFlow(const ReviewInfo& info, LaunchDone done) = 0;

  // The registered service, or the desktop one when none is registered.
  static ReviewPrompt& Current();
  // Null puts the desktop one back.
  static void Register(ReviewPrompt* prompt);
};

}  // namespace vanguard
