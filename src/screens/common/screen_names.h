#pragma once

#include <string_view>

namespace vanguard {

// The names by which screens open one another through ScreenOpeners (the main screen's
// buttons, mostly), and the name of the scene the title screen starts. A screen knows
// another by its name only, never by its type, so the screen folders stay apart.
class ScreenNames final {
 public:
  ScreenNames() = delete;

  static constexpr std::string_view buffScreen = "buff";
  static constexpr std::string_view chatScreen = "chat";
  static constexpr std::string_view attendanceScreen = "attendance";
  static constexpr std::string_view characterInfoScreen = "characterInfo";
  static constexpr std::string_view settingScreen = "setting";
  static constexpr std::string_view shopScreen = "shop";
  static constexpr std::string_view treasureScreen = "treasure";
  static constexpr std::string_view lowScreen = "low";
  static constexpr std::string_view postScreen = "post";
  static constexpr std::string_view rankingScreen = "ranking";
  static constexpr std::string_view resetScreen = "reset";
  // The shop's summon tab, which opens with the shop rather than by a name of its own.
  static constexpr std::string_view summonScreen = "summons";

  // The battle with the main screen over it.
  static constexpr std::string_view gameScene = "Game";
};

}  // namespace vanguard
