/*
 * Keeps a table of named states and a clock, in seconds, for the one that is current. Play picks
 * the state and sets the clock, Update moves it on by the frame's delta times the speed, and the
 * queries work out progress from clock and length on demand. The current state is an index that is
 * -1 exactly while the table is empty, so the queries test for that before they index.
 */
#include "engine/animation_state_player.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/debug_log.h"
#include "engine/time.h"

namespace vanguard {
namespace {

const std::string kNoState;

}  // namespace

// stateTime_ is left out and takes its default of 0, so the copy also begins that state from its
// start.
AnimationStatePlayer::AnimationStatePlayer(const AnimationStatePlayer& other)
    : Component(other),
      states_(other.states_),
      // A copy starts where a fresh model starts, in its first state.
      current_(other.states_.empty() ? -1 : 0),
      speed_(other.speed_) {}

void AnimationStatePlayer::OnDisable() {
  current_ = states_.empty() ? -1 : 0;
  stateTime_ = 0.0;
}

void AnimationStatePlayer::AddState(std::string name, float lengthSeconds, bool loop) {
  if (!std::isfinite(lengthSeconds) || lengthSeconds < 0.0f) {
    Debug::LogError("Animation state " + name + " can't last " + std::to_string(lengthSeconds) +
                    " seconds");
    return;
  }
  for (State& state : states_) {
    // Changed in place, so current_ stays valid and the clock is kept: 1 second into a 2-second
    // state, progress drops from 0.5 to 0.25 when the length becomes 4.
    if (state.name == name) {
      state.length = lengthSeconds;
      state.loop = loop;
      return;
    }
  }
  states_.push_back({std::move(name), lengthSeconds, loop});
  if (current_ < 0) current_ = 0;
}

const AnimationStatePlayer::State* AnimationStatePlayer::FindState(std::string_view name) const {
  const auto found = std::find_if(states_.begin(), states_.end(),
                                  [name](const State& state) { return state.name == name; });
  return found != states_.end() ? &*found : nullptr;
}

void AnimationStatePlayer::Play(std::string_view stateName) {
  Play(stateName, 0.0f);
}

void AnimationStatePlayer::Play(std::string_view stateName, float normalizedTime) {
  const State* state = FindState(stateName);
  if (!state) {
    Debug::LogWarning("Animation state " + std::string(stateName) + " can't be found");
    return;
  }
  // The vector is contiguous, so the distance from its start is the index. An index outlives a
  // reallocation in AddState; the pointer would not.
  current_ = static_cast<int>(state - states_.data());
  // Only the low end is bounded: 1.5 on a 2-second state sets the clock to 3, which is halfway
  // through the second pass of a loop and past the end of any other state.
  const float start = std::isfinite(normalizedTime) ? std::max(normalizedTime, 0.0f) : 0.0f;
  stateTime_ = static_cast<double>(start) * state->length;
}

void AnimationStatePlayer::SetSpeed(float value) {
  if (!std::isfinite(value) || value < 0.0f) {
    Debug::LogError("Animation speed " + std::to_string(value) + " refused");
    return;
  }
  speed_ = value;
}

const std::string& AnimationStatePlayer::CurrentStateName() const {
  return current_ < 0 ? kNoState : states_[current_].name;
}

float AnimationStatePlayer::CurrentStateLength() const {
  return current_ < 0 ? 0.0f : states_[current_].length;
}

bool AnimationStatePlayer::CurrentStateLoops() const {
  return current_ >= 0 && states_[current_].loop;
}

double AnimationStatePlayer::normalizedTime() const {
  if (current_ < 0) return 0.0;
  const State& state = states_[current_];
  // Keeps the division below from dividing by zero; a looping state of no length answers 1 as
  // well.
  if (state.length <= 0.0f) return 1.0;
  const double progress = stateTime_ / state.length;
  return state.loop ? progress : std::min(progress, 1.0);
}

bool AnimationStatePlayer::IsPlaying(std::string_view stateName) const {
  if (current_ < 0 || states_[current_].name != stateName) return false;
  return states_[current_].loop || normalizedTime() < 1.0;
}

std::unique_ptr<Component> AnimationStatePlayer::Clone() const {
  return std::unique_ptr<Component>(new AnimationStatePlayer(*this));
}

void AnimationStatePlayer::Update() {
  if (current_ < 0) return;
  // The clock is not wrapped or stopped at the end of a state; normalizedTime does the capping
  // when asked.
  stateTime_ += static_cast<double>(Time::deltaTime()) * speed_;
}

}  // namespace vanguard
