#pragma once

#include <cstdint>
#include <string_view>

namespace vanguard {

// The game's front to the device's notification service (LocalNotifications::Current()).
class LocalNotification final {
 public:
  LocalNotification() = delete;

  static constexpr std::string_view channelId = "DefaultChannelID";
  static constexpr std::string_view channelName = "DefaultName";
  static constexpr std::string_view channelDescription = "DefaultChannel";
  static constexpr int32_t channelImportance = 4;  // high

  // Shows `title` and `message` `delay` seconds from now; a delay below 1 schedules
  // nothing. The platform numbers its notifications itself, so `id` and `subTitle` stay
  // here: every reminder is cancelled together, never one by one.
  static void SendNotification(int32_t id, int32_t delay, std::string_view title,
                               std::string_view message, std::string_view subTitle);
  static void CancelAllNotifications();
};

}  // namespace vanguard
