#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/class_event.h"
#include "engine/date_time.h"
#include "engine/routine.h"
#include "engine/singleton_component.h"
#include "engine/subscription.h"
#include "engine/subscription_set.h"
#include "online/advert_network.h"

namespace vanguard {

// The game's one front to the advert client: rewarded videos, interstitials with a
// cool-down, and the banner. Every rewarded feature goes through ShowRewardedVideo, which
// lets the ad-skip pass and tickets stand in for a video and keeps the daily limit and the
// back-off after a failed load.
//
// The busy indicator is the requester's: show it before ShowRewardedVideo and hide it in
// both callbacks (the closed callback never runs when no video played, so hide it in the
// result callback too). The requester also logs its own analytics event right after asking.
class ADMaster final : public SingletonComponent<ADMaster> {
 public:
  static constexpr std::string_view objectName = "ADMaster";

  // Build settings: the units of our house advert network.
  static constexpr std::string_view buildInterstitialAdUnit = "4f1c9a2e7b3d4e6f8a0b1c2d3e4f5a6b";
  static constexpr std::string_view buildRewardedVideoAdUnit = "9d8e7f6a5b4c3d2e1f0a9b8c7d6e5f4a";
  // A failed load refuses real videos for a whole number of seconds in this range.
  static constexpr int32_t loadFailBackOffMinSeconds = 10;
  static constexpr int32_t loadFailBackOffMaxSeconds = 59;
  static constexpr AdvertNetwork::BannerSize bannerMaximumSize{336, 280};
  static constexpr std::string_view notEnabledMessage = "Not enabledTime.";

  using ResultAction = std::function<void(bool success, const std::string& message)>;
  using ClosedAction = std::function<void()>;

  ADMaster();
  ~ADMaster() override;

  // The client behind the front; the house network until another is installed. Install
  // one before the first advert request.
  AdvertNetwork& Network();
  void SetNetwork(std::unique_ptr<AdvertNetwork> network);

  // Stores the units (an empty one is not used) and starts the client with the first
  // non-empty one; the first interstitial may show at once.
  void InitializeMediation(std::string bannerUnit, std::string interstitialUnit,
                           std::string rewardedUnit,
                           BannerPosition position = BannerPosition::BottomCenter);
  void InitializeSDK(std::string_view anyAdUnit);
  // Starts the client again when it has lost its initialization.
  void CheckSDKInitialized();

  // Grants at once through the pass or a ticket (no closed callback then), refuses with
  // (false, "Not enabledTime.") and the network-error toast during the back-off or past the
  // daily limit, and otherwise plays a video: the result comes one frame after its reward,
  // the closed callback as soon as it closes (so possibly first). A video closed early
  // delivers no result.
  void ShowRewardedVideo(ResultAction rewardedVideoResultAction, ClosedAction closedEvent);
  bool HasRewardedVideo() const;

  // Shows an interstitial unless the cool-down is running; starts the cool-down.
  void ShowInterstitial();

  void ShowBanner();
  void HideBanner();

  void RequstBanner(bool autoShow);
  void RequstInterstitial(bool autoShow);
  void RequstRewardedVideo(bool autoShow);

  // From the front end when the application goes to or comes back from the background;
  // a reward earned in the background is delivered on return.
  void OnApplicationPause(bool paused);

  // When a rewarded video was last asked for or closed, on the device clock.
  DateTime LastRewardedVideoShowingTime() const { return lastRewardedVideoShowingTime_; }

  static inline ClassEvent<ADMaster> onInterstitialDismissedEvent;
  static inline ClassEvent<ADMaster> onRewardedVideoClosedEvent;
  // No interstitial shows before this moment (UTC).
  static inline DateTime InterstitialEnableTime;

  std::string bannerAdUnit;
  std::string interstitialAdUnit;
  std::string rewardVideoAdUnit;
  BannerPosition bannerPosition = BannerPosition::BottomCenter;
  // The same units in the form the client loads its adapters from; empty for an empty unit.
  std::vector<std::string> bannerAdUnits;
  std::vector<std::string> interstitialAdUnits;
  std::vector<std::string> rewardVideoAdUnits;

  bool isInitializing = false;
  bool autoShowLoadedBanner = false;
  bool autoShowLoadedInterstitial = false;
  bool autoShowLoadedRewardedVideo = false;
  bool isLodingRewardedVideo = false;
  bool isRewardReceived = false;
  bool isForeground = true;
  bool isBannerShowing = false;
  // No real rewarded video is offered before this moment (UTC).
  DateTime rewardedVideoEnableTime = DateTime::MinValue;

  // The requester's callbacks, each held until it has run once.
  ResultAction RewardedVideoResultAction;
  ClosedAction ClosedEvent;

 protected:
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  // Delivers one frame later. A new delivery replaces a pending one, except that a failure
  // (such as the preload after a watched video finding no fill) never takes the place of a
  // reward that is on its way.
  void SendRewardedVideoResult(bool success, std::string message);
  Routine DeliverFailure(std::string message);
  Routine DeliverSuccess();

  void OnInitializationFinished();
  void OnRewardedVideoLoaded();
  void OnRewardedVideoLoadFailed(const std::string& error);
  void OnRewardedVideoFailedToPlay(const std::string& error);
  void OnRewardedVideoReceivedReward();
  void OnRewardedVideoClosed();
  void OnInterstitialLoaded();
  void OnInterstitialExpired();
  void OnInterstitialDismissed();
  void OnBannerLoaded();

  void Subscribe();

  std::unique_ptr<AdvertNetwork> network_;
  SubscriptionSet networkSubscriptions_;
  Subscription pauseChanged_;
  RoutineHandle pendingResult_;
  bool successPending_ = false;
  DateTime lastRewardedVideoShowingTime_ = DateTime::MinValue;
};

}  // namespace vanguard
