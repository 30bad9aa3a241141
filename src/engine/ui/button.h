#pragma once

#include <memory>

#include "engine/event.h"
#include "engine/ui/selectable.h"

namespace vanguard {

// A pressable control. onPointerDown fires when an interactable button is pressed;
// onPointerUp fires at the end of every press that was accepted, even if the button has
// become non-interactable or hidden meanwhile (so a hold always ends); onClick fires on a release
// over the same button while it is interactable, and not when a drag took the pointer
// away (a scroll view under a list row).
class Button final : public Selectable {
 public:
  Button() = default;
  // Events are not copied with the settings: a copy starts with no listeners.
  Button(const Button& other) : Selectable(other) {}

  Event<> onClick;
  Event<> onPointerDown;
  Event<> onPointerUp;

  void OnPointerClick(const PointerEvent& event) override;

  std::unique_ptr<Component> Clone() const override { return std::make_unique<Button>(*this); }

 protected:
  void Pressed(const PointerEvent& event) override;
  void Released(const PointerEvent& event) override;
};

}  // namespace vanguard
