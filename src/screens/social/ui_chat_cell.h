#pragma once

#include <string>

#include "engine/component.h"
#include "engine/vector2.h"

namespace vanguard {

class GameObject;
class LayoutMargins;
class Text;

// One line of the chat popup in one of three bubbles: an announcement, the player's own
// line (pushed right) or another player's (pushed left). Every text is shown as typed,
// never as markup.
class UIChatCell final : public Component {
 public:
  static constexpr float rowHeight = 132.0f;
  // The inner margin on the side away from the speaker.
  static constexpr float bubbleIndent = 160.0f;

  // Builds a hidden row of `width` under `parent` (the scroll view's content).
  static UIChatCell& Create(GameObject& parent, float width);

  void Show(bool isMine, bool isSpecial, const std::string& nickname, const std::string& stage,
            const std::string& message);

  LayoutMargins* layoutGroup = nullptr;
  GameObject* objectOther = nullptr;
  GameObject* objectMine = nullptr;
  GameObject* objectSpecial = nullptr;
  Text* textNickname_Other = nullptr;
  Text* textMessage_Other = nullptr;
  Text* textNickname_Mine = nullptr;
  Text* textMessage_Mine = nullptr;
  Text* textMessage_Special = nullptr;
};

}  // namespace vanguard
