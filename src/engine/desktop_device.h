#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/device.h"

namespace vanguard {

// The desktop's device facts. The unique identifier is made once, at random, and kept in
// the data folder; as the player's login credential it must survive every later launch,
// so it is written atomically and only readable by its owner.
class DesktopDevice final : public Device {
 public:
  static constexpr std::string_view identifierFileName = "device_id";

  DesktopDevice(std::filesystem::path dataFolder, std::string applicationVersion);

  // 32 hexadecimal digits (128 random bits). The first call reads the kept identifier or
  // makes and keeps a new one; a damaged file is replaced with a warning, and a folder
  // that cannot be written leaves the identifier valid for this run only, with an error.
  // Safe to call from any thread.
  std::string UniqueIdentifier() override;
  std::string SystemLanguageName() const override;
  std::string ApplicationVersion() const override { return applicationVersion_; }
  // The program's loop reads the flag and ends after the current frame.
  void Quit() override { quitRequested_ = true; }
  bool QuitRequested() const override { return quitRequested_; }

  std::filesystem::path IdentifierFile() const { return dataFolder_ / identifierFileName; }

 private:
  std::string ReadOrMakeIdentifier() const;
  void Keep(const std::string& identifier) const;

  const std::filesystem::path dataFolder_;
  const std::string applicationVersion_;
  std::mutex identifierMutex_;
  std::string identifier_;
  std::atomic<bool> quitRequested_{false};
};

}  // namespace vanguard
