/*
 * Moves the stored time by a span or by seconds.
 */
#include "engine/manual_clock.h"

namespace vanguard {

void ManualClock::Advance(TimeSpan span) {
  now_ += span;
}

void ManualClock::Advance(double seconds) {
  now_ = now_.AddSeconds(seconds);
}

}  // namespace vanguard
