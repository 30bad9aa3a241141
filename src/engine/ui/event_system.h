#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/class_event.h"
#include "engine/component.h"
#include "engine/ui/pointer_handler.h"
#include "engine/vector2.h"

namespace vanguard {

class Button;
class Canvas;
class Graphic;
class InputField;

// Routes the pointer and the keys to the interface of the current world. Positions are in
// canvas units (the design resolution: origin lower-left, y up); the front end converts
// window pixels with the canvas scale factor. There is one pointer.
//
// A position takes the topmost raycast target under it: root canvases by sortingOrder,
// then later siblings before earlier ones and children before parents. Inactive objects,
// disabled graphics, non-targets, elements under a canvas group that does not block
// raycasts and points outside a scroll view's viewport are passed over. The target then
// hands the event to the first pointer handler at or above it (see PointerHandler); a
// control that is not interactable (its own switch or a canvas group's) swallows the
// press without acting on it.
class EventSystem final : public Component {
 public:
  static constexpr std::string_view objectName = "EventSystem";
  // Canvas units the pointer moves after a press before it counts as a drag.
  static constexpr float dragThreshold = 10.0f;

  // The back key (Escape on the desktop) went down. Class-wide, so that the back-button
  // stack can listen from wherever it lives.
  static inline ClassEvent<EventSystem> BackKeyPressed;
  // The back key for a layer over every screen that owns it while it is up, as a phone's
  // full-screen advert does: while anyone listens here, a press comes here alone and
  // BackKeyPressed (the screens beneath) hears nothing of it.
  static inline ClassEvent<EventSystem> OverlayBackKeyPressed;

  EventSystem() = default;
  ~EventSystem() override;

  // The current world's event system, made on first use as a persistent object named
  // objectName. Needs a current World.
  static EventSystem& Current();
  // The current world's event system if it has one, without making it.
  static EventSystem* Find();

  // Pointer input.
  void PointerDown(Vector2 position);
  void PointerMove(Vector2 position);
  void PointerUp(Vector2 position);
  // Wheel steps at a position (y positive: away from the user).
  void Scroll(Vector2 position, Vector2 steps);
  // Keys.
  void PressBackKey();
  void TypeText(std::string_view utf8);
  void Backspace();
  void Submit();

  // The topmost graphic that takes the pointer at `position`, or null.
  Graphic* Raycast(Vector2 position) const;

  bool isPointerDown() const { return pointerDown_; }
  PointerHandler* pressTarget() const { return press_; }
  PointerHandler* dragTarget() const { return dragging_ ? drag_ : nullptr; }
  InputField* focused() const { return focused_; }
  // The input field taking the keys (null to drop the focus; the old one ends editing).
  void SetFocus(InputField* field);

  // For tests and tools: a press and release, a press, or a release at the centre of the
  // button's rectangle, through the same raycast as the player's. Each returns whether
  // the button was the one under the pointer; a hidden, covered or blocked button gets
  // nothing, and a non-interactable one swallows it (true, but no event fires).
  bool Click(Button& button);
  bool PointerDown(Button& button);
  bool PointerUp(Button& button);

  // A handler going away: any press, drag or focus on it is dropped.
  static void Forget(const PointerHandler& handler);

 protected:
  void OnDestroy() override;

 private:
  // The first handler at or above the graphic's object that `accepts`, or null.
  template <typename Accepts>
  static PointerHandler* HandlerAbove(const Graphic* graphic, Accepts accepts);
  PointerHandler* PressHandlerAt(Vector2 position) const;
  // The graphic hit at the button's centre when the press there goes to the button, else
  // null; a press that follows at once can use it instead of casting again.
  const Graphic* Reaches(Button& button, Vector2& centre) const;
  // A press at `position`, where `hit` is what a raycast there finds now.
  void PressAt(Vector2 position, const Graphic* hit);

  mutable std::vector<Canvas*> canvases_;  // reused by every raycast
  bool pointerDown_ = false;
  bool dragging_ = false;
  bool eligibleForClick_ = false;
  Vector2 pressPosition_;
  Vector2 lastPosition_;
  PointerHandler* press_ = nullptr;
  PointerHandler* drag_ = nullptr;  // the drag candidate, dragging once past the threshold
  InputField* focused_ = nullptr;
  PointerHandler* focusedHandler_ = nullptr;  // the same field, as Forget sees it

  static inline EventSystem* current_ = nullptr;
};

}  // namespace vanguard
