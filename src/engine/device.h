#pragma once

#include <cstdint>
#include <string>

#include "engine/safe_area.h"
#include "engine/screen_orientation.h"

namespace vanguard {

// Facts about the device the game runs on, and the few things the game asks of it.
// The desktop implementation keeps its unique identifier in the data folder; tests use a
// double that records what was asked.
class Device {
 public:
  virtual ~Device() = default;

  // Stable for the installation: made once and kept. It is the player's login credential,
  // so it is never shown to or sent to other players.
  virtual std::string UniqueIdentifier() = 0;
  // "English", "Korean", ...: the name of the system language.
  virtual std::string SystemLanguageName() const = 0;
  virtual std::string ApplicationVersion() const = 0;
  // Ends the application as soon as the current frame is over.
  virtual void Quit() = 0;
  virtual bool QuitRequested() const = 0;

  // The screen, in pixels (sizes always positive). The defaults describe a notch-free phone held
  // upright at the design resolution, so a device that knows no better lays the screens out as
  // designed.
  static constexpr int32_t defaultScreenWidth = 750;
  static constexpr int32_t defaultScreenHeight = 1334;
  virtual int32_t ScreenWidth() const { return defaultScreenWidth; }
  virtual int32_t ScreenHeight() const { return defaultScreenHeight; }
  virtual SafeArea ScreenSafeArea() const {
    return SafeArea::Whole(static_cast<float>(ScreenWidth()), static_cast<float>(ScreenHeight()));
  }
  virtual ScreenOrientation Orientation() const { return ScreenOrientation::Portrait; }
  // Changes whenever the size, safe area or orientation above changes, so that layouts
  // that depend on them can tell when to lay out again without comparing every fact.
  virtual uint64_t ScreenFactsVersion() const { return 0; }
};

}  // namespace vanguard
