/*
 * Keeps the registered prompt as a bare pointer it does not own, so it must outlive its
 * registration.
 */
#include "engine/review_prompt.h"

#include "engine/desktop_review_prompt.h"

namespace vanguard {
namespace {

ReviewPrompt* registeredPrompt = nullptr;

}  // namespace

ReviewPrompt& ReviewPrompt::Current() {
  static DesktopReviewPrompt desktop;
  return registeredPrompt != nullptr ? *registeredPrompt : desktop;
}

void ReviewPrompt::Register(ReviewPrompt* prompt) {
  registeredPrompt = prompt;
}

}  // namespace vanguard
