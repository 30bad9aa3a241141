/*
 * Appends what it is given to vectors a test reads directly, while its constructor and destructor
 * fill and empty the service slot of LocalNotifications.
 */
#include "support/recording_local_notifications.h"

#include <algorithm>

namespace vanguard {

RecordingLocalNotifications::RecordingLocalNotifications() {
  LocalNotifications::Register(this);
}

RecordingLocalNotifications::~RecordingLocalNotifications() {
  LocalNotifications::Register(nullptr);
}

bool RecordingLocalNotifications::HasChannel(const std::string& id) const {
  return std::ranges::any_of(channels, [&](const Channel& c) { return c.id == id; });
}

void RecordingLocalNotifications::RegisterChannel(const Channel& channel) {
  channels.push_back(channel);
}

int32_t RecordingLocalNotifications::Schedule(const Notification& notification) {
  scheduled.push_back(notification);
  channelsAtSchedule.push_back(channels.size());
  // The id is the position counted from 1, so numbering starts again after CancelAll, although
  // channelsAtSchedule keeps its earlier entries.
  return static_cast<int32_t>(scheduled.size());
}

void RecordingLocalNotifications::CancelAll() {
  ++cancelCount;
  scheduled.clear();
}

}  // namespace vanguard
