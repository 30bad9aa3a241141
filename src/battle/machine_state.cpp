/*
 * Lets a state run sub-states of its own by passing each hook it receives on to the state machine
 * base. Initialize must come first, since it sets the name and builds the sub-states.
 */
#include "battle/machine_state.h"

#include <typeindex>
#include <typeinfo>

#include "battle/state_type.h"

namespace vanguard {

MachineState::~MachineState() = default;

void MachineState::Initialize() {
  // typeid on a reference to a polymorphic object yields its actual class, so a subclass gets its
  // own name here.
  const State& self = *this;
  // Set before BuildStates, so a nested machine initialized from there can use it as its prefix.
  // Without an owner the name starts with the dot.
  name_ = (machine ? machine->name() : std::string()) + "." +
          StateType::Name(std::type_index(typeid(self)));
  BuildStates();
}

void MachineState::Execute() {
  StepStates();
}

void MachineState::PhysicsExecute() {
  PhysicsPass();
}

void MachineState::PostExecute() {
  PostPass();
}

void MachineState::OnAnimatorIK(int layerIndex) {
  AnimatorIKPass(layerIndex);
}

void MachineState::OnCollisionEnter(const Contact& contact) {
  ForwardContact(&StateInterface::OnCollisionEnter, contact);
}

void MachineState::OnCollisionStay(const Contact& contact) {
  ForwardContact(&StateInterface::OnCollisionStay, contact);
}

void MachineState::OnCollisionExit(const Contact& contact) {
  ForwardContact(&StateInterface::OnCollisionExit, contact);
}

void MachineState::OnTriggerEnter(const Contact& contact) {
  ForwardContact(&StateInterface::OnTriggerEnter, contact);
}

void MachineState::OnTriggerStay(const Contact& contact) {
  ForwardContact(&StateInterface::OnTriggerStay, contact);
}

void MachineState::OnTriggerExit(const Contact& contact) {
  ForwardContact(&StateInterface::OnTriggerExit, contact);
}

}  // namespace vanguard
