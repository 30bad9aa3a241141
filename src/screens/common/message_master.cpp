/*
 * Shows and hides a full-screen busy overlay and counts down to hiding it; review requests go
 * straight on to StoreReview. Awake builds the overlay and has to run before the other indicator
 * methods, which all work through objectLoading. The overlay's own active flag is the only record
 * of whether it is shown.
 */
#include "screens/common/message_master.h"

#include "engine/game_object.h"
#include "engine/time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/text.h"
#include "presentation/theme.h"
#include "progress/store_review.h"
#include "screens/common/screen_layout.h"

namespace vanguard {
namespace {

// Over everything, toasts included: while it shows, nothing else can be tapped.
constexpr int32_t indicatorSortingOrder = 1000;

}  // namespace

void MessageMaster::Awake() {
  // An overlay that is already set is kept, so running Awake again does not stack a second canvas.
  if (objectLoading != nullptr) return;
  Canvas& canvas = ScreenLayout::CreateCanvas("Loading", indicatorSortingOrder, &gameObject());
  objectLoading = &canvas.gameObject();
  GameObject& shade = ScreenLayout::CreateStretched("Shade", *objectLoading);
  ScreenLayout::AddPanel(shade, kTheme.surface.shadeSoft, true);
  GameObject& dots =
      ScreenLayout::CreateElement("Dots", *objectLoading, {0.0f, 0.0f}, {300.0f, 120.0f});
  ScreenLayout::AddLabel(dots, 72, kTheme.text.normal)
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
  // The countdown stands still while the overlay is hidden; ShowIndicator refills it before the
  // next run.
  if (!objectLoading->activeSelf()) return;
  // Game time on purpose: a raised time scale shortens the wait as it does every timer.
  autoHideIndicatorTime -= Time::deltaTime();
  // Tested with "or below" because a frame rarely lands on zero: 0.01 left less a step of 0.016 is
  // already negative.
  if (autoHideIndicatorTime <= 0.0f) HideIndicator();
}

void MessageMaster::ShowReviewPopup() {
  StoreReview::Ask();
}

bool MessageMaster::ShowReviewPopupOnce() {
  return StoreReview::AskOnce();
}

}  // namespace vanguard
