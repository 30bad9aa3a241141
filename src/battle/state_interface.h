#pragma once

#include "engine/contact.h"

namespace vanguard {

// What a machine calls on its states. Each hook has its moment: Execute every frame,
// PhysicsExecute in the fixed step, PostExecute in the late pass, the contact hooks as
// the engine reports contacts, Initialize once when the machine is built, and Enter and
// Exit around each stay in the state.
class StateInterface {
 public:
  virtual ~StateInterface() = default;

  virtual void Execute() = 0;
  virtual void PhysicsExecute() = 0;
  virtual void PostExecute() = 0;
  virtual void OnCollisionEnter(const Contact& contact) = 0;
  virtual void OnCollisionStay(const Contact& contact) = 0;
  virtual void OnCollisionExit(const Contact& contact) = 0;
  virtual void OnTriggerEnter(const Contact& contact) = 0;
  virtual void OnTriggerStay(const Contact& contact) = 0;
  virtual void OnTriggerExit(const Contact& contact) = 0;
  virtual void OnAnimatorIK(int layerIndex) = 0;
  virtual void Initialize() = 0;
  virtual void Enter() = 0;
  virtual void Exit() = 0;
};

}  // namespace vanguard
