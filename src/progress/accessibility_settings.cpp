#include "progress/accessibility_settings.h"

#include <array>

#include "engine/platform.h"
#include "engine/preferences_store.h"
#include "progress/save_keys.h"

namespace vanguard {
namespace {

// Large and Largest stay within what the screens' widest labels leave room for; beyond
// that a label only takes the largest size that still fits (see the canvas renderer).
constexpr std::array<float, AccessibilitySettings::textSizeCount> kTextScales{1.0f, 1.15f, 1.3f};

}  // namespace

AccessibilitySettings::TextSize AccessibilitySettings::GetTextSize() {
  // A program that draws without a save (a tool, a renderer test) reads the defaults.
  if (!Platform::HasPreferences()) return TextSize::Normal;
  const int32_t stored = Platform::Preferences().GetInt(SaveKeys::textSize, 0);
  if (stored < 0 || stored >= textSizeCount) return TextSize::Normal;
  return static_cast<TextSize>(stored);
}

void AccessibilitySettings::SetTextSize(TextSize value) {
  Platform::Preferences().SetInt(SaveKeys::textSize, static_cast<int32_t>(value));
}

float AccessibilitySettings::TextScale() {
  return TextScaleOf(GetTextSize());
}

float AccessibilitySettings::TextScaleOf(TextSize value) {
  return kTextScales[static_cast<size_t>(value)];
}

bool AccessibilitySettings::ReducedMotion() {
  // Only exactly 1 means on, as for the other switches: a damaged value keeps the motion.
  return Platform::HasPreferences() &&
         Platform::Preferences().GetInt(SaveKeys::reducedMotion, 0) == 1;
}

void AccessibilitySettings::SetReducedMotion(bool value) {
  Platform::Preferences().SetInt(SaveKeys::reducedMotion, value ? 1 : 0);
}

}  // namespace vanguard
