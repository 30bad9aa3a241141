/*
 * Chains the review request to its launch, and uses a save key to ask only once.
 */
#include "progress/store_review.h"

#include <string>

#include "engine/platform.h"
#include "engine/preferences_store.h"
#include "engine/review_prompt.h"
#include "progress/save_keys.h"

namespace vanguard {

void StoreReview::Ask() {
  ReviewPrompt& prompt = ReviewPrompt::Current();
  prompt.RequestReviewFlow(
      [&prompt](const std::string& error, const ReviewPrompt::ReviewInfo& info) {
        if (!error.empty()) return;
        prompt.LaunchReviewFlow(info, {});
      });
}

bool StoreReview::AskOnce() {
  PreferencesStore& store = Platform::Preferences();
  if (store.HasKey(SaveKeys::inAppReview)) return false;
  Ask();
  // Written without waiting for the flow's answer, so a refused request also counts as asked.
  store.SetInt(SaveKeys::inAppReview, 1);
  return true;
}

}  // namespace vanguard
