/*
 * Exercises the screen side of a DesktopDevice: size, orientation, safe area and a version number
 * that moves when an accepted change alters them. Margins are kept apart from the size, so the
 * area follows from whichever size was accepted last. The fixture gives each test a fresh device
 * over its own temporary folder.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/debug_log.h"
#include "engine/desktop_device.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

class DesktopDeviceScreenTest : public ::testing::Test {
 protected:
  TempFolder folder_;
  DesktopDevice device_{folder_.Path(), "0.1.0"};
};

TEST_F(DesktopDeviceScreenTest, StartsAsTheDesignScreenUprightWithoutNotch) {
  EXPECT_EQ(device_.ScreenWidth(), 750);
  EXPECT_EQ(device_.ScreenHeight(), 1334);
  EXPECT_EQ(device_.ScreenSafeArea(), SafeArea::Whole(750, 1334));
  EXPECT_EQ(device_.Orientation(), ScreenOrientation::Portrait);
}

TEST_F(DesktopDeviceScreenTest, MarginsStayAppliedAcrossResizes) {
  // Arguments run top, bottom, left, right, and y counts up from the bottom: on 750 x 1334, xMax
  // is 750 - 20 = 730 and yMax is 1334 - 88 = 1246.
  device_.SetSafeAreaMargins(88.0f, 34.0f, 10.0f, 20.0f);
  EXPECT_EQ(device_.ScreenSafeArea(), (SafeArea{10.0f, 34.0f, 730.0f, 1246.0f}));
  device_.SetScreenSize(1125, 2436);
  EXPECT_EQ(device_.ScreenSafeArea(), (SafeArea{10.0f, 34.0f, 1105.0f, 2348.0f}));
  EXPECT_EQ(device_.Orientation(), ScreenOrientation::Portrait);
  device_.SetScreenSize(1600, 900);
  EXPECT_EQ(device_.Orientation(), ScreenOrientation::LandscapeLeft);
  EXPECT_EQ(device_.ScreenSafeArea(), (SafeArea{10.0f, 34.0f, 1580.0f, 812.0f}));
}

TEST_F(DesktopDeviceScreenTest, MarginsLargerThanTheWindowLeaveAnEmptyAreaNotAnInvertedOne) {
  // The right edge would fall at 750 - 400 = 350, left of xMin at 600, so xMax is held at 600;
  // likewise 1334 - 1000 = 334 is below yMin, so yMax is held at 500.
  device_.SetSafeAreaMargins(1000.0f, 500.0f, 600.0f, 400.0f);
  const SafeArea area = device_.ScreenSafeArea();
  EXPECT_EQ(area.xMin, 600.0f);
  EXPECT_EQ(area.xMax, 600.0f);
  EXPECT_EQ(area.yMin, 500.0f);
  EXPECT_EQ(area.yMax, 500.0f);
}

TEST_F(DesktopDeviceScreenTest, OnlyRealChangesAnnounceThemselves) {
  uint64_t version = device_.ScreenFactsVersion();
  // Moves its baseline on each call, so an answer covers just what happened since the previous
  // one.
  auto changed = [&] {
    const bool moved = device_.ScreenFactsVersion() != version;
    version = device_.ScreenFactsVersion();
    return moved;
  };
  device_.SetScreenSize(750, 1334);
  EXPECT_FALSE(changed()) << "same size";
  device_.SetScreenSize(800, 1400);
  EXPECT_TRUE(changed());
  device_.SetScreenSize(0, 0);
  EXPECT_FALSE(changed()) << "a minimised window keeps the last size";
  EXPECT_EQ(device_.ScreenWidth(), 800);
  device_.SetSafeAreaMargins(88.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_TRUE(changed());
  device_.SetSafeAreaMargins(88.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_FALSE(changed()) << "same margins";
}

TEST_F(DesktopDeviceScreenTest, BadMarginsAreRefusedWithAnError) {
  device_.SetSafeAreaMargins(40.0f, 0.0f, 0.0f, 0.0f);
  LogCapture log;
  // Read after the 40 margin was accepted; both refused calls must leave it and the area as they
  // are.
  const uint64_t version = device_.ScreenFactsVersion();
  device_.SetSafeAreaMargins(10.0f, -1.0f, 0.0f, 0.0f);
  device_.SetSafeAreaMargins(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 0.0f);
  ASSERT_EQ(log.Lines().size(), 2u);
  EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
  EXPECT_TRUE(log.Contains("safe area margins"));
  EXPECT_EQ(device_.ScreenFactsVersion(), version);
  EXPECT_EQ(device_.ScreenSafeArea().yMax, 1334.0f - 40.0f);
}

}  // namespace
}  // namespace vanguard
