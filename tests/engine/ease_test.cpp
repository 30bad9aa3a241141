#include "engine/ease.h"

#include <gtest/gtest.h>

namespace vanguard {
namespace {

TEST(EaseTest, EveryCurveRunsFromZeroToOne) {
  const Ease all[] = {Ease::Unset,     Ease::Linear,    Ease::InQuad,   Ease::OutQuad,
                      Ease::InOutQuad, Ease::InCubic,   Ease::OutCubic, Ease::InCirc,
                      Ease::OutCirc,   Ease::OutBounce, Ease::OutFlash};
  for (Ease ease : all) {
    EXPECT_NEAR(EaseValue(ease, 0.0f), 0.0f, 1e-6) << static_cast<int>(ease);
    EXPECT_NEAR(EaseValue(ease, 1.0f), 1.0f, 1e-6) << static_cast<int>(ease);
    // Progress outside [0, 1] is held at the ends.
    EXPECT_NEAR(EaseValue(ease, 1.5f), 1.0f, 1e-6) << static_cast<int>(ease);
    EXPECT_NEAR(EaseValue(ease, -0.5f), 0.0f, 1e-6) << static_cast<int>(ease);
  }
}

TEST(EaseTest, CurvesHaveTheirShapes) {
  struct Case {
    Ease ease;
    float t;
    float expected;
  };
  const Case cases[] = {
      {Ease::Linear, 0.3f, 0.3f},
      {Ease::Unset, 0.5f, 0.75f},
      {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InQuad, 0.5f, 0.25f},
      {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InOutQuad, 0.75f, 0.875f},
      {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InCirc, 0.5f, 0.1339746f},
      {Ease::OutCirc, 0.5f, 0.8660254f},
      {Ease::OutBounce, 0.5f, 0.765625f},
      // The first arc of the bounce touches the end, then it bounces back.
      {Ease::OutBounce, 1.0f / 2.75f, 1.0f},
      // The flash has reached the end by half time, dips and comes back.
      {Ease::OutFlash, 0.5f, 1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-5)
        << static_cast<int>(c.ease) << " at " << c.t;
  }
  EXPECT_LT(EaseValue(Ease::OutFlash, 0.75f), 1.0f);
  EXPECT_LT(EaseValue(Ease::OutBounce, 0.5f), EaseValue(Ease::OutBounce, 1.0f / 2.75f));
}

}  // namespace
}  // namespace vanguard
