#pragma once

#include "engine/component.h"

namespace vanguard {

class GameObject;

// The red dots of the main screen's buttons whose screens hold something to take:
// attendance, the mailbox, and the shop (free gems, or a summon the player can pay for).
// What lights them changes with balances, logins and time alike (a new day, the free-gems
// wait), so they are looked at once a second: a dot is a reminder, not a counter.
class UIBadges final : public Component {
 public:
  static constexpr float refreshSeconds = 1.0f;

  // Puts the dots on the named buttons under `root` (the main screen's canvas).
  static UIBadges& Create(GameObject& root);

  void Refresh();

  GameObject* badgeAttendance = nullptr;
  GameObject* badgePost = nullptr;
  GameObject* badgeShop = nullptr;

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  float sinceRefresh_ = 0.0f;
};

}  // namespace vanguard
