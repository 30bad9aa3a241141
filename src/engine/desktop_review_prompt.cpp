/*
 * Completes both review calls synchronously: the callback runs before the method returns, an empty
 * one is skipped, and a request passes a default ReviewInfo.
 */
#include "engine/desktop_review_prompt.h"

#include "engine/debug_log.h"

namespace vanguard {

void DesktopReviewPrompt::RequestReviewFlow(RequestDone done) {
  Debug::Log(std::string("review prompt requested: ") + unavailable);
  if (done) done(unavailable, ReviewInfo{});
}

void DesktopReviewPrompt::LaunchReviewFlow(const ReviewInfo& /*info*/, LaunchDone done) {
  Debug::Log(std::string("review flow launch: ") + unavailable);
  if (done) done(unavailable);
}

}  // namespace vanguard
