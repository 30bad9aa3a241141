/*
 * Hands out the registered service through a raw pointer it does not own, or a desktop one built
 * on the first call to Current().
 */
#include "engine/local_notifications.h"

#include "engine/desktop_local_notifications.h"

namespace vanguard {
namespace {

LocalNotifications* registeredNotifications = nullptr;

}  // namespace

LocalNotifications& LocalNotifications::Current() {
  static DesktopLocalNotifications desktop;
  return registeredNotifications != nullptr ? *registeredNotifications : desktop;
}

void LocalNotifications::Register(LocalNotifications* service) {
  registeredNotifications = service;
}

}  // namespace vanguard
