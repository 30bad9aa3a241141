#pragma once

#include "engine/vector2.h"

namespace vanguard {

// One pointer event, in canvas units.
struct PointerEvent {
  Vector2 position;       // where the pointer is now
  Vector2 pressPosition;  // where it went down
  Vector2 delta;          // movement since the previous event, for drags
  Vector2 scrollDelta;    // wheel steps, for OnScroll (y positive: away from the user)
};

// What an interface component does with the pointer. The event system sends each event
// to the first handler found from the graphic under the pointer up through its parents:
// the press goes to the first handler at all (a disabled button swallows it), the drag
// to the first that WantsDrag, the wheel to the first that WantsScroll. A click is the
// press and the release on the same handler, with no drag taken by another in between.
class PointerHandler {
 public:
  virtual void OnPointerDown(const PointerEvent& /*event*/) {}
  virtual void OnPointerUp(const PointerEvent& /*event*/) {}
  virtual void OnPointerClick(const PointerEvent& /*event*/) {}

  virtual bool WantsDrag() const { return false; }
  virtual void OnBeginDrag(const PointerEvent& /*event*/) {}
  virtual void OnDrag(const PointerEvent& /*event*/) {}
  virtual void OnEndDrag(const PointerEvent& /*event*/) {}

  virtual bool WantsScroll() const { return false; }
  virtual void OnScroll(const PointerEvent& /*event*/) {}

  // The keyboard focus (an input field being edited) moved away.
  virtual void OnDeselect() {}

 protected:
  PointerHandler() = default;
  PointerHandler(const PointerHandler&) = default;
  PointerHandler& operator=(const PointerHandler&) = default;
  // Tells the event system to drop any press, drag or focus it still holds on this one.
  virtual ~PointerHandler();
};

}  // namespace vanguard
