/*
 * Plays the part of an advert network with locally built widgets: full-screen overlays for
 * rewarded videos and interstitials, and a strip for banners. Loads, initialization and most
 * outcomes are queued by Post and raised by the next Service, which then ages the ready
 * interstitials and runs the video countdown, so Service has to be called regularly for anything
 * to complete. A load succeeds only after initialization and for a served unit; what it yields is
 * kept per unit until a show call looks it up. `showing_` admits one full-screen overlay at a
 * time, while the banner lives in its own Overlay and may stand beside it.
 */
#include "online/house_advert_network.h"

#include <cmath>
#include <string>
#include <utility>

#include "engine/color.h"
#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/random.h"
#include "engine/rect_transform.h"
#include "engine/text_format.h"
#include "engine/time.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/vector2.h"

namespace vanguard {
namespace {

constexpr Vector2 kCloseButtonSize{96.0f, 96.0f};
constexpr std::string_view kAdvertLabel = "AD";

// Adds the RectTransform at once, because callers go straight on to `rectTransform()` to size and
// place the element.
GameObject& CreateElement(std::string name, GameObject& parent) {
  GameObject& object = GameObject::Create(std::move(name), &parent);
  object.AddComponent<RectTransform>();
  return object;
}

// The label takes no raycasts, so a press on the "X" or on the banner's text reaches the Button
// behind it.
Text& AddLabel(GameObject& object, std::string text, int32_t fontSize) {
  Text& label = object.AddComponent<Text>(std::move(text));
  label.SetFontSize(fontSize);
  label.SetColor(Color::white());
  label.SetAlignment(TextAnchor::MiddleCenter);
  label.SetRaycastTarget(false);
  return label;
}

// Gives the screen point as fractions, x from left to right and y from bottom to top. BuildBanner
// uses it as both anchors and as the pivot, so the strip's own corner or edge meets that of the
// screen: with TopRight, {1, 1}, the strip's top right corner lies in the screen's top right
// corner and the strip extends inwards.
Vector2 AnchorOf(BannerPosition position) {
  switch (position) {
    case BannerPosition::TopLeft:
      return {0.0f, 1.0f};
    case BannerPosition::TopCenter:
      return {0.5f, 1.0f};
    case BannerPosition::TopRight:
      return {1.0f, 1.0f};
    case BannerPosition::Centered:
      return {0.5f, 0.5f};
    case BannerPosition::BottomLeft:
      return {0.0f, 0.0f};
    case BannerPosition::BottomCenter:
      return {0.5f, 0.0f};
    case BannerPosition::BottomRight:
      return {1.0f, 0.0f};
  }
  // Reached only by a value that is none of the enumerators; it is placed like BottomCenter.
  return {0.5f, 0.0f};
}

// Rounds up, so the number reaches 0 only when the time has run out: 5.0 and 4.2 both show "5",
// and 0.3 still shows "1". A frame that overshoots to -0.1 is held at 0.
std::string CountdownText(float seconds) {
  return TextFormat::Format("{0}", {static_cast<int64_t>(std::ceil(std::max(seconds, 0.0f)))});
}

}  // namespace

HouseAdvertNetwork::HouseAdvertNetwork(GameObject& host) : HouseAdvertNetwork(host, Settings{}) {}

HouseAdvertNetwork::HouseAdvertNetwork(GameObject& host, Settings settings)
    : host_(host), settings_(settings) {}

// Destroys the widgets still alive and drops their subscriptions, whose handlers hold `this`.
// Events still waiting in `posted_` are discarded unheard.
HouseAdvertNetwork::~HouseAdvertNetwork() {
  Remove(overlay_);
  Remove(banner_);
}

// Events run in the order they were posted. Initialize followed at once by a load therefore works
// within one frame, since the load's check runs after the event that sets `initialized_`.
void HouseAdvertNetwork::Post(std::function<void()> event) {
  posted_.push_back(std::move(event));
}

// Runs the posted events before the timers. An interstitial loaded by one of these events, or a
// video shown from a handler, is thus already charged with this frame's seconds.
void HouseAdvertNetwork::Service() {
  const float seconds = Time::unscaledDeltaTime();
  // Taken out first: a handler may well post the next load.
  std::vector<std::function<void()>> events = std::exchange(posted_, {});
  // Anything posted from here on lands in the emptied `posted_` and waits for the next Service, so
  // a handler that reloads on every failure can't keep this loop going for ever.
  for (auto& event : events) event();
  AdvanceInterstitials(seconds);
  AdvanceVideo(seconds);
}

// Asked when the posted load runs, not when it is requested, so it sees the initialization, units
// and fill rate of that moment. The order matters too: a load refused for either of the first two
// reasons uses up no random draw.
std::string HouseAdvertNetwork::LoadRefusal(std::string_view adUnit) const {
  if (!initialized_) return std::string(notInitializedError);
  if (!servedUnits_.contains(adUnit)) return std::string(unknownUnitError);
  // Only a fill rate strictly between 0 and 1 draws, so the certain cases take no chance
  // from the game's random sequence.
  const float fill = settings_.fillRate;
  // With a fill rate of 0.25 a draw of 0.1 is filled and a draw of 0.6 is refused.
  const bool filled = fill >= 1.0f || (fill > 0.0f && Random::Range(0.0f, 1.0f) < fill);
  return filled ? std::string() : std::string(noFillError);
}

// ---- initialization ---------------------------------------------------------------------

void HouseAdvertNetwork::Initialize(std::string_view defaultAdUnit) {
  // Copies the unit into a string, because the view's text may be gone by the time Service runs
  // the event. The load methods do the same.
  Post([this, unit = std::string(defaultAdUnit)] {
    initialized_ = true;
    servedUnits_.insert(unit);
    InitializationFinished.Invoke();
  });
}

// Takes effect at once rather than through Post, and adds to the served units without replacing
// any.
void HouseAdvertNetwork::LoadNetworkAdapters(const std::vector<std::string>& adUnits) {
  servedUnits_.insert(adUnits.begin(), adUnits.end());
}

// ---- full-screen overlays ---------------------------------------------------------------

void HouseAdvertNetwork::BuildFullScreen(std::string labelText) {
  GameObject& root = GameObject::Create(std::string(overlayName), &host_);
  RectTransform& rect = root.AddComponent<RectTransform>();
  rect.SetSizeDelta(Canvas::designResolution);
  root.AddComponent<Canvas>().SetSortingOrder(overlaySortingOrder);
  // Covers the game and takes every touch that misses the close button.
  root.AddComponent<Image>().SetColor(Color(0.0f, 0.0f, 0.0f, 0.85f));

  GameObject& label = CreateElement("Label", root);
  label.rectTransform()->SetSizeDelta({600.0f, 200.0f});
  overlay_.label = &AddLabel(label, std::move(labelText), 96);

  GameObject& close = CreateElement("Close", root);
  RectTransform& closeRect = *close.rectTransform();
  // Anchors and pivot share the top right corner, so the offset of -24 leaves a gap of 24 units to
  // both edges: the 96-unit button spans 120 to 24 units from the right edge, and likewise from
  // the top.
  closeRect.SetAnchorMin({1.0f, 1.0f});
  closeRect.SetAnchorMax({1.0f, 1.0f});
  closeRect.SetPivot({1.0f, 1.0f});
  closeRect.SetAnchoredPosition({-24.0f, -24.0f});
  closeRect.SetSizeDelta(kCloseButtonSize);
  close.AddComponent<Image>().SetColor(Color::gray());
  Button& button = close.AddComponent<Button>();
  GameObject& cross = CreateElement("Text", close);
  cross.rectTransform()->SetSizeDelta(kCloseButtonSize);
  AddLabel(cross, "X", 56);

  overlay_.object = &root;
  // This subscription is also what Alive() looks at, so it has to be set for AdvanceVideo to count
  // the overlay as present.
  overlay_.click = button.onClick.Subscribe([this] { OnOverlayClosed(); });
  overlay_.backKey = EventSystem::OverlayBackKeyPressed.Subscribe([this] { OnOverlayClosed(); });
}

// May be called on an overlay that was never built or is already removed. The pointers are
// followed only while Alive() holds, as the scene may have destroyed the objects behind them.
void HouseAdvertNetwork::Remove(Overlay& overlay) {
  // An overlay whose button is gone went with its scene objects; nothing is left to free.
  if (overlay.Alive() && !overlay.object->IsDestroyed()) GameObject::Destroy(overlay.object);
  overlay.click.Reset();
  overlay.backKey.Reset();
  overlay.object = nullptr;
  overlay.label = nullptr;
}

// Shared by the close button and the back key. Exchanging `showing_` first means a second call
// finds Nothing and posts no second closing event. For a video no reward event is raised, since
// the countdown hadn't finished.
void HouseAdvertNetwork::OnOverlayClosed() {
  const Showing closed = std::exchange(showing_, Showing::Nothing);
  Remove(overlay_);
  if (closed == Showing::Video) {
    // Posted rather than invoked, so the game's handlers run from Service and not from inside the
    // button or key event.
    Post([this] { RewardedVideoClosed.Invoke(); });
  } else if (closed == Showing::Interstitial) {
    Post([this] { InterstitialDismissed.Invoke(); });
  }
}

// ---- rewarded video ---------------------------------------------------------------------

void HouseAdvertNetwork::LoadRewardedVideo(std::string_view adUnit) {
  Post([this, unit = std::string(adUnit)] {
    if (std::string refusal = LoadRefusal(unit); !refusal.empty()) {
      RewardedVideoLoadFailed.Invoke(refusal);
      return;
    }
    loadedVideos_.insert(unit);
    RewardedVideoLoaded.Invoke();
  });
}

bool HouseAdvertNetwork::HasRewardedVideo(std::string_view adUnit) const {
  return loadedVideos_.contains(adUnit);
}

// A refused show leaves a loaded video in place when another advert is up, because the busy check
// comes first. A successful one consumes the load, so the unit must be loaded again before its
// next show.
void HouseAdvertNetwork::ShowRewardedVideo(std::string_view adUnit) {
  std::string error;
  if (showing_ != Showing::Nothing) {
    error = busyError;
  } else if (auto loaded = loadedVideos_.find(adUnit); loaded == loadedVideos_.end()) {
    error = nothingLoadedError;
  } else {
    loadedVideos_.erase(loaded);
  }
  // The lookup has already erased the video on success; an error text is the only sign of refusal
  // from here on.
  if (!error.empty()) {
    Post([this, error] { RewardedVideoFailedToPlay.Invoke(error); });
    return;
  }
  showing_ = Showing::Video;
  remainingSeconds_ = settings_.videoSeconds;
  BuildFullScreen(CountdownText(remainingSeconds_));
  Post([this] { RewardedVideoShown.Invoke(); });
}

// Counts the showing video down and finishes it on the frame in which the remaining time reaches
// zero or below.
void HouseAdvertNetwork::AdvanceVideo(float seconds) {
  if (showing_ != Showing::Video) return;
  // Checked before the label is touched, since the label would have gone together with the
  // overlay.
  if (!overlay_.Alive()) {
    // Someone took the overlay down: as good as closed before the end.
    showing_ = Showing::Nothing;
    Remove(overlay_);
    RewardedVideoClosed.Invoke();
    return;
  }
  remainingSeconds_ -= seconds;
  overlay_.label->SetText(CountdownText(remainingSeconds_));
  if (remainingSeconds_ > 0.0f) return;
  // State and widgets are cleared before the events, so a handler may show the next advert
  // straight away without being told that one is still showing. The reward is raised ahead of the
  // closing, so a listener for the latter already knows whether it was earned.
  showing_ = Showing::Nothing;
  Remove(overlay_);
  RewardedVideoReceivedReward.Invoke();
  RewardedVideoClosed.Invoke();
}

// ---- interstitial -----------------------------------------------------------------------

void HouseAdvertNetwork::LoadInterstitial(std::string_view adUnit) {
  Post([this, unit = std::string(adUnit)] {
    if (std::string refusal = LoadRefusal(unit); !refusal.empty()) {
      InterstitialLoadFailed.Invoke(refusal);
      return;
    }
    // Loading a unit that is already ready restarts its lifetime rather than adding a second
    // advert.
    readyInterstitials_[unit] = settings_.interstitialLifetimeSeconds;
    InterstitialLoaded.Invoke();
  });
}

bool HouseAdvertNetwork::IsInterstitialReady(std::string_view adUnit) const {
  return readyInterstitials_.contains(adUnit);
}

// Unlike a rewarded video, a refused interstitial raises no event; the reason goes to the log
// alone.
void HouseAdvertNetwork::ShowInterstitial(std::string_view adUnit) {
  const auto ready = readyInterstitials_.find(adUnit);
  if (showing_ != Showing::Nothing || ready == readyInterstitials_.end()) {
    Debug::Log("House interstitial not shown: " +
               std::string(showing_ != Showing::Nothing ? busyError : nothingLoadedError));
    return;
  }
  readyInterstitials_.erase(ready);
  showing_ = Showing::Interstitial;
  BuildFullScreen(std::string(kAdvertLabel));
  Post([this] { InterstitialShown.Invoke(); });
}

void HouseAdvertNetwork::DestroyInterstitial(std::string_view adUnit) {
  if (auto ready = readyInterstitials_.find(adUnit); ready != readyInterstitials_.end()) {
    readyInterstitials_.erase(ready);
  }
}

// Takes the elapsed time off each ready interstitial, shown or not being irrelevant here because
// showing one removes it from the map.
void HouseAdvertNetwork::AdvanceInterstitials(float seconds) {
  for (auto it = readyInterstitials_.begin(); it != readyInterstitials_.end();) {
    it->second -= seconds;
    if (it->second > 0.0f) {
      ++it;
      continue;
    }
    // Erased before the event, so a handler that asks IsInterstitialReady for this unit hears no.
    // `erase` returns the following entry, hence no increment on this path.
    it = readyInterstitials_.erase(it);
    InterstitialExpired.Invoke();
  }
}

// ---- banner -----------------------------------------------------------------------------

void HouseAdvertNetwork::RequestBanner(std::string_view adUnit, BannerPosition position,
                                       BannerSize maximumSize) {
  // The position and size travel with the load and are stored only if it is filled; ShowBanner
  // builds from them later.
  Post([this, unit = std::string(adUnit), layout = BannerLayout{position, maximumSize}] {
    if (std::string refusal = LoadRefusal(unit); !refusal.empty()) {
      BannerLoadFailed.Invoke(refusal);
      return;
    }
    loadedBanners_[unit] = layout;
    BannerLoaded.Invoke();
  });
}

void HouseAdvertNetwork::BuildBanner(const BannerLayout& layout) {
  GameObject& root = GameObject::Create(std::string(bannerName), &host_);
  RectTransform& rect = root.AddComponent<RectTransform>();
  rect.SetSizeDelta(Canvas::designResolution);
  // One below the full-screen overlays, so that they cover the banner.
  root.AddComponent<Canvas>().SetSortingOrder(overlaySortingOrder - 1);

  GameObject& strip = CreateElement("Strip", root);
  RectTransform& stripRect = *strip.rectTransform();
  const Vector2 anchor = AnchorOf(layout.position);
  stripRect.SetAnchorMin(anchor);
  stripRect.SetAnchorMax(anchor);
  stripRect.SetPivot(anchor);
  stripRect.SetSizeDelta(
      {static_cast<float>(layout.size.width), static_cast<float>(layout.size.height)});
  strip.AddComponent<Image>().SetColor(Color(0.1f, 0.1f, 0.1f, 1.0f));
  Button& button = strip.AddComponent<Button>();
  GameObject& label = CreateElement("Label", strip);
  // As large as the strip, so the centered text stands in its middle.
  label.rectTransform()->SetSizeDelta(stripRect.sizeDelta());
  banner_.label = &AddLabel(label, std::string(kAdvertLabel), 48);

  banner_.object = &root;
  banner_.click = button.onClick.Subscribe([this] { Post([this] { BannerClicked.Invoke(); }); });
}

// Showing doesn't consume the load, so a banner can be hidden and shown repeatedly. A live strip
// of the same unit is merely switched on again with the layout it was built with; a different
// unit, or a strip the scene has destroyed, leads to a new one.
void HouseAdvertNetwork::ShowBanner(std::string_view adUnit) {
  const auto loaded = loadedBanners_.find(adUnit);
  if (loaded == loadedBanners_.end()) {
    Debug::Log("House banner not shown: " + std::string(nothingLoadedError));
    return;
  }
  if (!banner_.Alive() || bannerUnit_ != adUnit) {
    Remove(banner_);
    BuildBanner(loaded->second);
    bannerUnit_ = std::string(adUnit);
  }
  banner_.object->SetActive(true);
}

// Ignored for a unit other than the one on screen, so hiding an old banner can't take away its
// successor.
void HouseAdvertNetwork::HideBanner(std::string_view adUnit) {
  if (banner_.Alive() && bannerUnit_ == adUnit) banner_.object->SetActive(false);
}

// Forgets the load as well as the strip, so the unit needs another RequestBanner before it can be
// shown.
void HouseAdvertNetwork::DestroyBanner(std::string_view adUnit) {
  if (auto loaded = loadedBanners_.find(adUnit); loaded != loadedBanners_.end()) {
    loadedBanners_.erase(loaded);
  }
  if (bannerUnit_ == adUnit) Remove(banner_);
}

}  // namespace vanguard
