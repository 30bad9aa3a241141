#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/event.h"

namespace vanguard {

enum class BannerPosition : int32_t {
  TopLeft,
  TopCenter,
  TopRight,
  Centered,
  BottomLeft,
  BottomCenter,
  BottomRight,
};

// The advert mediation client as the game sees it: one advert of each kind per unit,
// loaded on request and reported through the events below. Every event is raised on the
// main loop from Service, never from inside the call that caused it, so a handler may
// call back in.
class AdvertNetwork {
 public:
  struct BannerSize {
    int32_t width = 0;
    int32_t height = 0;
  };

  virtual ~AdvertNetwork() = default;

  // Called once a frame on the main loop: the client raises its events from here.
  virtual void Service() = 0;

  // Starts the client with its default unit; InitializationFinished follows.
  virtual void Initialize(std::string_view defaultAdUnit) = 0;
  virtual bool IsInitialized() const = 0;
  virtual void SetLocationEnabled(bool enabled) = 0;
  // Makes the client serve these units.
  virtual void LoadNetworkAdapters(const std::vector<std::string>& adUnits) = 0;

  virtual void LoadRewardedVideo(std::string_view adUnit) = 0;
  virtual bool HasRewardedVideo(std::string_view adUnit) const = 0;
  virtual void ShowRewardedVideo(std::string_view adUnit) = 0;

  virtual void LoadInterstitial(std::string_view adUnit) = 0;
  virtual bool IsInterstitialReady(std::string_view adUnit) const = 0;
  virtual void ShowInterstitial(std::string_view adUnit) = 0;
  virtual void DestroyInterstitial(std::string_view adUnit) = 0;

  virtual void RequestBanner(std::string_view adUnit, BannerPosition position,
                             BannerSize maximumSize) = 0;
  virtual void ShowBanner(std::string_view adUnit) = 0;
  virtual void HideBanner(std::string_view adUnit) = 0;
  virtual void DestroyBanner(std::string_view adUnit) = 0;

  Event<> InitializationFinished;

  Event<> RewardedVideoLoaded;
  Event<std::string> RewardedVideoLoadFailed;
  Event<std::string> RewardedVideoFailedToPlay;
  Event<> RewardedVideoShown;
  Event<> RewardedVideoReceivedReward;
  Event<> RewardedVideoClosed;

  Event<> InterstitialLoaded;
  Event<std::string> InterstitialLoadFailed;
  Event<> InterstitialExpired;
  Event<> InterstitialShown;
  Event<> InterstitialClicked;
  Event<> InterstitialDismissed;

  Event<> BannerLoaded;
  Event<std::string> BannerLoadFailed;
  Event<> BannerClicked;
};

}  // namespace vanguard
