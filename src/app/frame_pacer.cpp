/*
 * Measures frames between BeginFrame calls and lets EndFrame sleep off the rest, both working from
 * the shared start time last_.
 */
#include "app/frame_pacer.h"

#include <SDL.h>

#include <cstdint>
#include <utility>

namespace vanguard {

FramePacer::FramePacer()
    : FramePacer(
          [] {
            return static_cast<double>(SDL_GetPerformanceCounter()) /
                   static_cast<double>(SDL_GetPerformanceFrequency());
          },
          [](double seconds) { SDL_Delay(static_cast<uint32_t>(seconds * 1000.0)); }) {}

FramePacer::FramePacer(Clock clock, Sleep sleep)
    : clock_(std::move(clock)), sleep_(std::move(sleep)), last_(clock_()) {}

float FramePacer::BeginFrame() {
  const double now = clock_();
  const float delta = static_cast<float>(now - last_);
  last_ = now;
  return delta;
}

void FramePacer::EndFrame(int rate) {
  if (rate <= 0) rate = defaultFrameRate;
  // At rate 50 a frame has 0.02 s: 0.015 s spent leaves 0.005 s to sleep, while 0.03 s gives a
  // negative wait and no sleep.
  const double wait = 1.0 / rate - (clock_() - last_);
  if (wait > 0.0) sleep_(wait);
}

void FramePacer::Restart() {
  last_ = clock_();
}

}  // namespace vanguard
