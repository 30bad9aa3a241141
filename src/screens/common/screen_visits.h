#pragma once

#include <string_view>

#include "engine/class_event.h"

namespace vanguard {

// Where the player has just gone, for those who follow the player around the screens (the
// first-start guide) without knowing the screens: a screen, or a page inside one that has
// no opener of its own (the shop's summon tab), reports its ScreenNames name when the
// player brings it up.
class ScreenVisits final {
 public:
  ScreenVisits() = delete;

  static inline ClassEvent<ScreenVisits, std::string_view> Visited;

  static void Report(std::string_view name) { Visited.Invoke(name); }
};

}  // namespace vanguard
