/*
 * Runs one current state at a time out of a list of owned states. BuildStates has to come first:
 * it registers the states, makes the initial one current and leaves its Enter pending. StepStates
 * then carries out a pending change or first entry and executes the state, while ChangeState only
 * records a request for the next step. The onEnter and onExit flags carry these pending steps from
 * one call to the next.
 */
#include "battle/state_machine.h"

#include <algorithm>
#include <stdexcept>

#include "battle/missing_object_error.h"
#include "engine/debug_log.h"

namespace vanguard {

StateMachine::~StateMachine() = default;

std::shared_ptr<State> StateMachine::Find(std::type_index type) const {
  const auto it = std::find_if(states.begin(), states.end(),
                               [&](const auto& entry) { return entry.first == type; });
  return it == states.end() ? nullptr : it->second;
}

void StateMachine::AddState(std::type_index type) {
  if (Find(type)) return;
  std::shared_ptr<State> state = StateType::Create(type);
  // The back pointer is set before the state is listed, so Initialize and the later hooks can
  // already reach the machine.
  state->machine = this;
  states.emplace_back(type, std::move(state));
}

void StateMachine::SetInitialState(std::type_index type) {
  std::shared_ptr<State> state = Find(type);
  if (!state) {
    throw std::out_of_range("SetInitialState: " + StateType::Name(type) + " was never added to " +
                            name());
  }
  initialState = std::move(state);
}

// A request for a class that was never added would leave the machine with no state to
// run once carried out, so it is refused; a request made before it still stands.
void StateMachine::ChangeState(std::type_index type) {
  std::shared_ptr<State> state = Find(type);
  if (!state) {
    Debug::LogError("ChangeState: " + StateType::Name(type) + " was never added to " + name() +
                    "; the request is ignored");
    return;
  }
  // Only a request is stored: a state that asks for a change from its own Execute stays current,
  // and alive, until that call has returned.
  nextState = std::move(state);
  onExit = true;
}

bool StateMachine::IsCurrentState(std::type_index type) const {
  if (!currentState) return false;
  const State& current = *currentState;
  return std::type_index(typeid(current)) == type;
}

bool StateMachine::ContainsState(std::type_index type) const {
  return Find(type) != nullptr;
}

void StateMachine::RemoveState(std::type_index type) {
  std::erase_if(states, [&](const auto& entry) { return entry.first == type; });
}

void StateMachine::RemoveAllStates() {
  states.clear();
}

StateInterface& StateMachine::StateObject(std::type_index type) const {
  const std::shared_ptr<State> state = Find(type);
  if (!state) {
    throw std::out_of_range("GetState: " + StateType::Name(type) + " was never added to " + name());
  }
  return *state;
}

void StateMachine::BuildStates() {
  AddStates();
  // Null when AddStates named no initial state; steps then do nothing until a change is requested.
  currentState = initialState;
  // A copy of the list: a state's Initialize may add or remove states.
  const auto built = states;
  for (const auto& entry : built) entry.second->Initialize();
  onEnter = true;
  onExit = false;
}

template <typename Call>
void StateMachine::Guarded(Call&& call) {
  if (!swallowsMissingObjects_) {
    call();
    return;
  }
  try {
    call();
  } catch (const MissingObjectError&) {
    // The sub-state's object went away; it skips this call and is asked again next time.
  }
}

void StateMachine::StepStates() {
  if (onExit) {
    if (currentState) currentState->Exit();
    // Stays set until Enter has returned, so if Enter throws, the entry is still pending at the
    // next step.
    onEnter = true;
    // Cleared after Exit and before Enter: a request made in Exit replaces the target of this
    // change, while one made in Enter waits for the next step.
    onExit = false;
    currentState = std::move(nextState);
    nextState = nullptr;
    if (currentState) currentState->Enter();
    onEnter = false;
  } else if (onEnter && currentState) {
    currentState->Enter();
    onEnter = false;
  }
  // A state entered above executes in this same step, even when its Enter asked for another
  // change.
  if (currentState) Guarded([&] { currentState->Execute(); });
}

void StateMachine::PhysicsPass() {
  if (!PassesRun()) return;
  Guarded([&] { currentState->PhysicsExecute(); });
}

void StateMachine::PostPass() {
  if (!PassesRun()) return;
  Guarded([&] { currentState->PostExecute(); });
}

void StateMachine::AnimatorIKPass(int layerIndex) {
  if (!PassesRun()) return;
  Guarded([&] { currentState->OnAnimatorIK(layerIndex); });
}

void StateMachine::ForwardContact(void (StateInterface::*hook)(const Contact&),
                                  const Contact& contact) {
  if (currentState) ((*currentState).*hook)(contact);
}

}  // namespace vanguard
