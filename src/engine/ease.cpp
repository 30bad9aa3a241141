#include "engine/ease.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vanguard {
namespace {

float OutBounce(float t) {
  // Four parabolic arcs, each a quarter as high as the previous one.
  constexpr float k = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1.0f / d) return k * t * t;
  if (t < 2.0f / d) {
    t -= 1.5f / d;
    return k * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return k * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return k * t * t + 0.984375f;
}

float OutFlash(float t) {
  // Reaches the end by half time, dips back briefly and settles: a pop for banners.
  const float remaining = 1.0f - t;
  return 1.0f - remaining * remaining * std::abs(std::cos(std::numbers::pi_v<float> * t));
}

}  // namespace

float EaseValue(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::Unset:
    case Ease::OutQuad:
      return 1.0f - (1.0f - t) * (1.0f - t);
    case Ease::InOutQuad:
      return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic: {
      const float r = 1.0f - t;
      return 1.0f - r * r * r;
    }
    case Ease::InCirc:
      return 1.0f - std::sqrt(1.0f - t * t);
    case Ease::OutCirc:
      return std::sqrt(1.0f - (1.0f - t) * (1.0f - t));
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::OutFlash:
      return OutFlash(t);
  }
  return t;
}

}  // namespace vanguard
