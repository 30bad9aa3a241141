#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/component.h"
#include "engine/screen_orientation.h"
#include "engine/vector2.h"
#include "presentation/canvas_point.h"

namespace vanguard {

class Canvas;
class RectTransform;

// Fits a screen canvas to the device: holds the canvas at the 750 x 1334 design size and
// pushes its content panel, the child named "Parent", clear of the notch or rounded
// corner on the `pointType` edge. With `useScaling` it also narrows the canvas on screens
// taller than the design and pulls the panel in by all four safe-area margins.
//
// It lays out when it starts and again whenever the device reports a new screen size,
// safe area or orientation (a resize, a rotation, a changed safe area), never frame by
// frame. Each layout starts over from the panel as it was first laid out, so margins
// replace the previous ones instead of adding to them.
class UICanvasScaler final : public Component {
 public:
  static constexpr std::string_view contentPanelName = "Parent";

  UICanvasScaler() = default;

  Vector2 defaultSize{750.0f, 1334.0f};
  CanvasPoint pointType = CanvasPoint::Nothing;
  bool useScaling = false;
  float defaultRatio = 0.0f;
  float currentRatio = 0.0f;
  Canvas* canvasScaler = nullptr;
  bool isScaled = false;
  // The content panel; null when the canvas has none, and then nothing is moved.
  RectTransform* childRectTransform = nullptr;
  // The `pointType` edge's margin, in reference units.
  float adjustValue = 0.0f;
  float safeAreaTopMargin = 0.0f;
  float safeAreaBottomMargin = 0.0f;
  float safeAreaLeftMargin = 0.0f;
  float safeAreaRightMargin = 0.0f;
  ScreenOrientation currentOrientation = ScreenOrientation::Unknown;

  // Measures the screen and applies the adjustment to the panel as it stands now.
  void Initialize();
  // The four margins in reference units from the safe area, by orientation; an orientation
  // the device cannot name keeps the margins it had.
  void SetMarginValues();
  void UpdateChildPosition(CanvasPoint point, float amount);
  void UpdateCanvasScale();
  void ChangeCanvasScalerResolution(float x, float y);

  // The settings are copied; the panel and the canvas are found again when the copy starts,
  // and a copy of a laid-out screen lays its panel out from the original's first layout.
  std::unique_ptr<Component> Clone() const override;

 protected:
  UICanvasScaler(const UICanvasScaler& other);

  void Start() override;
  void Update() override;

 private:
  // Puts the panel and the canvas back as they were laid out, then runs Initialize.
  void Apply();

  // The panel as it was before any margin: every layout starts from here.
  Vector2 panelPosition_;
  Vector2 panelSize_;
  bool panelRecorded_ = false;
  // A device was registered when this started; without one the screen is the design one
  // and never changes.
  bool watchesDevice_ = false;
  uint64_t appliedScreenFactsVersion_ = 0;
};

}  // namespace vanguard
