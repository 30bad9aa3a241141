/*
 * Keeps the target graphic's tint in step with a control's state. Setters and pointer events
 * refresh the tint at once, while canvas group changes arrive through a shared list: Update checks
 * the tint, pauses itself and joins waitingForGroups_, until CanvasGroupsChanged resumes the whole
 * list or a new parent resumes this control.
 */
#include "engine/ui/selectable.h"

#include <utility>

#include "engine/clone_context.h"
#include "engine/game_object.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"

namespace vanguard {

// Press and waiting state are not copied, because the copy is neither held down nor in
// waitingForGroups_.
Selectable::Selectable(const Selectable& other)
    : Component(other),
      PointerHandler(other),
      interactable_(other.interactable_),
      targetGraphic_(other.targetGraphic_),
      colors_(other.colors_) {}

void Selectable::SetInteractable(bool value) {
  interactable_ = value;
  RefreshTint();
}

bool Selectable::IsInteractable() const {
  return interactable_ && isActiveAndEnabled() && CanvasGroup::IsInteractable(gameObject());
}

void Selectable::SetTargetGraphic(Graphic* graphic) {
  targetGraphic_ = graphic;
  RefreshTint();
}

void Selectable::SetColors(const ColorBlock& value) {
  colors_ = value;
  RefreshTint();
}

Color Selectable::CurrentTint() const {
  if (!IsInteractable()) return colors_.disabledColor;
  return pressed_ ? colors_.pressedColor : colors_.normalColor;
}

namespace {

uint64_t TintStamp() {
  return CanvasGroup::StateVersion();
}

}  // namespace

Selectable::~Selectable() {
  // The list holds raw pointers, so a waiting control must leave it before it dies.
  if (waiting_) std::erase(waitingForGroups_, this);
}

void Selectable::CanvasGroupsChanged() {
  // The list is emptied before the loop, so a control that waits again joins the new list and not
  // the one being walked.
  for (Selectable* control : std::exchange(waitingForGroups_, {})) {
    control->waiting_ = false;
    control->ResumeUpdate();
  }
}

void Selectable::Update() {
  if (tintStamp_ != TintStamp()) RefreshTint();
  PauseUpdate();
  // A control resumed by a new parent may still be in the list; the flag prevents a second entry.
  if (!waiting_) {
    waiting_ = true;
    waitingForGroups_.push_back(this);
  }
}

void Selectable::OnTransformParentChanged() {
  tintStamp_ = ~uint64_t{0};  // other canvas groups above it now: look again next frame
  ResumeUpdate();
}

void Selectable::RefreshTint() {
  tintStamp_ = TintStamp();
  if (targetGraphic_) targetGraphic_->SetTint(CurrentTint());
}

void Selectable::OnPointerDown(const PointerEvent& event) {
  if (!IsInteractable()) return;
  pressed_ = true;
  RefreshTint();
  Pressed(event);
}

void Selectable::OnPointerUp(const PointerEvent& event) {
  // pressed_ means a press was accepted, so Released always pairs with Pressed, even if the
  // control stopped being interactable in between.
  if (!pressed_) return;
  pressed_ = false;
  RefreshTint();
  Released(event);
}

void Selectable::OnDisable() {
  // Hiding a control mid-press ends the press, so a hold never outlives its button.
  if (pressed_) {
    // Cleared before Released, so a later OnPointerUp does not release again.
    pressed_ = false;
    Released(PointerEvent{});
  }
  RefreshTint();
}

void Selectable::RemapReferences(const CloneContext& context) {
  targetGraphic_ = context.Map(targetGraphic_);
}

}  // namespace vanguard
