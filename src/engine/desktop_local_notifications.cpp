/*
 * Holds notifications in memory until DeliverDue finds their time reached, then offers each to the
 * presenter and logs those it does not show. Scheduling does not look at the registered channels.
 */
#include "engine/desktop_local_notifications.h"

#include <algorithm>
#include <iterator>

#include "engine/debug_log.h"

namespace vanguard {

bool DesktopLocalNotifications::HasChannel(const std::string& id) const {
  return std::ranges::any_of(channels_, [&](const Channel& c) { return c.id == id; });
}

void DesktopLocalNotifications::RegisterChannel(const Channel& channel) {
  // The first registration of an id wins; a later one changes nothing.
  if (!HasChannel(channel.id)) channels_.push_back(channel);
}

int32_t DesktopLocalNotifications::Schedule(const Notification& notification) {
  const int32_t id = nextId_++;
  pending_.push_back({id, notification});
  return id;
}

void DesktopLocalNotifications::CancelAll() {
  pending_.clear();
}

void DesktopLocalNotifications::DeliverDue(DateTime utcNow) {
  std::vector<Scheduled> due;
  const auto isDue = [&](const Scheduled& s) { return s.notification.fireTime <= utcNow; };
  std::ranges::copy_if(pending_, std::back_inserter(due), isDue);
  // Due entries leave the list before the presenter is called, so nothing it schedules or cancels
  // disturbs the loop below.
  std::erase_if(pending_, isDue);
  // Stable, so equal times keep the order of scheduling.
  std::ranges::stable_sort(due, {}, [](const Scheduled& s) { return s.notification.fireTime; });
  for (const Scheduled& s : due) {
    if (presenter_ && presenter_(s.notification)) continue;
    Debug::Log("notification [" + s.notification.channelId + "] " + s.notification.title + ": " +
               s.notification.message);
  }
}

}  // namespace vanguard
