/*
 * Runs a component's life on its object: Refresh compares whether it should be live with whether
 * it is, and calls Awake, OnEnable or OnDisable to bring the two in line. Going live joins it to
 * its world's running components, and routines go to the world's scheduler under this component as
 * owner. Before it is attached to an object, enabling and pausing only set flags.
 */
#include "engine/component.h"

#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/routine_scheduler.h"
#include "engine/world.h"

namespace vanguard {

Component::~Component() = default;

Transform& Component::transform() const {
  return gameObject_->transform();
}

void Component::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  if (gameObject_) Refresh();
}

bool Component::isActiveAndEnabled() const {
  return gameObject_ && enabled_ && gameObject_->activeInHierarchy() && !destroyRequested_ &&
         !removing_ && !gameObject_->IsDestroyed();
}

RoutineHandle Component::StartRoutine(Routine routine) {
  if (!isActiveAndEnabled()) {
    Debug::LogError("Routine couldn't be started because " +
                    (gameObject_ ? gameObject_->name() : std::string("a detached component")) +
                    " is inactive, disabled or destroyed");
    return {};
  }
  return gameObject_->world().routines().Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
  if (gameObject_) gameObject_->world().routines().Stop(*this, handle);
}

void Component::StopAllRoutines() {
  if (gameObject_) gameObject_->world().routines().StopAll(*this);
}

bool Component::IsRoutineRunning(RoutineHandle handle) const {
  return gameObject_ && gameObject_->world().routines().IsRunning(*this, handle);
}

void Component::FixedUpdate() {
  // Reaching the base version means there is nothing to run in this phase, so the component drops
  // out after one call. An override that calls the base drops out too; the same holds for Update
  // and LateUpdate.
  LeavePhase(World::kFixedPhase);
}
void Component::Update() {
  LeavePhase(World::kUpdatePhase);
}
void Component::LateUpdate() {
  LeavePhase(World::kLatePhase);
}

void Component::PauseUpdate() {
  if (updatePaused_) return;
  updatePaused_ = true;
  if (gameObject_) gameObject_->world().MarkRunningChanged();
}

void Component::ResumeUpdate() {
  if (!updatePaused_) return;
  updatePaused_ = false;
  if (gameObject_) gameObject_->world().Join(*this);
}

void Component::LeavePhase(int phase) {
  // Clears this phase's bit alone: with bits 111, leaving phase 1 gives 101.
  phases_ &= static_cast<uint8_t>(~(1u << phase));
  if (gameObject_) gameObject_->world().MarkRunningChanged();
}

bool Component::WantsLive() const {
  return enabled_ && !removing_ && gameObject_->activeInHierarchy();
}

bool Component::Updatable() const {
  return started_ && live_ && !destroyRequested_ && !gameObject_->IsDestroyed();
}

void Component::Refresh() {
  if (!awoken_ && !removing_ && gameObject_->activeInHierarchy()) {
    // Set before the call, because a SetEnabled inside Awake comes back into Refresh and would run
    // Awake again. Awake needs an active object but not an enabled component.
    awoken_ = true;
    Awake();
  }
  // Awake may itself have disabled or deactivated; read the state again.
  if (WantsLive() && !live_ && awoken_) {
    // Set before OnEnable, so that a component disabling itself there re-enters Refresh as live
    // and gets its OnDisable.
    live_ = true;
    gameObject_->world().Join(*this);
    if (!started_) gameObject_->world().QueueStart(*this);
    OnEnable();
  } else if (!WantsLive() && live_) {
    live_ = false;
    gameObject_->world().MarkRunningChanged();
    // Routines end before OnDisable runs, and StartRoutine refuses new ones there while the
    // component stays inactive or disabled.
    StopAllRoutines();
    OnDisable();
  }
}

}  // namespace vanguard
