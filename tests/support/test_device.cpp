/*
 * Changes the plain fields that the device's getters report, so a test can also set them directly.
 */
#include "support/test_device.h"

#include <utility>

namespace vanguard {

TestDevice::TestDevice(std::string uniqueIdentifier, std::string languageName, std::string version)
    : uniqueIdentifier(std::move(uniqueIdentifier)),
      languageName(std::move(languageName)),
      version(std::move(version)) {}

void TestDevice::Quit() {
  // Only counted: the process goes on, and QuitRequested answers true from now on.
  ++quitCount;
}

void TestDevice::SetScreen(int32_t width, int32_t height, SafeArea area,
                           ScreenOrientation screenOrientation) {
  screenWidth = width;
  screenHeight = height;
  safeArea = area;
  orientation = screenOrientation;
  // Raised after the facts are set, and even when they are unchanged.
  ++screenFactsVersion;
}

}  // namespace vanguard
