#pragma once

#include <string>

#include "engine/device.h"

namespace vanguard {

// A device with fixed facts that counts the quits it was asked for.
class TestDevice final : public Device {
 public:
  TestDevice() = default;
  TestDevice(std::string uniqueIdentifier, std::string languageName, std::string version);

  std::string UniqueIdentifier() override { return uniqueIdentifier; }
  std::string SystemLanguageName() const override { return languageName; }
  std::string ApplicationVersion() const override { return version; }
  void Quit() override;
  bool QuitRequested() const override { return quitCount > 0; }

  std::string uniqueIdentifier = "0123456789abcdef0123456789abcdef";
  std::string languageName = "English";
  std::string version = "0.1.0";
  int quitCount = 0;
};

}  // namespace vanguard
