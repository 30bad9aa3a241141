#pragma once

#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "battle/machine_interface.h"
#include "battle/state.h"

namespace vanguard {

// The part that a top-level host and a nested machine share: the states, the current,
// pending and initial state, the two flags, and the step and passes over them.
//
// The machine owns its states. A state removed while it is current, pending or initial
// stays alive (and keeps running) until the machine lets go of it, so removal never
// leaves the machine pointing at a destroyed state.
class StateMachine : public MachineInterface {
 public:
  using MachineInterface::AddState;
  using MachineInterface::ChangeState;
  using MachineInterface::ContainsState;
  using MachineInterface::IsCurrentState;
  using MachineInterface::RemoveState;
  using MachineInterface::SetInitialState;

  // Keeps the existing instance when the class is already present.
  void AddState(std::type_index type) override;
  void SetInitialState(std::type_index type) override;
  // Carried out at the next step; the last request before it wins.
  void ChangeState(std::type_index type) override;
  bool IsCurrentState(std::type_index type) const override;
  bool ContainsState(std::type_index type) const override;
  void RemoveState(std::type_index type) override;
  void RemoveAllStates() override;

 protected:
  // A nested machine swallows MissingObjectError from its states' hooks; a host does not.
  explicit StateMachine(bool swallowsMissingObjects)
      : swallowsMissingObjects_(swallowsMissingObjects) {}
  // A copy (a component cloned from a template) starts empty and unbuilt: states belong
  // to the machine that made them.
  StateMachine(const StateMachine& other)
      : MachineInterface(other), swallowsMissingObjects_(other.swallowsMissingObjects_) {}
  ~StateMachine() override;

  // Every machine registers its states here and names the initial one.
  virtual void AddStates() = 0;

  // AddStates, the initial state made current, Initialize on every state (in the order
  // added), and the first entry left pending.
  void BuildStates();
  // A pending change (Exit, then Enter of the new state) or a pending first Enter; then
  // Execute of the current state.
  void StepStates();
  // The fixed-step, late and IK passes skip the state while a change was requested
  // before the first entry ran (both flags set).
  void PhysicsPass();
  void PostPass();
  void AnimatorIKPass(int layerIndex);
  // Contacts always reach the current state.
  void ForwardContact(void (StateInterface::*hook)(const Contact&), const Contact& contact);

  StateInterface* CurrentStateObject() const override { return currentState.get(); }
  StateInterface& StateObject(std::type_index type) const override;

  std::shared_ptr<State> currentState;
  std::shared_ptr<State> nextState;
  std::shared_ptr<State> initialState;
  bool onEnter = false;
  bool onExit = false;
  // In the order added, which is the order Initialize runs in.
  std::vector<std::pair<std::type_index, std::shared_ptr<State>>> states;

 private:
  std::shared_ptr<State> Find(std::type_index type) const;
  bool PassesRun() const { return currentState && !(onEnter && onExit); }
  template <typename Call>
  void Guarded(Call&& call);

  const bool swallowsMissingObjects_;
};

}  // namespace vanguard
