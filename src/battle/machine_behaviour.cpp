/*
 * Connects engine callbacks to the state machine base: the frame, fixed-step and late callbacks
 * each run one pass over the states, and contacts go through one shared forwarding routine. The
 * states must have been built by Initialize first.
 */
#include "battle/machine_behaviour.h"

#include "engine/game_object.h"

namespace vanguard {

MachineBehaviour::~MachineBehaviour() = default;

std::string MachineBehaviour::name() const {
  return gameObject().name();
}

void MachineBehaviour::Initialize() {
  // Raised before the states are built, so code that checks the flag during BuildStates already
  // sees true.
  isInitialized = true;
  BuildStates();
}

void MachineBehaviour::Update() {
  StepStates();
}

void MachineBehaviour::FixedUpdate() {
  PhysicsPass();
}

void MachineBehaviour::LateUpdate() {
  PostPass();
}

void MachineBehaviour::OnAnimatorIK(int layerIndex) {
  AnimatorIKPass(layerIndex);
}

void MachineBehaviour::OnCollisionEnter(const Contact& contact) {
  // The member pointer names the hook to call; being virtual, it reaches the state's own override.
  ForwardContact(&StateInterface::OnCollisionEnter, contact);
}

void MachineBehaviour::OnCollisionStay(const Contact& contact) {
  ForwardContact(&StateInterface::OnCollisionStay, contact);
}

void MachineBehaviour::OnCollisionExit(const Contact& contact) {
  ForwardContact(&StateInterface::OnCollisionExit, contact);
}

void MachineBehaviour::OnTriggerEnter(const Contact& contact) {
  ForwardContact(&StateInterface::OnTriggerEnter, contact);
}

void MachineBehaviour::OnTriggerStay(const Contact& contact) {
  ForwardContact(&StateInterface::OnTriggerStay, contact);
}

void MachineBehaviour::OnTriggerExit(const Contact& contact) {
  ForwardContact(&StateInterface::OnTriggerExit, contact);
}

}  // namespace vanguard
