#pragma once

#include <cstdint>
#include <string>

#include "engine/date_time.h"

namespace vanguard {

// The device's notification service: reminders shown at a moment while the game is not
// in front. A notification belongs to a channel, which the platform wants registered
// before the first notification in it.
class LocalNotifications {
 public:
  struct Channel {
    std::string id;
    std::string name;
    std::string description;
    int32_t importance = 0;  // the platform's scale; 4 is high
  };
  struct Notification {
    std::string title;
    std::string message;
    std::string channelId;
    DateTime fireTime;  // UTC
  };

  virtual ~LocalNotifications() = default;

  virtual bool HasChannel(const std::string& id) const = 0;
  virtual void RegisterChannel(const Channel& channel) = 0;
  // Answers the platform's own identifier of the notification.
  virtual int32_t Schedule(const Notification& notification) = 0;
  // Every notification of the game, scheduled or already shown.
  virtual void CancelAll() = 0;

  // The registered service, or the desktop one when none is registered.
  static LocalNotifications& Current();
  // Null puts the desktop one back.
  static void Register(LocalNotifications* service);
};

}  // namespace vanguard
