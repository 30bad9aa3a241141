#pragma once

#include <cstdint>

#include "definitions/stage_boss_reward.h"
#include "engine/component.h"
#include "engine/subscription.h"
#include "screens/play/boss_reward_popup.h"

namespace vanguard {

class GameObject;
class Image;
class Text;

// The popup that shows one boss reward the stage controller has already paid: the stage,
// the reward, and for coupons a rewarded video that pays the coupons a second time. Closing
// it may bring an interstitial (only after the last queued reward) and, once ever, the
// store-review prompt.
class UIStageBossReward final : public Component, public BossRewardPopup {
 public:
  static constexpr float iconSize = 250.0f;
  // A normal-coupon reward offers its video only this long after the previous video.
  static constexpr double videoPauseSeconds = 50.0;
  // Interstitials start once this stage has been passed.
  static constexpr int32_t interstitialMinimumClearedStage = 14;
  // Closes in a run of the game after which the review prompt is asked for.
  static constexpr int32_t reviewAfterCloses = 2;

  // Uses of the close button in this run of the game.
  static inline int32_t rewardPopupClosedCount = 0;

  // Builds the popup, hidden, as a full-screen child of `parent` (the main screen's
  // canvas) and answers its component.
  static UIStageBossReward& Create(GameObject& parent);

  void Show(const StageBossReward& reward);
  void OnClickCloseButton();
  void OnClickADButton();
  bool BackButtonClicked();
  void ShowInterstitial();

  // The main screen's queue pump.
  bool IsShowingReward() const override;
  void ShowReward(const StageBossReward& reward) override { Show(reward); }

  Image* imageIcon = nullptr;
  Text* textTitle = nullptr;
  Text* textReward = nullptr;
  // A treasure's level after this drop; hidden for coupons.
  Text* textTreasureLevel = nullptr;
  GameObject* objectADButton = nullptr;
  StageBossReward reward;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool OffersVideo() const;
  // The reward's icon flies to where the reward went: its counter, or the treasures.
  void FlyReward();

  Subscription closeClicked_;
  Subscription adClicked_;
  // Counts the rewards shown, so that a video's answer knows whether its reward is still up.
  int32_t shownCount_ = 0;
};

}  // namespace vanguard
