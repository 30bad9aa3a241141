/*
 * Relays pointer input to the button's events; of the three handlers, only the click checks
 * IsInteractable.
 */
#include "engine/ui/button.h"

namespace vanguard {

void Button::OnPointerClick(const PointerEvent& /*event*/) {
  if (IsInteractable()) onClick.Invoke();
}

void Button::Pressed(const PointerEvent& /*event*/) {
  onPointerDown.Invoke();
}

void Button::Released(const PointerEvent& /*event*/) {
  onPointerUp.Invoke();
}

}  // namespace vanguard
