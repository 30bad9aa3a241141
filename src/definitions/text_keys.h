#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vanguard {

// A localization key that the code looks up, with the number of arguments the code
// formats its text with (0: the text is shown as it stands). A text that names an
// argument the code does not pass would show its placeholder to the player.
struct TextKey {
  std::string key;
  int32_t arguments = 0;
};

// The one list of every localization key the code asks for by name. A screen that starts
// using a key adds it here, so that the content check catches a table that lacks it before
// a player sees the bare key. Keys that come from content (hero, treasure and monster
// names, summon offer texts, bonus descriptions) are collected from the content itself.
class TextKeys final {
 public:
  // The bonus description of a passive type is the text of the type's name, formatted
  // with the amount.
  static constexpr int32_t kPassiveArguments = 1;
  // A quest's description is the text of its goal's name, formatted with the goal's
  // stage, the progress and the goal count.
  static constexpr int32_t kQuestArguments = 3;

  static const std::vector<TextKey>& Required();
};

}  // namespace vanguard
