#pragma once

namespace vanguard {

// The part of the screen clear of notches and rounded corners, in pixels, with y measured
// from the bottom edge of the screen.
struct SafeArea {
  float xMin = 0.0f;
  float yMin = 0.0f;
  float xMax = 0.0f;
  float yMax = 0.0f;

  static constexpr SafeArea Whole(float width, float height) { return {0.0f, 0.0f, width, height}; }
  constexpr bool operator==(const SafeArea&) const = default;
};

}  // namespace vanguard
