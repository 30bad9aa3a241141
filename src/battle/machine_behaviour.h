#pragma once

#include <string>

#include "battle/state_machine.h"
#include "engine/component.h"

namespace vanguard {

// The scene component that hosts a fighter's state machine. A subclass registers its
// states in AddStates and calls Initialize once, while isInitialized is false. The
// per-frame step is Update (subclasses that override it call this one first), the
// fixed-step pass FixedUpdate and the late pass LateUpdate; contacts and the IK pass are
// forwarded to the current state.
class MachineBehaviour : public Component, public StateMachine {
 public:
  ~MachineBehaviour() override;

  // The scene object's name.
  std::string name() const override;

  virtual void Initialize();

 protected:
  MachineBehaviour() : StateMachine(false) {}
  // A copy made from a template starts unbuilt and initializes its own states.
  MachineBehaviour(const MachineBehaviour& other) : Component(other), StateMachine(other) {}

  void Update() override;
  void FixedUpdate() override;
  void LateUpdate() override;
  void OnAnimatorIK(int layerIndex) override;
  void OnCollisionEnter(const Contact& contact) override;
  void OnCollisionStay(const Contact& contact) override;
  void OnCollisionExit(const Contact& contact) override;
  void OnTriggerEnter(const Contact& contact) override;
  void OnTriggerStay(const Contact& contact) override;
  void OnTriggerExit(const Contact& contact) override;

  bool isInitialized = false;
};

}  // namespace vanguard
