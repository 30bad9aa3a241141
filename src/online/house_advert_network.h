#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/subscription.h"
#include "online/advert_network.h"

namespace vanguard {

class GameObject;
class Text;

// Our own advert network. A rewarded "video" is an overlay over the game that counts down
// in real time and then grants its reward and closes; closing it early grants nothing. An
// interstitial is an overlay with a close button, a banner a strip of the screen. While a
// full-screen overlay is up the back key is its own, as with a phone's advert: it closes
// the overlay early, and the popup beneath never hears it. Each load is filled with the
// probability of the fill rate, drawn from the game's random source, so refusals happen in
// play as they do with any network. Loads and initialization complete on the next Service.
class HouseAdvertNetwork final : public AdvertNetwork {
 public:
  struct Settings {
    float fillRate = 1.0f;  // 0..1
    float videoSeconds = 5.0f;
    // A loaded interstitial that is not shown within this time goes stale.
    float interstitialLifetimeSeconds = 3600.0f;
  };

  static constexpr std::string_view overlayName = "HouseAdvertOverlay";
  static constexpr std::string_view bannerName = "HouseAdvertBanner";
  // Above every screen of the game.
  static constexpr int32_t overlaySortingOrder = 30000;

  static constexpr std::string_view noFillError = "No fill.";
  static constexpr std::string_view notInitializedError = "The advert network is not initialized.";
  static constexpr std::string_view unknownUnitError = "No adapter serves this ad unit.";
  static constexpr std::string_view nothingLoadedError = "No advert is loaded.";
  static constexpr std::string_view busyError = "Another advert is showing.";

  // The overlays are built below `host`, which must outlive this network.
  explicit HouseAdvertNetwork(GameObject& host);
  HouseAdvertNetwork(GameObject& host, Settings settings);
  ~HouseAdvertNetwork() override;

  Settings& settings() { return settings_; }

  void Service() override;

  void Initialize(std::string_view defaultAdUnit) override;
  bool IsInitialized() const override { return initialized_; }
  void SetLocationEnabled(bool /*enabled*/) override {}  // house adverts are not targeted
  void LoadNetworkAdapters(const std::vector<std::string>& adUnits) override;

  void LoadRewardedVideo(std::string_view adUnit) override;
  bool HasRewardedVideo(std::string_view adUnit) const override;
  void ShowRewardedVideo(std::string_view adUnit) override;

  void LoadInterstitial(std::string_view adUnit) override;
  bool IsInterstitialReady(std::string_view adUnit) const override;
  void ShowInterstitial(std::string_view adUnit) override;
  void DestroyInterstitial(std::string_view adUnit) override;

  void RequestBanner(std::string_view adUnit, BannerPosition position,
                     BannerSize maximumSize) override;
  void ShowBanner(std::string_view adUnit) override;
  void HideBanner(std::string_view adUnit) override;
  void DestroyBanner(std::string_view adUnit) override;

 private:
  // Widgets we built. They belong to the scene, so we know them alive only while the
  // subscription to their button holds.
  struct Overlay {
    GameObject* object = nullptr;
    Text* label = nullptr;
    Subscription click;
    Subscription backKey;
    bool Alive() const { return click.IsSubscribed(); }
  };
  enum class Showing { Nothing, Video, Interstitial };
  struct BannerLayout {
    BannerPosition position = BannerPosition::BottomCenter;
    BannerSize size;
  };

  void Post(std::function<void()> event);
  // Why a load of this unit fails now, or empty when it is filled.
  std::string LoadRefusal(std::string_view adUnit) const;
  void BuildFullScreen(std::string labelText);
  void BuildBanner(const BannerLayout& layout);
  static void Remove(Overlay& overlay);
  void OnOverlayClosed();
  void AdvanceVideo(float seconds);
  void AdvanceInterstitials(float seconds);

  GameObject& host_;
  Settings settings_;
  std::vector<std::function<void()>> posted_;
  bool initialized_ = false;
  std::set<std::string, std::less<>> servedUnits_;
  std::set<std::string, std::less<>> loadedVideos_;
  std::map<std::string, float, std::less<>> readyInterstitials_;  // unit -> seconds to stale
  std::map<std::string, BannerLayout, std::less<>> loadedBanners_;
  Overlay overlay_;
  Showing showing_ = Showing::Nothing;
  float remainingSeconds_ = 0.0f;
  Overlay banner_;
  std::string bannerUnit_;
};

}  // namespace vanguard
