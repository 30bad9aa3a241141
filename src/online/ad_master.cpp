/*
 * Decides when adverts load and show, and passes the outcome to whoever asked. Requests go to an
 * AdvertNetwork, and its events, subscribed while the component is enabled, drive the rest:
 * finishing initialization preloads each configured kind, and a closed video or dismissed
 * interstitial preloads its successor. A video or interstitial asked for before it has loaded sets
 * an auto-show flag that the loaded event consumes. Rewarded results pass through a one-frame
 * routine, and a reward earned in the background waits in isRewardReceived until the application
 * returns.
 */
#include "online/ad_master.h"

#include "engine/application.h"

#include <utility>

#include "engine/debug_log.h"
#include "engine/device_clock.h"
#include "engine/localization.h"
#include "engine/platform.h"
#include "engine/random.h"
#include "engine/time_span.h"
#include "online/house_advert_network.h"
#include "progress/toasts.h"
#include "progress/user_data.h"

namespace vanguard {
namespace {

DateTime Now() {
  return Platform::Clock().UtcNow();
}

std::vector<std::string> UnitList(const std::string& unit) {
  if (unit.empty()) return {};
  return {unit};
}

}  // namespace

ADMaster::ADMaster() = default;
ADMaster::~ADMaster() = default;

AdvertNetwork& ADMaster::Network() {
  // Installing the house network on demand lets the other methods use the reference without a null
  // check.
  if (!network_) SetNetwork(std::make_unique<HouseAdvertNetwork>(gameObject()));
  return *network_;
}

void ADMaster::SetNetwork(std::unique_ptr<AdvertNetwork> network) {
  // The old network's subscriptions go before the network itself does. While the component is
  // disabled the new one stays unsubscribed until OnEnable().
  networkSubscriptions_.Clear();
  network_ = std::move(network);
  if (network_ && isActiveAndEnabled()) Subscribe();
}

void ADMaster::OnEnable() {
  pauseChanged_ =
      Application::PauseChanged.Subscribe([this](bool paused) { OnApplicationPause(paused); });
  if (!network_) {
    Network();  // subscribes as it installs
  } else {
    Subscribe();
  }
}

void ADMaster::Update() {
  if (network_) network_->Service();
}

// The network itself is kept; only its events stop reaching this object until it is enabled again.
void ADMaster::OnDisable() {
  networkSubscriptions_.Clear();
  pauseChanged_.Reset();
}

void ADMaster::OnDestroy() {
  networkSubscriptions_.Clear();
  // While the overlays below our object still exist, so the network can take them down.
  network_.reset();
  SingletonComponent<ADMaster>::OnDestroy();
}

void ADMaster::Subscribe() {
  // Clearing first keeps a repeated call from handling each event twice.
  networkSubscriptions_.Clear();
  AdvertNetwork& n = *network_;
  auto& subs = networkSubscriptions_;
  subs.Add(n.InitializationFinished.Subscribe([this] { OnInitializationFinished(); }));
  subs.Add(n.RewardedVideoLoaded.Subscribe([this] { OnRewardedVideoLoaded(); }));
  subs.Add(n.RewardedVideoLoadFailed.Subscribe(
      [this](const std::string& error) { OnRewardedVideoLoadFailed(error); }));
  subs.Add(n.RewardedVideoFailedToPlay.Subscribe(
      [this](const std::string& error) { OnRewardedVideoFailedToPlay(error); }));
  subs.Add(n.RewardedVideoReceivedReward.Subscribe([this] { OnRewardedVideoReceivedReward(); }));
  subs.Add(n.RewardedVideoClosed.Subscribe([this] { OnRewardedVideoClosed(); }));
  subs.Add(n.InterstitialLoaded.Subscribe([this] { OnInterstitialLoaded(); }));
  // A failed interstitial load is not retried here; the next ShowInterstitial() past the cool-down
  // asks again if none is ready.
  subs.Add(
      n.InterstitialLoadFailed.Subscribe([this](const std::string&) { CheckSDKInitialized(); }));
  subs.Add(n.InterstitialExpired.Subscribe([this] { OnInterstitialExpired(); }));
  subs.Add(n.InterstitialDismissed.Subscribe([this] { OnInterstitialDismissed(); }));
  subs.Add(n.BannerLoaded.Subscribe([this] { OnBannerLoaded(); }));
  subs.Add(n.BannerLoadFailed.Subscribe(
      [this](const std::string&) { Network().DestroyBanner(bannerAdUnit); }));
}

// ---- initialization ---------------------------------------------------------------------

void ADMaster::InitializeMediation(std::string bannerUnit, std::string interstitialUnit,
                                   std::string rewardedUnit, BannerPosition position) {
  bannerAdUnit = std::move(bannerUnit);
  interstitialAdUnit = std::move(interstitialUnit);
  rewardVideoAdUnit = std::move(rewardedUnit);
  bannerPosition = position;
  bannerAdUnits = UnitList(bannerAdUnit);
  interstitialAdUnits = UnitList(interstitialAdUnit);
  rewardVideoAdUnits = UnitList(rewardVideoAdUnit);

  // One unit is enough to start the client. With an empty banner unit, interstitial "a" and
  // rewarded "b", only InitializeSDK("a") runs; with all three empty nothing starts.
  for (const std::string* unit : {&bannerAdUnit, &interstitialAdUnit, &rewardVideoAdUnit}) {
    if (unit->empty()) continue;
    InitializeSDK(*unit);
    break;
  }
  InterstitialEnableTime = Now();
}

void ADMaster::InitializeSDK(std::string_view anyAdUnit) {
  // Calls made before OnInitializationFinished() clears the flag are ignored, so repeated load
  // failures do not start the client several times over.
  if (isInitializing) return;
  isInitializing = true;
  Network().Initialize(anyAdUnit);
  Network().SetLocationEnabled(true);
}

void ADMaster::CheckSDKInitialized() {
  if (Network().IsInitialized()) return;
  // Copies: InitializeMediation takes its arguments by value and overwrites these fields.
  InitializeMediation(bannerAdUnit, interstitialAdUnit, rewardVideoAdUnit,
                      BannerPosition::BottomCenter);
}

// Preloads every configured kind without showing it; kinds with an empty unit are skipped.
void ADMaster::OnInitializationFinished() {
  isInitializing = false;
  if (!bannerAdUnits.empty()) {
    Network().LoadNetworkAdapters(bannerAdUnits);
    RequstBanner(false);
  }
  if (!interstitialAdUnits.empty()) {
    Network().LoadNetworkAdapters(interstitialAdUnits);
    RequstInterstitial(false);
  }
  if (!rewardVideoAdUnits.empty()) {
    Network().LoadNetworkAdapters(rewardVideoAdUnits);
    RequstRewardedVideo(false);
  }
}

// ---- rewarded video ---------------------------------------------------------------------

void ADMaster::ShowRewardedVideo(ResultAction rewardedVideoResultAction, ClosedAction closedEvent) {
  // Recorded for every request, including those answered by a pass, a ticket or a refusal.
  lastRewardedVideoShowingTime_ = Now();
  UserData& user = UserData::Instance();

  // The pass is tried before the tickets, so its holder does not use any up.
  if (user.ADSkipPass()) {
    if (rewardedVideoResultAction) rewardedVideoResultAction(true, "");
    user.SendAnalyticsLog("RewardedVideo ADPass");
    return;
  }
  if (user.ADSkip() > 0) {
    // The ticket is spent before the callback runs, so a callback that asks again sees the reduced
    // number: with 2 tickets, it finds 1.
    user.SetADSkip(user.ADSkip() - 1);
    if (rewardedVideoResultAction) rewardedVideoResultAction(true, "");
    user.SendAnalyticsLog("RewardedVideo ADSkipTicket");
    return;
  }
  if (rewardedVideoEnableTime > Now() || user.TodayADCount() >= UserData::canDailyADCount) {
    if (rewardedVideoResultAction) rewardedVideoResultAction(false, std::string(notEnabledMessage));
    Toasts::Normal(Localize("message.networkerror"));
    return;
  }

  // A leftover reward flag must not pay for this video. Callbacks still held from an earlier
  // request are replaced without being called.
  isRewardReceived = false;
  RewardedVideoResultAction = std::move(rewardedVideoResultAction);
  ClosedEvent = std::move(closedEvent);
  if (HasRewardedVideo()) {
    Network().ShowRewardedVideo(rewardVideoAdUnit);
  } else {
    RequstRewardedVideo(true);
  }
}

bool ADMaster::HasRewardedVideo() const {
  return network_ && network_->HasRewardedVideo(rewardVideoAdUnit);
}

void ADMaster::RequstRewardedVideo(bool autoShow) {
  // A load under way is shared. Asking with true turns a running preload into one that shows when
  // ready; asking with false leaves a show that is already waiting untouched.
  if (isLodingRewardedVideo) {
    if (autoShow) autoShowLoadedRewardedVideo = true;
    return;
  }
  autoShowLoadedRewardedVideo = autoShow;
  isLodingRewardedVideo = true;
  Network().LoadRewardedVideo(rewardVideoAdUnit);
}

void ADMaster::OnRewardedVideoLoaded() {
  isLodingRewardedVideo = false;
  if (!autoShowLoadedRewardedVideo) return;
  autoShowLoadedRewardedVideo = false;
  Network().ShowRewardedVideo(rewardVideoAdUnit);
}

void ADMaster::OnRewardedVideoLoadFailed(const std::string& error) {
  isLodingRewardedVideo = false;
  // Preloads fail through here too. With no requester waiting, the routine finds an empty callback
  // and does nothing, but the back-off below still starts.
  SendRewardedVideoResult(false, error);
  CheckSDKInitialized();
  // The range passed is 10 to 60, the 60 being one past the longest wait of 59 seconds.
  rewardedVideoEnableTime = Now() + TimeSpan::FromSeconds(Random::Range(
                                        loadFailBackOffMinSeconds, loadFailBackOffMaxSeconds + 1));
}

void ADMaster::OnRewardedVideoFailedToPlay(const std::string& error) {
  SendRewardedVideoResult(false, error);
  RequstRewardedVideo(false);
  CheckSDKInitialized();
}

void ADMaster::OnRewardedVideoReceivedReward() {
  // If the application is in the background, the flag stays set and OnApplicationPause(false)
  // delivers the reward later.
  isRewardReceived = true;
  SendRewardedVideoResult(true, "");
}

void ADMaster::OnRewardedVideoClosed() {
  // The preload starts before the callbacks. If one of them asks for another video while it is
  // loading, the request joins that load and shows it when ready.
  RequstRewardedVideo(false);
  onRewardedVideoClosedEvent.Invoke();
  // Taken out first: the callback may well ask for the next video.
  if (ClosedAction closed = std::exchange(ClosedEvent, nullptr)) closed();
  lastRewardedVideoShowingTime_ = Now();
}

void ADMaster::SendRewardedVideoResult(bool success, std::string message) {
  if (!success) {
    // The preload started on closing can fail within the frame in which the reward is still
    // waiting; that failure is dropped here.
    if (successPending_ && IsRoutineRunning(pendingResult_)) return;
    StopRoutine(pendingResult_);
    successPending_ = false;
    pendingResult_ = StartRoutine(DeliverFailure(std::move(message)));
    return;
  }
  // Both conditions are needed: OnApplicationPause() calls this on every return to the foreground,
  // usually with no reward to pay.
  if (!isRewardReceived || !isForeground) return;
  StopRoutine(pendingResult_);
  successPending_ = true;
  pendingResult_ = StartRoutine(DeliverSuccess());
  // Cleared once the delivery is scheduled, so a later return to the foreground does not pay the
  // same reward again.
  isRewardReceived = false;
}

Routine ADMaster::DeliverFailure(std::string message) {
  co_await NextFrame{};
  // The callback is taken out before it is called, because it may call ShowRewardedVideo() and
  // store a new one in the same field.
  if (ResultAction action = std::exchange(RewardedVideoResultAction, nullptr)) {
    action(false, message);
  }
}

Routine ADMaster::DeliverSuccess() {
  co_await NextFrame{};
  successPending_ = false;
  if (ResultAction action = std::exchange(RewardedVideoResultAction, nullptr)) action(true, "");
  UserData& user = UserData::Instance();
  // Only watched videos count towards the daily limit; passes and tickets return before reaching
  // this.
  user.AddADCount();
  user.SendAnalyticsLog("RewardedVideo Done");
}

void ADMaster::OnApplicationPause(bool paused) {
  isForeground = !paused;
  if (!paused) SendRewardedVideoResult(true, "");
}

// ---- interstitial -----------------------------------------------------------------------

void ADMaster::ShowInterstitial() {
  const DateTime now = Now();
  if (InterstitialEnableTime > now) return;
  if (Network().IsInterstitialReady(interstitialAdUnit)) {
    Network().ShowInterstitial(interstitialAdUnit);
  } else {
    RequstInterstitial(true);
  }
  // The cool-down starts even when the interstitial still has to load. OnInterstitialDismissed()
  // sets it again, so the full wait runs from the moment the advert was closed.
  InterstitialEnableTime = now + TimeSpan::FromSeconds(UserData::interstitialCooltime);
}

void ADMaster::RequstInterstitial(bool autoShow) {
  autoShowLoadedInterstitial = autoShow;
  Network().LoadInterstitial(interstitialAdUnit);
}

void ADMaster::OnInterstitialLoaded() {
  if (!autoShowLoadedInterstitial) return;
  autoShowLoadedInterstitial = false;
  Network().ShowInterstitial(interstitialAdUnit);
}

void ADMaster::OnInterstitialExpired() {
  // The expired advert is released before its replacement is requested for the same unit.
  Network().DestroyInterstitial(interstitialAdUnit);
  RequstInterstitial(false);
}

void ADMaster::OnInterstitialDismissed() {
  RequstInterstitial(false);
  onInterstitialDismissedEvent.Invoke();
  InterstitialEnableTime = Now() + TimeSpan::FromSeconds(UserData::interstitialCooltime);
}

// ---- banner -----------------------------------------------------------------------------

void ADMaster::ShowBanner() {
  Network().ShowBanner(bannerAdUnit);
  isBannerShowing = true;
}

void ADMaster::HideBanner() {
  // Nothing is sent to the network unless a banner is recorded as showing.
  if (!isBannerShowing) return;
  Network().HideBanner(bannerAdUnit);
  isBannerShowing = false;
}

void ADMaster::RequstBanner(bool autoShow) {
  autoShowLoadedBanner = autoShow;
  Network().RequestBanner(bannerAdUnit, bannerPosition, bannerMaximumSize);
}

void ADMaster::OnBannerLoaded() {
  // A banner loaded ahead of time is hidden explicitly and waits for ShowBanner().
  if (autoShowLoadedBanner) {
    Network().ShowBanner(bannerAdUnit);
  } else {
    Network().HideBanner(bannerAdUnit);
  }
  // Copied before the flag is reset, so HideBanner() knows whether this banner went on screen.
  isBannerShowing = autoShowLoadedBanner;
  autoShowLoadedBanner = false;
}

}  // namespace vanguard
