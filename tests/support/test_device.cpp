#include "support/test_device.h"

#include <utility>

namespace vanguard {

TestDevice::TestDevice(std::string uniqueIdentifier, std::string languageName, std::string version)
    : uniqueIdentifier(std::move(uniqueIdentifier)),
      languageName(std::move(languageName)),
      version(std::move(version)) {}

void TestDevice::Quit() {
  ++quitCount;
}

}  // namespace vanguard
