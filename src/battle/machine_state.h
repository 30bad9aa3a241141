#pragma once

#include <string>

#include "battle/state.h"
#include "battle/state_machine.h"

namespace vanguard {

// A state that is itself a machine of sub-states: while it is current in its owner, each
// of its hooks steps or forwards to its own current sub-state, by the same rules as a
// top-level host. A MissingObjectError from a sub-state's Execute, PhysicsExecute,
// PostExecute or IK hook is swallowed here (the sub-state skips that call); any other
// failure propagates.
class MachineState : public State, public StateMachine {
 public:
  MachineState() : StateMachine(true) {}
  ~MachineState() override;

  // "<owner name>.<class name>", set by Initialize.
  std::string name() const override { return name_; }

  void Initialize() override;
  void Execute() override;
  void PhysicsExecute() override;
  void PostExecute() override;
  void OnAnimatorIK(int layerIndex) override;
  void OnCollisionEnter(const Contact& contact) override;
  void OnCollisionStay(const Contact& contact) override;
  void OnCollisionExit(const Contact& contact) override;
  void OnTriggerEnter(const Contact& contact) override;
  void OnTriggerStay(const Contact& contact) override;
  void OnTriggerExit(const Contact& contact) override;

 protected:
  MachineState(const MachineState& other) : State(other), StateMachine(other) {}

 private:
  std::string name_;
};

}  // namespace vanguard
