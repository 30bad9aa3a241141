#pragma once

#include <cstdint>
#include <string_view>

namespace vanguard {

// The coloured banners the battle announces with (the boss appears, the boss knocks the
// party back). The battle sits below the screens, so it speaks through this interface;
// the game scene connects it to the scene's toasts. With nothing connected the text goes
// to the debug log, so an announcement is never dropped unseen.
class BattleToasts {
 public:
  enum class ColorType : int32_t { Red = 0, Yellow = 1 };

  virtual ~BattleToasts() = default;
  virtual void ShowColor(ColorType type, std::string_view message) = 0;

  static void Register(BattleToasts* presenter);
  static BattleToasts* Registered();
  static void Show(ColorType type, std::string_view message);
};

}  // namespace vanguard
