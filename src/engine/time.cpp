/*
 * Gives game code static access to the clock held by the current world, keeping nothing here but a
 * constant idle state. Each call looks the world up again, through State for reads and Writable
 * for writes, so results follow a change of world at once. The float setters check their argument
 * before storing it, and a refused value leaves the old one in place.
 */
#include "engine/time.h"

#include <cmath>
#include <string>

#include "engine/debug_log.h"
#include "engine/world.h"

namespace vanguard {
namespace {

const World::TimeState& State() {
  static const World::TimeState idle;
  World* world = World::Current();
  return world ? world->time() : idle;
}

World::TimeState* Writable() {
  World* world = World::Current();
  return world ? &world->time() : nullptr;
}

// NaN and infinity both fail isfinite, so neither reaches the clock; zero passes here but not in
// Positive.
bool Acceptable(float value, const char* what) {
  if (std::isfinite(value) && value >= 0.0f) return true;
  Debug::LogError(std::string(what) + " must be a finite value of 0 or more; " +
                  std::to_string(value) + " was ignored");
  return false;
}

bool Positive(float value, const char* what) {
  if (std::isfinite(value) && value > 0.0f) return true;
  Debug::LogError(std::string(what) + " must be a positive finite value; " + std::to_string(value) +
                  " was ignored");
  return false;
}

}  // namespace

float Time::deltaTime() {
  const World::TimeState& state = State();
  // Only this read depends on inFixedStep; unscaledDeltaTime returns its own field even during a
  // fixed step.
  return state.inFixedStep ? state.fixedDeltaTime : state.deltaTime;
}

float Time::unscaledDeltaTime() {
  return State().unscaledDeltaTime;
}
float Time::time() {
  // From 131072 seconds on, neighbouring floats are at least 1/64 s apart, so fine differences
  // late in a long run need timeAsDouble.
  return static_cast<float>(State().time);
}
float Time::unscaledTime() {
  return static_cast<float>(State().unscaledTime);
}
double Time::timeAsDouble() {
  return State().time;
}
double Time::unscaledTimeAsDouble() {
  return State().unscaledTime;
}
float Time::timeScale() {
  return State().timeScale;
}

void Time::SetTimeScale(float scale) {
  // The world is tested first, so without one a bad scale is not even logged.
  if (World::TimeState* state = Writable(); state && Acceptable(scale, "timeScale"))
    state->timeScale = scale;
}

float Time::fixedDeltaTime() {
  return State().fixedDeltaTime;
}

void Time::SetFixedDeltaTime(float seconds) {
  if (World::TimeState* state = Writable(); state && Positive(seconds, "fixedDeltaTime")) {
    state->fixedDeltaTime = seconds;
  }
}

float Time::maximumDeltaTime() {
  return State().maximumDeltaTime;
}

void Time::SetMaximumDeltaTime(float seconds) {
  if (World::TimeState* state = Writable(); state && Positive(seconds, "maximumDeltaTime")) {
    state->maximumDeltaTime = seconds;
  }
}

int64_t Time::frameCount() {
  return State().frameCount;
}
int Time::targetFrameRate() {
  return State().targetFrameRate;
}

void Time::SetTargetFrameRate(int framesPerSecond) {
  // Zero and negative rates are all stored as -1: -30 becomes -1, while 60 stays 60.
  if (World::TimeState* state = Writable())
    state->targetFrameRate = framesPerSecond <= 0 ? -1 : framesPerSecond;
}

}  // namespace vanguard
