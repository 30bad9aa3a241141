#pragma once

#include "engine/component.h"

namespace vanguard {

class SpriteRenderer;

// Controller of one background layer: scrolls the layer's repeating texture sideways for
// as long as the scene lasts. The offset wraps to 0 once it has come a whole texture
// width, so it never grows.
class BackgroundScrolling final : public Component {
 public:
  BackgroundScrolling() = default;

  // The rate while scrolling is switched on.
  float speed = 1.0f;
  // The layer's renderer, taken from its own object when the controller starts.
  SpriteRenderer* renderer = nullptr;
  // The steady rate otherwise; 0 leaves the layer still.
  float normalSpeed = 0.0f;
  // The texture offset, in texture widths.
  float currentX = 0.0f;
  bool isScrolling = false;

  void StartScrolling() { isScrolling = true; }
  void StopScrolling() { isScrolling = false; }

 protected:
  void Awake() override;
  void Update() override;
};

}  // namespace vanguard
