#pragma once

#include <cstdint>

#include <memory>

#include "engine/routine.h"

namespace vanguard {

class CloneContext;
class GameObject;
class Transform;
struct Contact;

// A behaviour attached to a scene object. The engine calls the hooks in this order:
// Awake once, when the object is first active in the hierarchy (even if this component
// is disabled); OnEnable each time the component becomes enabled on an active object;
// Start once, before its first FixedUpdate or Update; then FixedUpdate, Update and
// LateUpdate every frame while enabled and active; OnDisable when it or its object stops
// being enabled and active (its routines stop there); OnDestroy once, when it is destroyed.
class Component {
 public:
  virtual ~Component();
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool value);
  // Enabled and on an object that is active in the hierarchy and not being destroyed.
  bool isActiveAndEnabled() const;

  // Runs the routine at once up to its first wait; afterwards it advances once per frame
  // after Update. A component that is not active and enabled refuses it (logged, empty
  // handle). Routines stop when this component is disabled, deactivated or destroyed.
  RoutineHandle StartRoutine(Routine routine);
  // Stops a routine of this component; harmless for a finished or foreign handle.
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();
  bool IsRoutineRunning(RoutineHandle handle) const;

  // Copy hook for templates: returns a copy of this component's settings, not yet attached
  // to any object, or null for a component that cannot be copied. The engine-managed state
  // (owner, life-cycle progress) is never copied; the protected copy constructor sees to it.
  virtual std::unique_ptr<Component> Clone() const { return nullptr; }
  // Second step of copying a template, on the copy: every part of the template has its
  // copy by now, so references into the template are re-aimed with context.Map(...).
  // Runs before the copy is activated, so no Awake sees a reference into the template.
  virtual void RemapReferences(const CloneContext& /*context*/) {}

 protected:
  Component() = default;
  Component(const Component& other) : enabled_(other.enabled_) {}

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The frame's three passes. The base versions do nothing but take the component out of
  // their pass for good, so a pass walks only the components that override it; an
  // override therefore never calls these base versions.
  virtual void FixedUpdate();
  virtual void Update();
  virtual void LateUpdate();
  // For a component whose Update has nothing to do most frames (a pool with no timed
  // return waiting): out of the Update pass from the next pass on, and back in it, in its
  // place, after ResumeUpdate. Disabling would run OnDisable and stop its routines.
  void PauseUpdate();
  void ResumeUpdate();
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // Physics contacts, trigger overlaps and the animation IK pass. Nothing raises these
  // yet; they are declared here so that behaviours can already forward them.
  virtual void OnCollisionEnter(const Contact& /*contact*/) {}
  virtual void OnCollisionStay(const Contact& /*contact*/) {}
  virtual void OnCollisionExit(const Contact& /*contact*/) {}
  virtual void OnTriggerEnter(const Contact& /*contact*/) {}
  virtual void OnTriggerStay(const Contact& /*contact*/) {}
  virtual void OnTriggerExit(const Contact& /*contact*/) {}
  virtual void OnAnimatorIK(int /*layerIndex*/) {}
  // The object or one of its ancestors moved to another parent.
  virtual void OnTransformParentChanged() {}

 private:
  friend class GameObject;
  friend class World;

  // Brings Awake/OnEnable/OnDisable in line with the current enabled and active state.
  void Refresh();
  bool WantsLive() const;
  // True once Start ran and while the component takes part in the frame.
  bool Updatable() const;
  // Still visible to lookups: not on its way out.
  bool Findable() const { return !destroyRequested_ && !removing_; }

  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool live_ = false;  // between OnEnable and the matching OnDisable
  bool started_ = false;
  bool destroyRequested_ = false;
  bool removing_ = false;   // being destroyed: OnDisable/OnDestroy run or ran
  bool destroyed_ = false;  // OnDestroy has run; only removal is left
  // One bit per pass (World::Phase) that this component may still override.
  uint8_t phases_ = 0b111;
  // One bit per pass whose running list holds this component.
  uint8_t running_ = 0;
  bool updatePaused_ = false;
  uint64_t order_ = 0;  // when it was added to the world: the order passes call in

  void LeavePhase(int phase);
};

}  // namespace vanguard
