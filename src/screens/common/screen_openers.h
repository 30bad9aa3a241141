#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vanguard {

// The screens the main screen opens, by name. Each screen registers its opener when it is
// made and takes it back when it goes, so the hub needs no include of every screen; a
// name nobody registered is logged rather than ignored, so a missing screen shows up.
class ScreenOpeners final {
 public:
  using Opener = std::function<void()>;

  ScreenOpeners() = delete;

  // Replaces any opener already under that name.
  static void Register(std::string name, Opener open);
  static void Unregister(std::string_view name);
  static bool IsRegistered(std::string_view name);
  // Runs the opener; false (logged) when no screen of that name is there.
  static bool Open(std::string_view name);
};

}  // namespace vanguard
