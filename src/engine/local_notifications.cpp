#include "engine/local_notifications.h"

#include "engine/desktop_local_notifications.h"

namespace vanguard {
namespace {

LocalNotifications* registered = nullptr;

}  // namespace

LocalNotifications& LocalNotifications::Current() {
  static DesktopLocalNotifications desktop;
  return registered != nullptr ? *registered : desktop;
}

void LocalNotifications::Register(LocalNotifications* service) {
  registered = service;
}

}  // namespace vanguard
