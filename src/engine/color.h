/*
 * A plain colour value with constexpr arithmetic on all four channels, alpha included. The
 * operators don't clamp, so results may leave 0 to 1, and Lerp is LerpUnclamped with t bounded.
 */
#pragma once

#include <algorithm>

namespace vanguard {

// An RGBA colour with float channels, nominally 0 to 1.
struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  // A default colour is therefore opaque black, not clear.
  float a = 1.0f;

  constexpr Color() = default;
  constexpr Color(float red, float green, float blue, float alpha = 1.0f)
      : r(red), g(green), b(blue), a(alpha) {}

  static constexpr Color white() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
  static constexpr Color black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
  static constexpr Color clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
  static constexpr Color red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
  static constexpr Color green() { return {0.0f, 1.0f, 0.0f, 1.0f}; }
  static constexpr Color blue() { return {0.0f, 0.0f, 1.0f, 1.0f}; }
  static constexpr Color yellow() { return {1.0f, 0.92f, 0.016f, 1.0f}; }
  static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1.0f}; }

  constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
  // Scales alpha as well: white times 0.5 is a half-transparent grey, and WithAlpha can put the
  // opacity back.
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  // Channel-wise product, as when a tint multiplies a sprite's colours.
  constexpr Color operator*(Color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
  // Compares the floats exactly, so a colour reached by arithmetic may differ from a constant it
  // seems to match.
  constexpr bool operator==(const Color&) const = default;

  constexpr Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }

  static constexpr Color LerpUnclamped(Color from, Color to, float t) {
    // From 0.2 to 0.6 a channel gives 0.4 at t = 0.5 and goes on to 1.0 at t = 2.
    return from + (to - from) * t;
  }
  static constexpr Color Lerp(Color from, Color to, float t) {
    return LerpUnclamped(from, to, std::clamp(t, 0.0f, 1.0f));
  }
};

}  // namespace vanguard
