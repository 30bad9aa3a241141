#pragma once

#include <functional>

#include "engine/component.h"
#include "engine/subscription.h"
#include "engine/vector2.h"
#include "engine/vector3.h"

namespace vanguard {

class Button;
class GameObject;
class GradeMark;
class Image;
struct CharacterData;
struct CharacterInfo;

// One of the party slots above the hero list: the hero fighting in it, with the button
// that takes it out, or the mark of a free slot, which a tap answers with addEvent.
class UICharacterPartySlot final : public Component {
 public:
  using Action = std::function<void(CharacterInfo&, const CharacterData&)>;

  static constexpr Vector2 slotSize{124.0f, 150.0f};
  static constexpr float faceSize = 96.0f;
  // Facing the other way from the list's figures, at the slot's size.
  static constexpr Vector3 modelScale{-2.0f, 2.0f, -10.0f};

  // Builds a slot, hidden, centred `position` away from the centre of `parent`.
  static UICharacterPartySlot& Create(GameObject& parent, Vector2 position);

  // Without `data` the slot is free: `isEmptySlot` picks the free mark (imageEmpty) over
  // the add mark (imageAdd). With it the slot shows that hero (`info` must be given too).
  void SetSlot(CharacterInfo* info, const CharacterData* data, bool isEmptySlot,
               Action outGameEvent);
  void ResetSlot();
  void OnClickUnequipButton();
  // A tap on a free slot ("+"): the screen shows the way to fill it.
  void OnClickAddButton();

  GameObject* parent = nullptr;
  Image* imageAdd = nullptr;
  Image* imageEmpty = nullptr;
  Image* imageUnequip = nullptr;
  Image* imageBackground = nullptr;
  Image* imageFace = nullptr;
  // The hero's grade by shape, over the grade colour of the background.
  GradeMark* gradeMark = nullptr;
  bool isEmptySlot = false;
  // Under `parent`, so it goes with the slot; destroyed by ResetSlot.
  GameObject* model = nullptr;
  CharacterInfo* info = nullptr;
  const CharacterData* data = nullptr;
  Action outGameEvent;
  std::function<void()> addEvent;
  // Covers the slot while it is free.
  Button* buttonAdd = nullptr;

 private:
  Subscription unequipClicked_;
  Subscription addClicked_;
};

}  // namespace vanguard
