/*
 * Checks how UICanvasScaler sets a canvas's reference resolution and moves its content panel clear
 * of the screen's unsafe edges. Build makes a small screen, configures the scaler and runs one
 * frame, so the first layout is done when it returns. From then on a test changes the device's
 * screen or safe area, steps the world, and reads the margins, the canvas and the panel. Device
 * values are in pixels and layout values in reference units, so most expected numbers carry a
 * conversion between the two. The last test repeats the notch case on the real game scene.
 */
#include "presentation/ui_canvas_scaler.h"

#include <gtest/gtest.h>

#include <vector>

#include "battle/game_scene_fixture.h"
#include "engine/desktop_device.h"
#include "engine/game_object.h"
#include "engine/platform.h"
#include "engine/rect_transform.h"
#include "engine/ui/canvas.h"
#include "presentation/canvas_scaler_adjust_vector2.h"
#include "screens/common/screen_layout.h"
#include "screens/play/ui_main.h"
#include "support/test_device.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

// An iPhone X class screen: 1125 x 2436 pixels with an 88-pixel notch at the top.
constexpr int32_t kTallWidth = 1125;
constexpr int32_t kTallHeight = 2436;
constexpr float kNotch = 88.0f;
constexpr float kNotchUnits = 1334.0f / 2436.0f * 88.0f;  // about 48.2
constexpr SafeArea kTallWhole = SafeArea::Whole(kTallWidth, kTallHeight);
// The four values are the left, bottom, right and top edges in pixels, counted from the bottom
// left; the last two are not a width and a height. Here the top edge is 2436 - 88 = 2348.
constexpr SafeArea kTallNotched{0.0f, 0.0f, kTallWidth, kTallHeight - kNotch};
constexpr float kTolerance = 1e-3f;

void ExpectNear(Vector2 actual, Vector2 expected) {
  EXPECT_NEAR(actual.x, expected.x, kTolerance);
  EXPECT_NEAR(actual.y, expected.y, kTolerance);
}

// canvas_, panel_ and sibling_ point into the screen built last, and panel_ stays null when no
// panel was asked for. device_ is declared before world_, so it is still there while the world is
// being destroyed.
class UICanvasScalerTest : public ::testing::Test {
 protected:
  void SetUp() override { Platform::SetDevice(&device_); }

  // A screen canvas whose reference resolution starts off the design size, so that a
  // test can tell whether the scaler set it; with `withPanel`, a stretched "Parent" panel
  // and a sibling beside it. Nothing runs until the next frame.
  UICanvasScaler& Build(CanvasPoint point, bool withPanel, bool useScaling = false) {
    GameObject& root = GameObject::Create("Screen");
    root.AddComponent<RectTransform>().SetSizeDelta(Canvas::designResolution);
    canvas_ = &root.AddComponent<Canvas>();
    canvas_->SetReferenceResolution(kUntouched);
    UICanvasScaler& scaler = root.AddComponent<UICanvasScaler>();
    // Set after the component is added but before the first frame, in time for the first layout.
    scaler.pointType = point;
    scaler.useScaling = useScaling;
    if (withPanel)
      panel_ = ScreenLayout::CreateStretched("Parent", root).GetComponent<RectTransform>();
    sibling_ = ScreenLayout::CreateElement("Other", root, {10.0f, 20.0f}, {30.0f, 40.0f})
                   .GetComponent<RectTransform>();
    world_.Step();
    return scaler;
  }

  static constexpr Vector2 kUntouched{800.0f, 1000.0f};

  TestDevice device_;
  TestWorld world_;
  Canvas* canvas_ = nullptr;
  RectTransform* panel_ = nullptr;
  RectTransform* sibling_ = nullptr;
};

TEST_F(UICanvasScalerTest, WithoutNotchOnlyTheReferenceResolutionIsSet) {
  // The panel must be found and the canvas moved off its starting 800 x 1000, while the margins
  // stay zero and the panel stays put.
  UICanvasScaler& scaler = Build(CanvasPoint::Top, true);
  EXPECT_EQ(scaler.childRectTransform, panel_);
  EXPECT_EQ(scaler.canvasScaler, canvas_);
  EXPECT_EQ(canvas_->referenceResolution(), Vector2(750.0f, 1334.0f));
  for (float margin : {scaler.safeAreaTopMargin, scaler.safeAreaBottomMargin,
                       scaler.safeAreaLeftMargin, scaler.safeAreaRightMargin, scaler.adjustValue})
    EXPECT_EQ(margin, 0.0f);
  EXPECT_EQ(panel_->anchoredPosition(), Vector2::zero());
  EXPECT_EQ(panel_->sizeDelta(), Vector2::zero());
  EXPECT_EQ(scaler.currentOrientation, ScreenOrientation::Portrait);
  // Ratios here are height over width, about 1.779 for the design size.
  EXPECT_NEAR(scaler.defaultRatio, 1334.0f / 750.0f, kTolerance);
}

TEST_F(UICanvasScalerTest, TopNotchMovesThePanelDownByItsHeightInReferenceUnits) {
  device_.SetScreen(kTallWidth, kTallHeight, kTallNotched);
  UICanvasScaler& scaler = Build(CanvasPoint::Top, true);
  EXPECT_NEAR(scaler.safeAreaTopMargin, 48.19f, 0.01f);
  EXPECT_NEAR(scaler.adjustValue, kNotchUnits, kTolerance);
  EXPECT_NEAR(scaler.currentRatio, 2436.0f / 1125.0f, kTolerance);
  ExpectNear(panel_->anchoredPosition(), {0.0f, -kNotchUnits});
  // The stretched panel's top starts at the canvas top, 1334, and ends near 1285.8.
  EXPECT_NEAR(RectInCanvas(*panel_).max.y, 1334.0f - kNotchUnits, kTolerance);
  EXPECT_EQ(canvas_->referenceResolution(), Vector2(750.0f, 1334.0f));
  // Only the content panel moves.
  EXPECT_EQ(sibling_->anchoredPosition(), Vector2(10.0f, 20.0f));

  // The scaler runs on later frames too, so a margin added to the current position would sink the
  // panel further each time.
  world_.Step(30);
  ExpectNear(panel_->anchoredPosition(), {0.0f, -kNotchUnits});
}

TEST_F(UICanvasScalerTest, WithoutPanelNothingMovesAndTheResolutionIsLeftAlone) {
  device_.SetScreen(kTallWidth, kTallHeight, kTallNotched);
  for (bool useScaling : {false, true}) {
    UICanvasScaler& scaler = Build(CanvasPoint::Top, false, useScaling);
    world_.Step(3);
    EXPECT_EQ(scaler.childRectTransform, nullptr);
    // The margin is still worked out without a panel, but it is applied to nothing, and even
    // scaling mode leaves the canvas as it was.
    EXPECT_NEAR(scaler.adjustValue, kNotchUnits, kTolerance);
    EXPECT_EQ(canvas_->referenceResolution(), kUntouched) << "useScaling " << useScaling;
    EXPECT_EQ(sibling_->anchoredPosition(), Vector2(10.0f, 20.0f));
  }
}

// A 1000 x 2000 screen, 10 px unsafe at the left, 30 at the right, 20 at the bottom and
// 60 at the top, as the device reports it; sx = 0.75, sy = 0.667.
constexpr SafeArea kUneven{10.0f, 20.0f, 970.0f, 1940.0f};
// Horizontal margins scale with the width and vertical ones with the height: 30 px at the right
// become 22.5 units, while 60 px at the top become about 40.
constexpr float kSx = 750.0f / 1000.0f;
constexpr float kSy = 1334.0f / 2000.0f;

struct OrientationRow {
  ScreenOrientation orientation;
  float top, bottom, left, right;
};

class UICanvasScalerOrientationTest : public UICanvasScalerTest,
                                      public ::testing::WithParamInterface<OrientationRow> {};

TEST_P(UICanvasScalerOrientationTest, MarginsFollowTheOrientation) {
  // Laid out upright first, so the rows that cannot name an orientation show they keep it.
  device_.SetScreen(1000, 2000, kUneven, ScreenOrientation::Portrait);
  // With no edge chosen the margins are still computed, but adjustValue stays zero and the panel
  // does not move, so this test sees the margins alone.
  UICanvasScaler& scaler = Build(CanvasPoint::Nothing, true);
  // Only the orientation changes here; pixels and safe area stay the same, so any change in the
  // margins comes from it.
  device_.SetScreen(1000, 2000, kUneven, GetParam().orientation);
  world_.Step();
  EXPECT_EQ(scaler.currentOrientation, GetParam().orientation);
  EXPECT_NEAR(scaler.safeAreaTopMargin, GetParam().top, kTolerance);
  EXPECT_NEAR(scaler.safeAreaBottomMargin, GetParam().bottom, kTolerance);
  EXPECT_NEAR(scaler.safeAreaLeftMargin, GetParam().left, kTolerance);
  EXPECT_NEAR(scaler.safeAreaRightMargin, GetParam().right, kTolerance);
  EXPECT_EQ(scaler.adjustValue, 0.0f);
  EXPECT_EQ(panel_->anchoredPosition(), Vector2::zero());
}

// Upside down swaps top and bottom, so the top margin becomes 20 px, about 13.3 units.
// LandscapeRight swaps left and right instead. The other rows expect the same margins as Portrait.
INSTANTIATE_TEST_SUITE_P(
    Table, UICanvasScalerOrientationTest,
    ::testing::Values(
        OrientationRow{ScreenOrientation::Portrait, kSy * 60, kSy * 20, kSx * 10, kSx * 30},
        OrientationRow{ScreenOrientation::LandscapeLeft, kSy * 60, kSy * 20, kSx * 10, kSx * 30},
        OrientationRow{ScreenOrientation::PortraitUpsideDown, kSy * 20, kSy * 60, kSx * 10,
                       kSx * 30},
        OrientationRow{ScreenOrientation::LandscapeRight, kSy * 60, kSy * 20, kSx * 30, kSx * 10},
        OrientationRow{ScreenOrientation::Unknown, kSy * 60, kSy * 20, kSx * 10, kSx * 30},
        OrientationRow{ScreenOrientation::AutoRotation, kSy * 60, kSy * 20, kSx * 10, kSx * 30}));

struct PointRow {
  CanvasPoint point;
  float adjustValue;
  Vector2 position;
};

class UICanvasScalerPointTest : public UICanvasScalerTest,
                                public ::testing::WithParamInterface<PointRow> {};

TEST_P(UICanvasScalerPointTest, TheChosenEdgeMovesThePanel) {
  device_.SetScreen(1000, 2000, kUneven);
  UICanvasScaler& scaler = Build(GetParam().point, true);
  EXPECT_NEAR(scaler.adjustValue, GetParam().adjustValue, kTolerance);
  ExpectNear(panel_->anchoredPosition(), GetParam().position);
  // Runs the same adjustment through the helper from a start other than zero, so an offset that
  // replaced the position instead of adding to it would fail. For Top, y goes from 7 to about 7 -
  // 40 = -33.
  ExpectNear(CanvasScalerAdjustVector2::AdjustValue({5.0f, 7.0f}, GetParam().point,
                                                    GetParam().adjustValue),
             Vector2(5.0f, 7.0f) + GetParam().position);
}

// Positive y is up, so the top margin is subtracted and the bottom one added, while the left
// margin moves the panel to the right.
INSTANTIATE_TEST_SUITE_P(
    Table, UICanvasScalerPointTest,
    ::testing::Values(PointRow{CanvasPoint::Nothing, 0.0f, {0.0f, 0.0f}},
                      PointRow{CanvasPoint::Top, kSy * 60, {0.0f, -kSy * 60}},
                      PointRow{CanvasPoint::Bottom, kSy * 20, {0.0f, kSy * 20}},
                      PointRow{CanvasPoint::Left, kSx * 10, {kSx * 10, 0.0f}},
                      // The right margin moves the panel down, not sideways.
                      PointRow{CanvasPoint::Right, kSx * 30, {0.0f, -kSx * 30}}));

TEST_F(UICanvasScalerTest, ScalingModeNarrowsTallScreensOnceAndNotEveryFrame) {
  constexpr float kHome = 68.0f;
  device_.SetScreen(kTallWidth, kTallHeight, {0.0f, kHome, kTallWidth, kTallHeight - kNotch});
  UICanvasScaler& scaler = Build(CanvasPoint::Top, true, true);
  // The design ratio over the screen ratio is about 1.779 / 2.165 = 0.821, which narrows 750 to
  // about 616. The height stays at 1334.
  const float width = (1334.0f / 750.0f) / (2436.0f / 1125.0f) * 750.0f;  // about 616
  // The 68 px at the bottom become about 37.2 units and are taken off the panel's height.
  const float bottom = 1334.0f / 2436.0f * kHome;
  // Kept as a lambda so the same checks run after the first layout and again 60 frames later;
  // scaling applied repeatedly would show as a changed width, position or height.
  auto expectScaled = [&] {
    EXPECT_TRUE(scaler.isScaled);
    ExpectNear(canvas_->referenceResolution(), {width, 1334.0f});
    // The top margin once for the chosen edge and once more for the scaling.
    ExpectNear(panel_->anchoredPosition(), {0.0f, -2.0f * kNotchUnits});
    ExpectNear(panel_->sizeDelta(), {0.0f, -bottom});
  };
  expectScaled();
  world_.Step(60);
  expectScaled();

  // A screen of the design's shape: the canvas goes back to the design width.
  device_.SetScreen(750, 1334, SafeArea::Whole(750, 1334));
  world_.Step();
  // The ratios now match and there are no margins, so the narrowed width, the doubled offset and
  // the reduced height must all be undone.
  EXPECT_EQ(canvas_->referenceResolution(), Vector2(750.0f, 1334.0f));
  EXPECT_EQ(panel_->anchoredPosition(), Vector2::zero());
  EXPECT_EQ(panel_->sizeDelta(), Vector2::zero());
}

TEST_F(UICanvasScalerTest, SafeAreaChangesReplaceTheMarginInsteadOfAddingToIt) {
  device_.SetScreen(kTallWidth, kTallHeight, kTallWhole);
  Build(CanvasPoint::Top, true);
  EXPECT_EQ(panel_->anchoredPosition(), Vector2::zero());

  // The sequence repeats a notch, enlarges it, removes it and brings it back. At 132 px the panel
  // should sit about 72.3 units down; adding to the earlier 48.2 would give about 120.5.
  const std::vector<float> notches = {kNotch, kNotch, 132.0f, 0.0f, kNotch};
  for (float notch : notches) {
    device_.SetScreen(kTallWidth, kTallHeight, {0.0f, 0.0f, kTallWidth, kTallHeight - notch});
    world_.Step(2);
    ExpectNear(panel_->anchoredPosition(), {0.0f, -1334.0f / 2436.0f * notch});
  }
}

TEST_F(UICanvasScalerTest, DesktopMarginsStayAppliedAsTheWindowResizes) {
  TempFolder folder;
  DesktopDevice desktop(folder.Path(), "0.1.0");
  // Takes over from the fixture's device before Build, so the first layout already reads the
  // desktop margins.
  Platform::SetDevice(&desktop);
  desktop.SetScreenSize(kTallWidth, kTallHeight);
  desktop.SetSafeAreaMargins(kNotch, 0.0f, 0.0f, 0.0f);
  Build(CanvasPoint::Top, true);
  ExpectNear(panel_->anchoredPosition(), {0.0f, -kNotchUnits});

  desktop.SetScreenSize(375, 667);
  world_.Step();
  // The margin stays 88 px while the window shrinks, and at 667 px high one pixel is two reference
  // units, so the offset grows to 176.
  ExpectNear(panel_->anchoredPosition(), {0.0f, -1334.0f / 667.0f * kNotch});
  // desktop is a local and is destroyed before world_, so the fixture's device has to be
  // registered again before this body ends.
  Platform::SetDevice(&device_);
}

TEST_F(UICanvasScalerTest, CopiesKeepTheSettingsAndFindTheirOwnPanel) {
  device_.SetScreen(kTallWidth, kTallHeight, kTallNotched);
  Build(CanvasPoint::Top, true);
  // Copied after the first layout, when the panel already sits 48.2 units down. Taking that
  // position as the starting point would put the copy's panel at about -96.4.
  GameObject& copy = GameObject::Instantiate(canvas_->gameObject());
  world_.Step();
  UICanvasScaler* copied = copy.GetComponent<UICanvasScaler>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->pointType, CanvasPoint::Top);
  // The pointers must lead to the copy's own panel and canvas, or the copy would go on laying out
  // the original screen.
  EXPECT_EQ(copied->childRectTransform, copy.Find("Parent")->GetComponent<RectTransform>());
  EXPECT_EQ(copied->canvasScaler, copy.GetComponent<Canvas>());
  // The copied panel arrives already moved; the copy lays it out from where the original
  // was first laid out, not one notch further.
  ExpectNear(copied->childRectTransform->anchoredPosition(), {0.0f, -kNotchUnits});
  ExpectNear(panel_->anchoredPosition(), {0.0f, -kNotchUnits});
}

class UICanvasScalerMainScreenTest : public GameSceneTest {
 protected:
  TestDevice device_;
};

TEST_F(UICanvasScalerMainScreenTest, TopNotchMovesTheTopBarDownAndLeavesTheRest) {
  device_.SetScreen(kTallWidth, kTallHeight, kTallNotched);
  // The scene is registered and loaded by hand after this, so that the notched screen is already
  // in place for the first layout.
  Platform::SetDevice(&device_);
  GameScene::Register(test().world().sceneManager());
  ASSERT_TRUE(test().world().sceneManager().LoadScene(GameScene::sceneName));
  test().Step(2);
  ASSERT_NE(UIMain::instance, nullptr);
  GameObject& screen = UIMain::instance->gameObject();
  GameObject* top = screen.Find("Parent/Top");
  ASSERT_NE(top, nullptr);
  // Without a notch the bar's upper edge would be at 1332; the 48.2 units bring it to about
  // 1283.8.
  EXPECT_NEAR(RectInCanvas(*top->GetComponent<RectTransform>()).max.y,
              667.0f + 610.0f + 55.0f - kNotchUnits, kTolerance);
  // The button hangs directly under the screen and not under "Parent", so moving the panel must
  // leave it where it was.
  ASSERT_NE(screen.Find("ButtonShop"), nullptr);
  EXPECT_EQ(screen.Find("ButtonShop")->GetComponent<RectTransform>()->anchoredPosition(),
            Vector2(-108.0f, -600.0f));
}

}  // namespace
}  // namespace vanguard
