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

  // The window's drawable size and the unsafe margins the player asked for. They belong to
  // the main thread, like the window that reports them.
  int32_t ScreenWidth() const override { return screenWidth_; }
  int32_t ScreenHeight() const override { return screenHeight_; }
  // The window less the margins; margins wider than the window leave an empty area at
  // their meeting point rather than an inverted one.
  SafeArea ScreenSafeArea() const override;
  // A window wider than tall is treated as a phone turned on its left side.
  ScreenOrientation Orientation() const override;
  uint64_t ScreenFactsVersion() const override { return screenFactsVersion_; }

  // Called on every resize. A size without area (a minimised window) is ignored: the
  // screens keep the layout of the last real size.
  void SetScreenSize(int32_t width, int32_t height);
  // Pixels kept clear at each edge, as a notch would; they stay applied across resizes.
  // Negative margins are refused with an error and change nothing.
  void SetSafeAreaMargins(float top, float bottom, float left, float right);

  std::filesystem::path IdentifierFile() const { return dataFolder_ / identifierFileName; }

 private:
  std::string ReadOrMakeIdentifier() const;
  void Keep(const std::string& identifier) const;

  const std::filesystem::path dataFolder_;
  const std::string applicationVersion_;
  std::mutex identifierMutex_;
  std::string identifier_;
  std::atomic<bool> quitRequested_{false};
  int32_t screenWidth_ = defaultScreenWidth;
  int32_t screenHeight_ = defaultScreenHeight;
  float marginTop_ = 0.0f;
  float marginBottom_ = 0.0f;
  float marginLeft_ = 0.0f;
  float marginRight_ = 0.0f;
  uint64_t screenFactsVersion_ = 0;
};

}  // namespace vanguard
