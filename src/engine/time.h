#pragma once

#include <cstdint>

namespace vanguard {

// The clock of the current world, as game code reads it. With no world, reads answer
// the values of a world that has not run yet and writes are ignored.
class Time final {
 public:
  Time() = delete;

  // This frame's duration in game time (the time scale applied); inside FixedUpdate,
  // the fixed step.
  static float deltaTime();
  static float unscaledDeltaTime();
  // Seconds since the world began, scaled and unscaled.
  static float time();
  static float unscaledTime();
  static double timeAsDouble();
  static double unscaledTimeAsDouble();

  static float timeScale();
  // Negative or non-finite scales are refused (logged); 0 pauses game time.
  static void SetTimeScale(float scale);
  static float fixedDeltaTime();
  static void SetFixedDeltaTime(float seconds);
  static float maximumDeltaTime();
  static void SetMaximumDeltaTime(float seconds);

  static int64_t frameCount();

  // Kept for the front end, which paces its frames by it; -1 leaves it to the platform.
  static int targetFrameRate();
  static void SetTargetFrameRate(int framesPerSecond);
};

}  // namespace vanguard
