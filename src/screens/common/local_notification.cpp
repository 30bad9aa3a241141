/*
 * Turns a delay in seconds into a notification scheduled for an absolute UTC time, on a single
 * channel shared by everything sent from here.
 */
#include "screens/common/local_notification.h"

#include <string>

#include "engine/device_clock.h"
#include "engine/local_notifications.h"
#include "engine/platform.h"

namespace vanguard {

void LocalNotification::SendNotification(int32_t /*id*/, int32_t delay, std::string_view title,
                                         std::string_view message, std::string_view /*subTitle*/) {
  if (delay < 1) return;
  LocalNotifications& service = LocalNotifications::Current();
  const std::string channel(channelId);
  // Checked on each send, so callers need no setup step and a channel the service already has is
  // not registered again.
  if (!service.HasChannel(channel)) {
    service.RegisterChannel(
        {channel, std::string(channelName), std::string(channelDescription), channelImportance});
  }
  service.Schedule({std::string(title), std::string(message), channel,
                    Platform::Clock().UtcNow().AddSeconds(delay)});
}

void LocalNotification::CancelAllNotifications() {
  LocalNotifications::Current().CancelAll();
}

}  // namespace vanguard
