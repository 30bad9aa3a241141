#pragma once

#include <functional>

namespace vanguard {

// Keeps the window's frames to the game's target rate: it measures each frame from the
// start of the one before and, once the frame is drawn, sleeps off what is left of the
// frame's share of a second. A frame that ran long is not made up for.
class FramePacer final {
 public:
  // Seconds on a clock that never goes back, and a sleep of so many seconds.
  using Clock = std::function<double()>;
  using Sleep = std::function<void(double seconds)>;

  // The rate kept when the game asks for none.
  static constexpr int defaultFrameRate = 60;

  // On SDL's performance counter, sleeping with SDL_Delay.
  FramePacer();
  FramePacer(Clock clock, Sleep sleep);

  // Starts a frame and answers the seconds since the last one started.
  float BeginFrame();
  // Sleeps what is left of 1/rate s since the frame began; 0 or less keeps the default.
  void EndFrame(int rate);
  // The time since the last frame began was not play (the window was away): the next
  // frame is measured from now.
  void Restart();

 private:
  Clock clock_;
  Sleep sleep_;
  double last_ = 0.0;
};

}  // namespace vanguard
