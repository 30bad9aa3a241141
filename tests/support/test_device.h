#pragma once

#include <string>

#include "engine/device.h"

namespace vanguard {

// A device with fixed facts that counts the quits it was asked for. Its screen starts as
// the default one; SetScreen changes it as a rotation or a resize would.
class TestDevice final : public Device {
 public:
  TestDevice() = default;
  TestDevice(std::string uniqueIdentifier, std::string languageName, std::string version);

  std::string UniqueIdentifier() override { return uniqueIdentifier; }
  std::string SystemLanguageName() const override { return languageName; }
  std::string ApplicationVersion() const override { return version; }
  void Quit() override;
  bool QuitRequested() const override { return quitCount > 0; }
  int32_t ScreenWidth() const override { return screenWidth; }
  int32_t ScreenHeight() const override { return screenHeight; }
  SafeArea ScreenSafeArea() const override { return safeArea; }
  ScreenOrientation Orientation() const override { return orientation; }
  uint64_t ScreenFactsVersion() const override { return screenFactsVersion; }

  // Sets every screen fact at once and announces the change.
  void SetScreen(int32_t width, int32_t height, SafeArea area,
                 ScreenOrientation screenOrientation = ScreenOrientation::Portrait);

  std::string uniqueIdentifier = "0123456789abcdef0123456789abcdef";
  std::string languageName = "English";
  std::string version = "0.1.0";
  int quitCount = 0;
  int32_t screenWidth = defaultScreenWidth;
  int32_t screenHeight = defaultScreenHeight;
  SafeArea safeArea = SafeArea::Whole(defaultScreenWidth, defaultScreenHeight);
  ScreenOrientation orientation = ScreenOrientation::Portrait;
  uint64_t screenFactsVersion = 0;
};

}  // namespace vanguard
