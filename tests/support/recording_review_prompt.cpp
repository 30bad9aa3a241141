/*
 * Queues the callback of each review request and answers the whole queue in order, while a launch
 * is answered on the spot.
 */
#include "support/recording_review_prompt.h"

#include <utility>

namespace vanguard {

void RecordingReviewPrompt::RequestReviewFlow(RequestDone done) {
  ++requestCount;
  pending_.push_back(std::move(done));
  if (!answerLater) AnswerRequests();
}

void RecordingReviewPrompt::LaunchReviewFlow(const ReviewInfo& info, LaunchDone done) {
  launchedTickets.push_back(info.ticket);
  if (done) done({});
}

void RecordingReviewPrompt::AnswerRequests() {
  // Emptied first, so a request made from inside a callback joins a fresh queue instead of
  // changing the one being walked.
  std::vector<RequestDone> answering = std::exchange(pending_, {});
  for (auto& done : answering) {
    if (done) done(requestError, ReviewInfo{requestError.empty() ? ticket : std::string{}});
  }
}

}  // namespace vanguard
