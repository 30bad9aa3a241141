#pragma once

#include <memory>

#include "engine/component.h"
#include "engine/date_time.h"
#include "engine/routine.h"
#include "engine/subscription.h"
#include "engine/vector2.h"

namespace vanguard {

class GameObject;
class Image;
class Text;

// The shop's free-amethyst slot: a rewarded video pays adGemAmount gems, at most
// adGemMaximumCount times a game day and no sooner than adGemCooltime seconds after the
// last paid one. Between videos the slot counts the cool-down down on server time.
class UIStoreADGem final : public Component {
 public:
  // Builds the slot, a button of the given size, centred `position` away from the centre
  // of `parent`, and answers its component.
  static UIStoreADGem& Create(GameObject& parent, Vector2 position, Vector2 size);

  UIStoreADGem();
  ~UIStoreADGem() override;

  void Refresh();
  void OnClickSlot();

  Text* textDescription = nullptr;
  Text* textCount = nullptr;
  Text* textTime = nullptr;
  Image* imageADIcon = nullptr;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // When the cool-down after the last paid video ends.
  static DateTime CooldownEnd();
  Routine CountdownRoutine();

  // Cleared when the slot goes, so that a reward arriving later is still paid without
  // touching the widgets.
  std::shared_ptr<UIStoreADGem*> alive_;
  RoutineHandle countdown_;
  Subscription slotClicked_;
};

}  // namespace vanguard
