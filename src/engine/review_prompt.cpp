#include "engine/review_prompt.h"

#include "engine/desktop_review_prompt.h"

namespace vanguard {
namespace {

ReviewPrompt* registered = nullptr;

}  // namespace

ReviewPrompt& ReviewPrompt::Current() {
  static DesktopReviewPrompt desktop;
  return registered != nullptr ? *registered : desktop;
}

void ReviewPrompt::Register(ReviewPrompt* prompt) {
  registered = prompt;
}

}  // namespace vanguard
