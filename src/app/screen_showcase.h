#pragma once

#include <string_view>
#include <vector>

namespace vanguard {

// Brings one screen of the running game scene up as a player would find it, with sample
// content where the screen shows an event (a boss reward, offline earnings), so that it can
// be looked at and rendered: `vanguard --screenshot FILE --screen NAME` and the screen test.
class ScreenShowcase final {
 public:
  ScreenShowcase() = delete;

  // Every name Open knows, "main" first.
  static const std::vector<std::string_view>& Names();
  // The screens of the title scene rather than of the game scene.
  static bool OnTitle(std::string_view name);
  // False for a name it does not know, or when its scene is not running.
  static bool Open(std::string_view name);
};

}  // namespace vanguard
