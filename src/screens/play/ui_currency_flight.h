#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "definitions/enums.h"
#include "engine/component.h"
#include "engine/vector2.h"

namespace vanguard {

class GameObject;
class RectTransform;

// What a claim brings in flies there: a few icons burst from where the reward was shown
// and land on the top bar's counter of their currency (a treasure on the treasures
// button), which pulses as each arrives. The balance itself changed at the claim; the
// flight only shows where it went. Reduced motion keeps everything still.
class UICurrencyFlight final : public Component {
 public:
  static constexpr int32_t iconCount = 6;
  static constexpr float iconSize = 44.0f;
  static constexpr float burstRadius = 46.0f;
  static constexpr float burstSeconds = 0.18f;
  static constexpr float flightSeconds = 0.5f;
  static constexpr float staggerSeconds = 0.06f;
  static constexpr float pulseScale = 1.3f;
  static constexpr float pulseSeconds = 0.16f;
  // From the claim to the last landing and its pulse.
  static constexpr float totalSeconds =
      staggerSeconds * (iconCount - 1) + burstSeconds + flightSeconds + pulseSeconds;

  // The main screen's layer, while it is there.
  static inline UICurrencyFlight* instance = nullptr;

  // Builds the layer as the last child of `parent`, over the rest of its tree; it takes
  // no touches.
  static UICurrencyFlight& Create(GameObject& parent);

  // Where a currency's icons land, and the sprite they are drawn with.
  void SetTarget(CostType type, GameObject& counter, std::string sprite);
  // Where a treasure lands.
  GameObject* treasureTarget = nullptr;

  // Icons of `type` fly from the middle of `from` (an element of the same canvas) into
  // its counter. Nothing flies for a currency without a counter, with no layer, or while
  // reduced motion is on.
  static void Fly(CostType type, const RectTransform& from);
  // A treasure's icon flies to the treasures button.
  static void FlyTreasure(const std::string& sprite, const RectTransform& from);

  // Icons still on their way.
  int32_t IconsInFlight() const;

 protected:
  void OnDestroy() override;

 private:
  struct Target {
    GameObject* counter = nullptr;
    std::string sprite;
  };

  void Launch(const std::string& sprite, const RectTransform& from, GameObject& target,
              int32_t icons);
  // Canvas point to a position in the layer.
  Vector2 InLayer(const RectTransform& element) const;
  static void Pulse(GameObject& target);

  std::map<CostType, Target> targets_;
  int32_t inFlight_ = 0;
};

}  // namespace vanguard
