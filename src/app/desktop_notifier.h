#pragma once

#include "engine/local_notifications.h"

namespace vanguard {

// Shows a notification through the desktop's notification service with the standard
// `notify-send` command, run directly (no shell), so no title or text can become part of
// a command. Answers false when the command is missing or fails, and the caller logs it.
class DesktopNotifier final {
 public:
  DesktopNotifier() = delete;

  static bool Show(const LocalNotifications::Notification& notification);
};

}  // namespace vanguard
