/*
 * Fits a canvas and its content panel to the shape and safe area of the screen. Start finds both,
 * records the panel's original placement and calls Apply; Update calls Apply again when the
 * scaling switch or the device's screen facts change. Apply first puts the recorded placement
 * back, then Initialize measures the screen, turns the safe area into margins, moves the panel and
 * sets the canvas resolution. That order matters, because each step uses values the one before it
 * left in the members.
 */
#include "presentation/ui_canvas_scaler.h"

#include <stdexcept>
#include <string>

#include "engine/debug_log.h"
#include "engine/device.h"
#include "engine/game_object.h"
#include "engine/platform.h"
#include "engine/rect_transform.h"
#include "engine/safe_area.h"
#include "engine/ui/canvas.h"
#include "presentation/canvas_scaler_adjust_vector2.h"

namespace vanguard {
namespace {

// The defaults describe an upright design screen whose safe area is the whole screen, and they
// stand in when there is no device to read.
struct ScreenFacts {
  float width = Device::defaultScreenWidth;
  float height = Device::defaultScreenHeight;
  SafeArea safeArea = SafeArea::Whole(Device::defaultScreenWidth, Device::defaultScreenHeight);
  ScreenOrientation orientation = ScreenOrientation::Portrait;
};

// Worlds built for tests and tools often register no device; their screens are the
// design screen.
const Device* RegisteredDevice() {
  // Platform::GetDevice reports a missing device by throwing std::logic_error, which becomes null
  // here; other exceptions pass through.
  try {
    return &Platform::GetDevice();
  } catch (const std::logic_error&) {
    return nullptr;
  }
}

ScreenFacts ReadScreen(bool fromDevice) {
  const Device* device = fromDevice ? RegisteredDevice() : nullptr;
  if (!device) return {};
  return {static_cast<float>(device->ScreenWidth()), static_cast<float>(device->ScreenHeight()),
          device->ScreenSafeArea(), device->Orientation()};
}

}  // namespace

// Copies the settings and the recorded placement but not the canvas and panel pointers, which the
// copy must find among its own objects in Start. Carrying panelRecorded_ over keeps a copy of an
// already adjusted panel from recording the adjusted placement as the original.
UICanvasScaler::UICanvasScaler(const UICanvasScaler& other)
    : Component(other),
      defaultSize(other.defaultSize),
      pointType(other.pointType),
      useScaling(other.useScaling),
      panelPosition_(other.panelPosition_),
      panelSize_(other.panelSize_),
      panelRecorded_(other.panelRecorded_) {}

std::unique_ptr<Component> UICanvasScaler::Clone() const {
  return std::unique_ptr<Component>(new UICanvasScaler(*this));
}

void UICanvasScaler::Start() {
  canvasScaler = gameObject().GetComponent<Canvas>();
  if (!canvasScaler) {
    Debug::LogError("UICanvasScaler on \"" + gameObject().name() + "\" has no canvas to scale");
  }
  if (GameObject* panel = gameObject().Find(contentPanelName)) {
    childRectTransform = panel->GetComponent<RectTransform>();
  }
  // Must happen before Apply moves the panel, since this is the placement each later Apply starts
  // from.
  if (childRectTransform && !panelRecorded_) {
    panelPosition_ = childRectTransform->anchoredPosition();
    panelSize_ = childRectTransform->sizeDelta();
    panelRecorded_ = true;
  }
  // Decided once, before Apply reads it. A device registered later is not noticed, and the design
  // screen stays in use.
  watchesDevice_ = RegisteredDevice() != nullptr;
  Apply();
}

void UICanvasScaler::Update() {
  // useScaling is what is asked for and isScaled what was last applied, so a difference means the
  // switch was flipped.
  bool changed = useScaling != isScaled;
  if (watchesDevice_ && !changed) {
    const Device* device = RegisteredDevice();
    changed = device && device->ScreenFactsVersion() != appliedScreenFactsVersion_;
  }
  if (changed) Apply();
}

void UICanvasScaler::Apply() {
  // The margin offsets are worked out from the panel's current values, so without this reset they
  // would pile up with each screen change.
  if (childRectTransform) {
    childRectTransform->SetAnchoredPosition(panelPosition_);
    childRectTransform->SetSizeDelta(panelSize_);
    // A narrowed canvas is only narrowed again if the new screen is still tall enough.
    ChangeCanvasScalerResolution(defaultSize.x, defaultSize.y);
  }
  // Set before Initialize, because UpdateCanvasScale branches on it.
  isScaled = useScaling;
  if (const Device* device = watchesDevice_ ? RegisteredDevice() : nullptr) {
    appliedScreenFactsVersion_ = device->ScreenFactsVersion();
  }
  Initialize();
}

void UICanvasScaler::Initialize() {
  const ScreenFacts screen = ReadScreen(watchesDevice_);
  currentOrientation = screen.orientation;
  defaultRatio = defaultSize.y / defaultSize.x;
  // Height over width, so a larger ratio means a taller, narrower screen.
  currentRatio = screen.height / screen.width;
  SetMarginValues();
  UpdateChildPosition(pointType, adjustValue);
  UpdateCanvasScale();
}

// Converts the safe-area insets from screen pixels to design units. With a design height of 1280
// on a screen 2560 high, sy is 0.5, so a safe area ending at 2460 leaves a top margin of 0.5 * 100
// = 50.
void UICanvasScaler::SetMarginValues() {
  const ScreenFacts screen = ReadScreen(watchesDevice_);
  const float w = screen.width;
  const float h = screen.height;
  const SafeArea& s = screen.safeArea;
  const float sx = defaultSize.x / w;
  const float sy = defaultSize.y / h;
  switch (screen.orientation) {
    case ScreenOrientation::Portrait:
    case ScreenOrientation::LandscapeLeft:
      safeAreaTopMargin = sy * (h - s.yMax);
      safeAreaBottomMargin = sy * s.yMin;
      safeAreaLeftMargin = sx * s.xMin;
      safeAreaRightMargin = sx * (w - s.xMax);
      break;
    case ScreenOrientation::PortraitUpsideDown:
      safeAreaTopMargin = sy * s.yMin;
      safeAreaBottomMargin = sy * (h - s.yMax);
      safeAreaLeftMargin = sx * s.xMin;
      safeAreaRightMargin = sx * (w - s.xMax);
      break;
    case ScreenOrientation::LandscapeRight:
      safeAreaTopMargin = sy * (h - s.yMax);
      safeAreaBottomMargin = sy * s.yMin;
      safeAreaLeftMargin = sx * (w - s.xMax);
      safeAreaRightMargin = sx * s.xMin;
      break;
    // The margins keep their previous values when the orientation is not a definite one.
    case ScreenOrientation::Unknown:
    case ScreenOrientation::AutoRotation:
      break;
  }
  switch (pointType) {
    case CanvasPoint::Top:
      adjustValue = safeAreaTopMargin;
      break;
    case CanvasPoint::Bottom:
      adjustValue = safeAreaBottomMargin;
      break;
    case CanvasPoint::Left:
      adjustValue = safeAreaLeftMargin;
      break;
    case CanvasPoint::Right:
      adjustValue = safeAreaRightMargin;
      break;
    case CanvasPoint::Nothing:
      break;
  }
}

void UICanvasScaler::UpdateChildPosition(CanvasPoint point, float amount) {
  if (!childRectTransform) return;
  childRectTransform->SetAnchoredPosition(CanvasScalerAdjustVector2::AdjustValue(
      childRectTransform->anchoredPosition(), point, amount));
}

void UICanvasScaler::UpdateCanvasScale() {
  if (!childRectTransform) return;
  if (!isScaled) {
    ChangeCanvasScalerResolution(defaultSize.x, defaultSize.y);
    return;
  }
  // Narrows the reference width until its ratio matches the screen. A 720 by 1280 design on a 1080
  // by 2400 screen gives 1.778 / 2.222 * 720 = 576, so the canvas becomes 576 by 1280. A wider
  // screen skips this but still gets the margins below.
  if (currentRatio > defaultRatio) {
    ChangeCanvasScalerResolution(defaultRatio / currentRatio * defaultSize.x, defaultSize.y);
  }
  // Starts from where UpdateChildPosition left the panel, so the two shifts combine.
  const Vector2 position = childRectTransform->anchoredPosition();
  childRectTransform->SetAnchoredPosition(CanvasScalerAdjustVector2::ChangeValue(
      position, position.x + safeAreaLeftMargin, position.y - safeAreaTopMargin));
  const Vector2 size = childRectTransform->sizeDelta();
  childRectTransform->SetSizeDelta(CanvasScalerAdjustVector2::ChangeValue(
      size, size.x + safeAreaRightMargin, size.y - safeAreaBottomMargin));
}

// Without a canvas this does nothing; Start has already logged the error.
void UICanvasScaler::ChangeCanvasScalerResolution(float x, float y) {
  if (canvasScaler) canvasScaler->SetReferenceResolution({x, y});
}

}  // namespace vanguard
