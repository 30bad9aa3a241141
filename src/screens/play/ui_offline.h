#pragma once

#include <cstdint>
#include <functional>

#include "engine/component.h"
#include "engine/subscription.h"

namespace vanguard {

class GameObject;
class Image;
class Slider;
class Text;

// Offline earnings: on return after more than ten minutes away, one stage for every two
// minutes, up to a share of the highest stage reached, with the kill gold of that advance.
// The popup shows the result; closing it pays, moves the party and grants the boss reward
// of every stage passed. Nothing of it is saved: a game killed with the popup open repeats
// the check from the old last-played time.
class UIOffline final : public Component {
 public:
  static constexpr double autoLowEnableSeconds = 600.0;
  // Below this the check never runs (deliberately lower than UserData::offlineMinimumStage).
  static constexpr int32_t minimumClearedStage = 3;
  // Stage-lengths of gold paid at most when no stage can be gained.
  static constexpr int32_t maximumStayRewardStages = 120;

  // Builds the popup, hidden, as a full-screen child of `parent` (a canvas or an element
  // filling one) and answers its component.
  static UIOffline& Create(GameObject& parent);

  // Runs the computation against the server clock and the last-played time and, when
  // there is something to give, shows the popup. The main screen calls it two frames
  // after the game scene starts and after every return to the foreground.
  void CheckOfflineReward();

  // `value` is the limit rate and `awaySeconds` the time away; `limitStage` is not
  // displayed. The stages shown are the party's before and after closing, which past the
  // limit is the stage it stays on (currentStage − progressStage), not the limit itself.
  void Show(int32_t beforeStage, int32_t lastClearedStage, float value, int32_t limitStage,
            int32_t progressStage, int32_t currentStage, int32_t rewardGold, double awaySeconds);
  void OnClickCloseButton();
  bool BackButtonClicked();

  // What the main screen lends the popup: the last-played clock (stopped while the popup
  // waits, restarted on closing) and its lower panel (closed when the popup appears).
  // Unset hooks are skipped.
  std::function<void()> stopLastPlayingClock;
  std::function<void()> startLastPlayingClock;
  std::function<void()> closeLowerPanel;

  Text* textStartStage = nullptr;
  Text* textCurrentStage = nullptr;
  Slider* slider = nullptr;
  Slider* sliderBefore = nullptr;
  Image* imageSlider = nullptr;
  Text* textLimitStage = nullptr;
  Text* textReward = nullptr;
  Text* textDesc = nullptr;
  Text* textAway = nullptr;

  int32_t beforeStage = 0;
  int32_t currentStage = 0;
  int32_t rewardGold = 0;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  Subscription closeClicked_;
};

}  // namespace vanguard
