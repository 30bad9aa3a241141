#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/subscription.h"

namespace vanguard {

// The screens the main screen opens, by name. Each screen registers its opener when it is
// made and keeps the registration for as long as it lives, so the hub needs no include of
// every screen; a name nobody registered is logged rather than ignored, so a missing screen
// shows up.
class ScreenOpeners final {
 public:
  using Opener = std::function<void()>;

  ScreenOpeners() = delete;

  // Puts the opener under that name, in place of any opener already there, until the
  // answered registration is reset or destroyed. The screen holds it as a member: it goes
  // with the screen whether or not the screen was ever shown, and one that was replaced
  // meanwhile takes nothing away when it goes.
  [[nodiscard]] static Subscription Register(std::string name, Opener open);
  static bool IsRegistered(std::string_view name);
  // Runs the opener; false (logged) when no screen of that name is there.
  static bool Open(std::string_view name);
};

}  // namespace vanguard
