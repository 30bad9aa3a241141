#pragma once

#include <vector>

#include "engine/color.h"
#include "engine/component.h"
#include "engine/ui/pointer_handler.h"

namespace vanguard {

class CloneContext;
class Graphic;

// The shared part of the controls the player presses: the interactable switch and the
// tint of a target graphic by state (normal, pressed, disabled).
class Selectable : public Component, public PointerHandler {
 public:
  struct ColorBlock {
    Color normalColor = Color::white();
    Color pressedColor{0.784f, 0.784f, 0.784f, 1.0f};
    Color disabledColor{0.784f, 0.784f, 0.784f, 0.5f};
  };

  bool interactable() const { return interactable_; }
  void SetInteractable(bool value);
  // Its own switch, every canvas group above, and active and enabled.
  bool IsInteractable() const;

  Graphic* targetGraphic() const { return targetGraphic_; }
  void SetTargetGraphic(Graphic* graphic);
  const ColorBlock& colors() const { return colors_; }
  void SetColors(const ColorBlock& value);

  // Between an accepted press and its release.
  bool isPressed() const { return pressed_; }
  // The tint its state asks of the target graphic now.
  Color CurrentTint() const;

  void OnPointerDown(const PointerEvent& event) override;
  void OnPointerUp(const PointerEvent& event) override;

  void RemapReferences(const CloneContext& context) override;

  // A canvas group changed: every control that has been waiting for that looks at its
  // tint again on the next frame.
  static void CanvasGroupsChanged();

 protected:
  Selectable() = default;
  Selectable(const Selectable& other);
  ~Selectable() override;

  // Canvas groups above a control change without telling it, so on a frame after any group
  // changed it checks whether its tint still holds, and then waits out of the frame for
  // the next change; a move to another parent makes it look again.
  void Update() override;
  void OnTransformParentChanged() override;
  void OnEnable() override { RefreshTint(); }
  void OnDisable() override;
  void RefreshTint();

  // Hooks for the controls: the press was accepted, the press ended.
  virtual void Pressed(const PointerEvent& /*event*/) {}
  virtual void Released(const PointerEvent& /*event*/) {}

 private:
  bool interactable_ = true;
  bool pressed_ = false;
  uint64_t tintStamp_ = ~uint64_t{0};
  Graphic* targetGraphic_ = nullptr;
  ColorBlock colors_;
  bool waiting_ = false;  // in waitingForGroups_

  // The controls out of the frame until a canvas group changes: every button on screen
  // called every frame only to find nothing changed was a cost of every frame.
  static inline std::vector<Selectable*> waitingForGroups_;
};

}  // namespace vanguard
