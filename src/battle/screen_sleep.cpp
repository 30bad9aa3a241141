/*
 * Keeps one screen pointer for the whole program, not owned here; NeverSleep passes the request on
 * to it, or logs when it is null.
 */
#include "battle/screen_sleep.h"

#include "engine/debug_log.h"

namespace vanguard {
namespace {

ScreenSleep* registeredSleep = nullptr;

}  // namespace

void ScreenSleep::Register(ScreenSleep* screen) {
  registeredSleep = screen;
}

ScreenSleep* ScreenSleep::Registered() {
  return registeredSleep;
}

void ScreenSleep::NeverSleep() {
  if (registeredSleep == nullptr) {
    Debug::Log("Screen: no device screen to keep awake");
    return;
  }
  registeredSleep->SetNeverSleep();
}

}  // namespace vanguard
