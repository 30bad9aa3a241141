#pragma once

#include <cstdint>

namespace vanguard {

// The player's comfort settings, kept in the local save beside the sound settings: how
// large the interface's texts are drawn, and whether the motion some players cannot bear
// (the battle camera's shake, flashes over the screen) is left out. Read from the store
// at every call, so a change shows on the next frame wherever it is read.
//
// Every shake and every flash asks MotionAllowed() first: that is the one door the
// reduced-motion setting closes.
class AccessibilitySettings final {
 public:
  // Steps of the text size, smallest first; the stored value is the step's number.
  enum class TextSize : int32_t { Normal = 0, Large = 1, Largest = 2 };
  static constexpr int32_t textSizeCount = 3;

  // A stored value outside the steps (a damaged save, a later build's step) reads as Normal.
  static TextSize GetTextSize();
  static void SetTextSize(TextSize value);
  // How much larger than laid out a label's text is drawn at the chosen step.
  static float TextScale();
  static float TextScaleOf(TextSize value);

  static bool ReducedMotion();
  static void SetReducedMotion(bool value);
  // False while reduced motion is on: shakes and flashes are then skipped, not shortened.
  static bool MotionAllowed() { return !ReducedMotion(); }
};

}  // namespace vanguard
