#pragma once

#include <cstdint>
#include <functional>

#include "definitions/game_reward.h"
#include "engine/component.h"
#include "engine/subscription.h"
#include "engine/vector2.h"

namespace vanguard {

class Button;
class GameObject;
class Image;
class Text;

// One day of the attendance list: its reward, whether it was claimed, and the button that
// claims it on the one day it is claimable.
class UIAttendanceCell final : public Component {
 public:
  static constexpr Vector2 cellSize{136.0f, 176.0f};

  // Builds a cell with its centre `position` away from the centre of `parent`.
  static UIAttendanceCell& Create(GameObject& parent, Vector2 position);

  // `refresh` redraws the whole popup after a claim.
  void SetData(int32_t day, const GameReward& data, bool cleared, bool canReceive,
               std::function<void()> onRefresh);
  void OnClickGetButton();

  Image* imageIcon = nullptr;
  Text* textDay = nullptr;
  Text* textCount = nullptr;
  Button* button = nullptr;
  GameObject* objectCleared = nullptr;
  GameObject* objectFocus = nullptr;
  GameReward reward;
  std::function<void()> refresh;

 private:
  Subscription getClicked_;
};

}  // namespace vanguard
