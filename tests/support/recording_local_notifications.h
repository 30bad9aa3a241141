#pragma once

#include <string>
#include <vector>

#include "engine/local_notifications.h"

namespace vanguard {

// Keeps the channels registered and every notification scheduled, in order, and counts
// the cancellations; registers itself as the current service for its lifetime.
class RecordingLocalNotifications final : public LocalNotifications {
 public:
  RecordingLocalNotifications();
  ~RecordingLocalNotifications() override;
  RecordingLocalNotifications(const RecordingLocalNotifications&) = delete;
  RecordingLocalNotifications& operator=(const RecordingLocalNotifications&) = delete;

  bool HasChannel(const std::string& id) const override;
  void RegisterChannel(const Channel& channel) override;
  int32_t Schedule(const Notification& notification) override;
  void CancelAll() override;

  std::vector<Channel> channels;
  std::vector<Notification> scheduled;  // cleared by CancelAll
  int cancelCount = 0;
  // The channel count at each Schedule, so a test can see the channel came first.
  std::vector<size_t> channelsAtSchedule;
};

}  // namespace vanguard
