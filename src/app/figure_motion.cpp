#include "app/figure_motion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "definitions/enums.h"
#include "engine/animation_state_player.h"

namespace vanguard {
namespace {

constexpr float kFullTurn = 2.0f * std::numbers::pi_v<float>;

float SmoothStep(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

FigurePose Idle(float t) {
  // Breathing: the chest rises while the figure narrows a little, once per state length.
  const float breath = std::sin(kFullTurn * t);
  FigurePose pose;
  pose.scaleY = 1.0f + 0.025f * breath;
  pose.scaleX = 1.0f - 0.012f * breath;
  pose.up = 0.006f * (1.0f - std::cos(kFullTurn * t));
  return pose;
}

// Two steps per cycle: a hop off each foot, squashed a little where the foot lands.
FigurePose Stride(float t, float hop, float lean, float squash) {
  const float step = std::abs(std::sin(kFullTurn * t));
  FigurePose pose;
  pose.up = hop * step;
  pose.rotation = lean;
  pose.scaleY = 1.0f - squash * (1.0f - step);
  pose.scaleX = 1.0f + squash * 0.6f * (1.0f - step);
  return pose;
}

// The blow lands half-way through the cycle (the heroes' authored timing), so the lunge
// peaks there; the rest of the cycle brings the figure home.
constexpr float kWindUpEnd = 0.3f;
constexpr float kLungePeak = 0.5f;
constexpr float kWindUpBack = -0.06f;
constexpr float kLungeReach = 0.28f;
constexpr float kLungeTilt = 12.0f;

FigurePose Attack(float t) {
  FigurePose pose;
  if (t < kWindUpEnd) {
    const float k = SmoothStep(t / kWindUpEnd);
    pose.forward = kWindUpBack * k;
    pose.rotation = -5.0f * k;
    pose.scaleY = 1.0f - 0.04f * k;
  } else if (t < kLungePeak) {
    const float k = SmoothStep((t - kWindUpEnd) / (kLungePeak - kWindUpEnd));
    pose.forward = kWindUpBack + (kLungeReach - kWindUpBack) * k;
    pose.rotation = -5.0f + (kLungeTilt + 5.0f) * k;
    pose.scaleY = 0.96f + 0.06f * k;
  } else {
    const float k = 1.0f - SmoothStep((t - kLungePeak) / (1.0f - kLungePeak));
    pose.forward = kLungeReach * k;
    pose.rotation = kLungeTilt * k;
    pose.scaleY = 1.0f + 0.02f * k;
  }
  return pose;
}

FigurePose Skill(float t) {
  const float swell = std::sin(std::numbers::pi_v<float> * t);
  FigurePose pose;
  pose.scaleX = pose.scaleY = 1.0f + 0.22f * swell;
  pose.up = 0.08f * swell;
  pose.rotation = 6.0f * std::sin(3.0f * kFullTurn * t) * swell;
  return pose;
}

FigurePose Dead(float t) {
  // Knocked backward onto its back in the first half, then gone by the end.
  const float fall = std::min(t / 0.5f, 1.0f);
  FigurePose pose;
  pose.rotation = -90.0f * SmoothStep(fall);
  pose.forward = -0.12f * SmoothStep(fall);
  pose.up = 0.08f * std::sin(std::numbers::pi_v<float> * fall);
  pose.alpha = t < 0.4f ? 1.0f : 1.0f - SmoothStep((t - 0.4f) / 0.6f);
  return pose;
}

}  // namespace

FigurePose FigureMotion::Of(const AnimationStatePlayer& player) {
  return Of(player.CurrentStateName(), player.normalizedTime(), player.CurrentStateLoops());
}

FigurePose FigureMotion::Of(std::string_view stateName, double normalizedTime, bool loops) {
  if (!std::isfinite(normalizedTime)) normalizedTime = 0.0;
  const double phase =
      loops ? normalizedTime - std::floor(normalizedTime) : std::clamp(normalizedTime, 0.0, 1.0);
  const auto t = static_cast<float>(phase);
  if (stateName == ToString(AnimationType::Idle)) return Idle(t);
  if (stateName == ToString(AnimationType::Walk)) return Stride(t, 0.035f, 3.0f, 0.02f);
  if (stateName == ToString(AnimationType::Run)) return Stride(t, 0.07f, 8.0f, 0.05f);
  if (stateName == ToString(AnimationType::Attack)) return Attack(t);
  if (stateName == ToString(AnimationType::Skill)) return Skill(t);
  if (stateName == ToString(AnimationType::Dead)) return Dead(t);
  return {};
}

}  // namespace vanguard
