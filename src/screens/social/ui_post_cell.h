#pragma once

#include <memory>

#include "engine/component.h"
#include "engine/subscription.h"
#include "engine/vector2.h"
#include "online/post_info.h"

namespace vanguard {

class Button;
class GameObject;
class Image;
class Text;

// One mailbox item: its message, reward, expiry and the button that collects it, after a
// rewarded video for the items marked as advert rewards.
class UIPostCell final : public Component {
 public:
  static constexpr Vector2 cellSize{670.0f, 170.0f};
  // The longer side of the reward's currency icon.
  static constexpr float iconSize = 125.0f;

  // Builds a row with its centre `position` away from the centre of `parent`.
  static UIPostCell& Create(GameObject& parent, Vector2 position);

  // Shows `value`; the expiry text is worked out now and not updated while shown.
  void SetCell(const PostInfo& value);
  void OnClickGetButton();

  Text* textMessage = nullptr;
  Text* textTime = nullptr;
  Image* imageIcon = nullptr;
  Text* textCount = nullptr;
  Button* button = nullptr;
  Image* imageADMark = nullptr;
  // A copy: the backend's cache drops the item when it is used, before this row hears.
  PostInfo info;

 private:
  // Consumes `item` at the backend and pays it. The answer may come after the row is gone
  // (scene ended) or shows another item (mailbox reopened): the reward is paid all the
  // same, and the row is only touched while it still shows the item.
  static void Use(const PostInfo& item, UIPostCell* cell, std::weak_ptr<bool> alive);
  // Checks `alive` before it looks at the row, which may be gone.
  static bool Shows(const UIPostCell* cell, const PostInfo& item, const std::weak_ptr<bool>& alive);

  Subscription getClicked_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vanguard
