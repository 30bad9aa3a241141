#pragma once

#include <cstdint>

namespace vanguard {

// The player's state of one hero definition, owned or not. The record owns every entry and
// never moves it, so screens and heroes keep references to the one they show.
struct CharacterInfo {
  int32_t id = 0;
  int32_t level = 1;   // 1 to UserData::characterMaxiumLevel
  int32_t awaken = 0;  // steps taken, 0 to UserData::characterMaxiumAwaken
  int32_t count = 0;   // copies received in total; owned from 1 on

  bool IsOwned() const { return count >= 1; }
};

}  // namespace vanguard
