#pragma once

namespace vanguard {

// The device's screen timeout as the battle needs it: an idle game is watched, not
// touched, so the screen must not go dark while it plays. The platform layer implements
// it and registers itself; with none registered (headless, tests) the request is logged.
class ScreenSleep {
 public:
  virtual ~ScreenSleep() = default;

  // Keeps the screen on for as long as the game runs.
  virtual void SetNeverSleep() = 0;

  static void Register(ScreenSleep* screen);
  static ScreenSleep* Registered();
  static void NeverSleep();
};

}  // namespace vanguard
