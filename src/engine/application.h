#pragma once

#include "engine/class_event.h"

namespace vanguard {

// The application's own life beyond the frame loop. The front end raises PauseChanged
// with true when the game leaves the foreground and false when it comes back; the core
// stops being stepped in between, so no routine runs while paused.
class Application final {
 public:
  Application() = delete;

  static inline ClassEvent<Application, bool> PauseChanged;

  static void RaisePause(bool pause);
};

}  // namespace vanguard
