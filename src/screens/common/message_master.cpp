#include "screens/common/message_master.h"

#include <string>

#include "engine/game_object.h"
#include "engine/platform.h"
#include "engine/preferences_store.h"
#include "engine/review_prompt.h"
#include "engine/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "progress/save_keys.h"
#include "screens/common/screen_layout.h"

namespace vanguard {
namespace {

// Over everything, toasts included: while it shows, nothing else can be tapped.
constexpr int32_t indicatorSortingOrder = 1000;

}  // namespace

void MessageMaster::Awake() {
  if (objectLoading != nullptr) return;
  Canvas& canvas = ScreenLayout::CreateCanvas("Loading", indicatorSortingOrder, &gameObject());
  objectLoading = &canvas.gameObject();
  GameObject& shade = ScreenLayout::CreateStretched("Shade", *objectLoading);
  ScreenLayout::AddPanel(shade, Color(0.0f, 0.0f, 0.0f, 0.55f), true);
  GameObject& dots =
      ScreenLayout::CreateElement("Dots", *objectLoading, {0.0f, 0.0f}, {300.0f, 120.0f});
  ScreenLayout::AddLabel(dots, 72, Color::white())
      .SetText("\xE2\x80\xA2 \xE2\x80\xA2 \xE2\x80\xA2");
  objectLoading->SetActive(false);
}

void MessageMaster::ShowIndicator() {
  autoHideIndicatorTime = autoHideSeconds;
  objectLoading->SetActive(true);
}

void MessageMaster::HideIndicator() {
  objectLoading->SetActive(false);
}

bool MessageMaster::IsIndicatorShown() const {
  return objectLoading->activeSelf();
}

void MessageMaster::Update() {
  if (!objectLoading->activeSelf()) return;
  // Game time on purpose: a raised time scale shortens the wait as it does every timer.
  autoHideIndicatorTime -= Time::deltaTime();
  if (autoHideIndicatorTime <= 0.0f) HideIndicator();
}

void MessageMaster::ShowReviewPopup() {
  ReviewPrompt& prompt = ReviewPrompt::Current();
  prompt.RequestReviewFlow(
      [&prompt](const std::string& error, const ReviewPrompt::ReviewInfo& info) {
        // The store decides whether a review may be shown; a refusal is not our business
        // to report.
        if (!error.empty()) return;
        prompt.LaunchReviewFlow(info, {});
      });
}

bool MessageMaster::ShowReviewPopupOnce() {
  PreferencesStore& store = Platform::Preferences();
  if (store.HasKey(SaveKeys::inAppReview)) return false;
  ShowReviewPopup();
  store.SetInt(SaveKeys::inAppReview, 1);
  return true;
}

}  // namespace vanguard
