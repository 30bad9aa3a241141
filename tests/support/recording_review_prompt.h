#pragma once

#include <string>
#include <vector>

#include "engine/review_prompt.h"

namespace vanguard {

// Keeps every review request and launch. Requests answer at once with `requestError`
// (empty: success, with `ticket`), or wait for AnswerRequests when `answerLater` is set,
// as a real store answers some frames later.
class RecordingReviewPrompt final : public ReviewPrompt {
 public:
  void RequestReviewFlow(RequestDone done) override;
  void LaunchReviewFlow(const ReviewInfo& info, LaunchDone done) override;

  void AnswerRequests();

  std::string requestError;
  std::string ticket = "review-ticket";
  bool answerLater = false;

  int requestCount = 0;
  std::vector<std::string> launchedTickets;

 private:
  std::vector<RequestDone> pending_;
};

}  // namespace vanguard
