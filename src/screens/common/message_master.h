#pragma once

#include <string_view>

#include "engine/singleton_component.h"

namespace vanguard {

class GameObject;

// The busy indicator and the store-review request. The indicator blocks the screen while
// a rewarded video or another slow answer is pending, and hides itself after
// autoHideSeconds of game time in case nobody ever reports back.
class MessageMaster final : public SingletonComponent<MessageMaster> {
 public:
  static constexpr std::string_view objectName = "MessageMaster";
  static constexpr float autoHideSeconds = 10.0f;

  MessageMaster() = default;

  // Restarts the countdown when already shown.
  void ShowIndicator();
  // Harmless when hidden.
  void HideIndicator();
  bool IsIndicatorShown() const;

  // The store review for the screens (StoreReview::Ask and AskOnce, which the rebirth
  // below the screens uses as well): an installation is asked at most once.
  void ShowReviewPopup();
  bool ShowReviewPopupOnce();

  // Built with the component: a full-screen canvas over everything else, hidden.
  GameObject* objectLoading = nullptr;
  float autoHideIndicatorTime = 0.0f;

 protected:
  void Awake() override;
  void Update() override;
};

}  // namespace vanguard
