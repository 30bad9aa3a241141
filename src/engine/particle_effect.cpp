/*
 * Runs a play timer: Play and Restart start it, Update adds the frame's delta time until the
 * duration is reached, then wraps or stops it.
 */
#include "engine/particle_effect.h"

#include <cmath>
#include <string>

#include "engine/debug_log.h"
#include "engine/time.h"

namespace vanguard {

// The play state is left out, so a clone of a running effect begins stopped at time 0.
ParticleEffect::ParticleEffect(const ParticleEffect& other)
    : Component(other),
      duration_(other.duration_),
      loop_(other.loop_),
      playOnEnable_(other.playOnEnable_),
      glyph_(other.glyph_),
      color_(other.color_) {}

void ParticleEffect::SetDuration(float seconds) {
  if (!std::isfinite(seconds) || seconds < 0.0f) {
    Debug::LogError("Particle effect duration " + std::to_string(seconds) + " refused");
    return;
  }
  duration_ = seconds;
}

void ParticleEffect::Play() {
  if (playing_) return;
  time_ = 0.0f;
  playing_ = true;
}

void ParticleEffect::Restart() {
  time_ = 0.0f;
  playing_ = true;
}

void ParticleEffect::Stop() {
  playing_ = false;
  time_ = 0.0f;
}

std::unique_ptr<Component> ParticleEffect::Clone() const {
  return std::unique_ptr<Component>(new ParticleEffect(*this));
}

void ParticleEffect::OnEnable() {
  if (playOnEnable_) Restart();
}

void ParticleEffect::OnDisable() {
  Stop();
}

void ParticleEffect::Update() {
  if (!playing_) return;
  time_ += Time::deltaTime();
  if (time_ < duration_) return;
  // A loop of zero length stops instead, since fmod by zero gives NaN. Otherwise the overshoot is
  // kept: 2.25 seconds into a 1-second loop becomes 0.25.
  if (loop_ && duration_ > 0.0f) {
    time_ = std::fmod(time_, duration_);
  } else {
    Stop();
  }
}

}  // namespace vanguard
