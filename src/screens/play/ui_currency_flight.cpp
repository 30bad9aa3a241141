/*
 * Sends icons from a reward to the counter that received it. Counters are registered with
 * SetTarget; the static Fly and FlyTreasure then reach the current layer through instance and do
 * nothing when a needed piece is absent. Launch gives each icon its own sequence of burst, flight
 * and landing, and the landing lowers the count, pulses the counter and destroys the icon.
 */
#include "screens/play/ui_currency_flight.h"

#include <cmath>
#include <numbers>
#include <utility>

#include "engine/ease.h"
#include "engine/game_object.h"
#include "engine/rect_transform.h"
#include "engine/sequence.h"
#include "engine/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "progress/accessibility_settings.h"
#include "screens/common/screen_layout.h"

namespace vanguard {

UICurrencyFlight& UICurrencyFlight::Create(GameObject& parent) {
  GameObject& layer = ScreenLayout::CreateStretched("CurrencyFlight", parent);
  layer.SetAsLastSibling();
  UICurrencyFlight& flight = layer.AddComponent<UICurrencyFlight>();
  instance = &flight;
  return flight;
}

void UICurrencyFlight::OnDestroy() {
  // A newer layer may have taken over instance already; only the one still registered clears it.
  if (instance == this) instance = nullptr;
}

void UICurrencyFlight::SetTarget(CostType type, GameObject& counter, std::string sprite) {
  // A second call for the same currency replaces the first. The counter is kept as a plain
  // pointer, so it must still exist whenever its currency flies.
  targets_[type] = {&counter, std::move(sprite)};
}

void UICurrencyFlight::Fly(CostType type, const RectTransform& from) {
  if (instance == nullptr || !AccessibilitySettings::MotionAllowed()) return;
  const auto found = instance->targets_.find(type);
  if (found == instance->targets_.end()) return;
  instance->Launch(found->second.sprite, from, *found->second.counter, iconCount);
}

void UICurrencyFlight::FlyTreasure(const std::string& sprite, const RectTransform& from) {
  if (instance == nullptr || !AccessibilitySettings::MotionAllowed() ||
      instance->treasureTarget == nullptr)
    return;
  // One treasure, one icon.
  instance->Launch(sprite, from, *instance->treasureTarget, 1);
}

int32_t UICurrencyFlight::IconsInFlight() const {
  return inFlight_;
}

Vector2 UICurrencyFlight::InLayer(const RectTransform& element) const {
  // Children are placed from the layer's centre, so a canvas point (500, 900) with the layer
  // centred on (360, 640) becomes (140, 260).
  return RectInCanvas(element).center() - RectInCanvas(*gameObject().rectTransform()).center();
}

void UICurrencyFlight::Launch(const std::string& sprite, const RectTransform& from,
                              GameObject& target, int32_t icons) {
  const RectTransform* targetRect = target.rectTransform();
  if (targetRect == nullptr) return;
  const Vector2 start = InLayer(from);
  // Fixed at launch: icons head for this point even if the counter moves meanwhile.
  const Vector2 end = InLayer(*targetRect);
  for (int32_t i = 0; i < icons; ++i) {
    ++inFlight_;
    GameObject& icon =
        ScreenLayout::CreateElement("FlyingIcon", gameObject(), start, {iconSize, iconSize});
    Image& image = icon.AddComponent<Image>(sprite);
    image.SetRaycastTarget(false);
    image.SetPreserveAspect(true);
    // A fixed ring, not the game's random source: how a claim looks must never change
    // what the next roll of the battle gives.
    const float angle =
        2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(icons);
    // Six icons stand 60 degrees apart, 46 units out. A lone icon's burst point is its start, so
    // it waits out the 0.18 seconds before flying.
    const Vector2 burst =
        icons == 1 ? start : start + Vector2{std::cos(angle), std::sin(angle)} * burstRadius;
    RectTransform& rect = *icon.rectTransform();
    GameObject* landing = &target;
    Sequence::Create(&icon)
        .Append(Tween::AnchorMove(rect, burst, burstSeconds).SetEase(Ease::OutCirc))
        .Append(Tween::AnchorMove(rect, end, flightSeconds).SetEase(Ease::InCubic))
        .AppendCallback([this, &icon, landing] {
          --inFlight_;
          Pulse(*landing);
          GameObject::Destroy(&icon);
        })
        .SetDelay(staggerSeconds * static_cast<float>(i));
  }
}

void UICurrencyFlight::Pulse(GameObject& target) {
  // Each landing starts the pulse over from the counter's own size.
  Tween::KillTweensOf(target);
  // Six icons land 0.06 seconds apart while a pulse takes 0.16, so the counter can still be
  // enlarged from the landing before.
  target.transform().SetLocalScale({1.0f, 1.0f, 1.0f});
  Sequence::Create(&target)
      .Append(Tween::Scale(target, pulseScale, pulseSeconds / 2.0f).SetEase(Ease::OutQuad))
      .Append(Tween::Scale(target, 1.0f, pulseSeconds / 2.0f).SetEase(Ease::InQuad));
}

}  // namespace vanguard
