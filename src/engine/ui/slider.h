#pragma once

#include <cstdint>
#include <memory>

#include "engine/event.h"
#include "engine/ui/selectable.h"

namespace vanguard {

class Image;

enum class SliderDirection : int32_t {
  LeftToRight = 0,
  RightToLeft = 1,
  BottomToTop = 2,
  TopToBottom = 3
};

// A bar between minValue and maxValue. The value is always clamped to the range (and
// rounded with wholeNumbers); onValueChanged fires only when the stored value really
// changes, whether by the player's press and drag or by SetValue, and never for
// SetValueWithoutNotify. The fill image, when given, shows the normalized value as its
// fill amount. The player sets the value by pressing and dragging along the bar.
class Slider final : public Selectable {
 public:
  Slider() = default;
  Slider(const Slider& other);

  Event<float> onValueChanged;

  float minValue() const { return minValue_; }
  float maxValue() const { return maxValue_; }
  // Changing the range clamps the value again, notifying when that moves it.
  void SetMinValue(float value);
  void SetMaxValue(float value);
  bool wholeNumbers() const { return wholeNumbers_; }
  void SetWholeNumbers(bool value);
  SliderDirection direction() const { return direction_; }
  void SetDirection(SliderDirection value) { direction_ = value; }

  float value() const { return value_; }
  void SetValue(float value) { Set(value, true); }
  void SetValueWithoutNotify(float value) { Set(value, false); }
  // The value's place in the range, 0 to 1 (0 for an empty range).
  float normalizedValue() const;
  void SetNormalizedValue(float value);

  Image* fillImage() const { return fillImage_; }
  void SetFillImage(Image* image);

  bool WantsDrag() const override { return true; }
  void OnDrag(const PointerEvent& event) override;

  void RemapReferences(const CloneContext& context) override;
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Slider>(*this); }

 protected:
  void Pressed(const PointerEvent& event) override;

 private:
  void Set(float value, bool notify);
  float Clamped(float value) const;
  void UpdateFill();
  // Moves the value to where the pointer is along the bar.
  void Track(Vector2 canvasPoint);

  float minValue_ = 0.0f;
  float maxValue_ = 1.0f;
  bool wholeNumbers_ = false;
  SliderDirection direction_ = SliderDirection::LeftToRight;
  float value_ = 0.0f;
  Image* fillImage_ = nullptr;
};

}  // namespace vanguard
