#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"

namespace vanguard {

// Plays one named state of a model's state table at a time ("Idle", "Run", "Attack"),
// on game time times `speed`. Headless it keeps only where in the state it is; the window
// front end turns the state and its progress into the figure's procedural motion.
class AnimationStatePlayer final : public Component {
 public:
  struct State {
    std::string name;
    float length = 0.0f;  // seconds at speed 1
    bool loop = false;
  };

  AnimationStatePlayer() = default;

  // Adds a state to the table, or changes the one of that name. The first state added is
  // the one the model starts in.
  void AddState(std::string name, float lengthSeconds, bool loop);
  // The table entry of a state, or null.
  const State* FindState(std::string_view name) const;
  const std::vector<State>& states() const { return states_; }

  // Starts the state from its beginning, even when it is already playing. An unknown
  // state is refused (logged) and the current one goes on.
  void Play(std::string_view stateName);
  // From a point within the state (0 is its start, 1 its end).
  void Play(std::string_view stateName, float normalizedTime);

  float speed() const { return speed_; }
  // Negative or non-finite speeds are refused (logged); 0 holds the pose.
  void SetSpeed(float value);

  // Empty, and a length of 0, before any state is set.
  const std::string& CurrentStateName() const;
  float CurrentStateLength() const;
  bool CurrentStateLoops() const;
  // Progress through the current state in state lengths: a looping state goes on past 1
  // (the whole part counts the loops), any other one stops at 1. A state of no length is
  // at 1 at once.
  double normalizedTime() const;
  // The current state is that one and has not run out (a looping one never does).
  bool IsPlaying(std::string_view stateName) const;

  std::unique_ptr<Component> Clone() const override;

 protected:
  void Update() override;
  // A model that leaves the field (back into its pool) comes back in its first state, as a
  // fresh copy does, not frozen at the end of the death it left in.
  void OnDisable() override;

 private:
  AnimationStatePlayer(const AnimationStatePlayer& other);

  std::vector<State> states_;
  int current_ = -1;        // index into states_
  double stateTime_ = 0.0;  // seconds into the current state, speed applied
  float speed_ = 1.0f;
};

}  // namespace vanguard
