#pragma once

#include "battle/machine_interface.h"
#include "battle/state_interface.h"

namespace vanguard {

// The base of every state. Each hook does nothing until a state overrides it; the
// fighters override Enter, Execute and Exit. A state is one instance per machine, reused
// across entries, so it resets its per-entry fields in Enter.
class State : public StateInterface {
 public:
  ~State() override;

  void Execute() override {}
  void PhysicsExecute() override {}
  void PostExecute() override {}
  void OnCollisionEnter(const Contact& /*contact*/) override {}
  void OnCollisionStay(const Contact& /*contact*/) override {}
  void OnCollisionExit(const Contact& /*contact*/) override {}
  void OnTriggerEnter(const Contact& /*contact*/) override {}
  void OnTriggerStay(const Contact& /*contact*/) override {}
  void OnTriggerExit(const Contact& /*contact*/) override {}
  void OnAnimatorIK(int /*layerIndex*/) override {}
  void Initialize() override {}
  void Enter() override {}
  void Exit() override {}

  // The owning machine as a T (null before the state is added); std::bad_cast when the
  // machine is not a T.
  template <typename T>
  T* GetMachine() const {
    return machine ? &dynamic_cast<T&>(*machine) : nullptr;
  }

  // Whether the machine is in exactly this state's class.
  bool isActive() const;

 protected:
  State() = default;
  // A copy belongs to no machine until one adds it.
  State(const State& /*other*/) : StateInterface() {}
  State& operator=(const State&) = delete;

  // Set by the machine that creates the state; the machine outlives it.
  MachineInterface* machine = nullptr;

 private:
  friend class StateMachine;
};

}  // namespace vanguard
