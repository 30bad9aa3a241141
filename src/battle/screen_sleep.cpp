#include "battle/screen_sleep.h"

#include "engine/debug_log.h"

namespace vanguard {
namespace {

ScreenSleep* registered = nullptr;

}  // namespace

void ScreenSleep::Register(ScreenSleep* screen) {
  registered = screen;
}

ScreenSleep* ScreenSleep::Registered() {
  return registered;
}

void ScreenSleep::NeverSleep() {
  if (registered == nullptr) {
    Debug::Log("Screen: no device screen to keep awake");
    return;
  }
  registered->SetNeverSleep();
}

}  // namespace vanguard
