#pragma once

#include <memory>
#include <string>

#include "engine/color.h"
#include "engine/component.h"

namespace vanguard {

// An effect of particles (trails, sparks, level-up bursts), emitting for `duration`
// seconds of game time, or over and over when it loops. Headless it keeps only whether
// and how long it has been playing; the window front end draws the particles from that.
class ParticleEffect final : public Component {
 public:
  ParticleEffect() = default;

  float duration() const { return duration_; }
  // Negative or non-finite durations are refused (logged).
  void SetDuration(float seconds);
  bool loop() const { return loop_; }
  void SetLoop(bool value) { loop_ = value; }
  // Starts by itself each time its object becomes active, as a spawned effect does.
  bool playOnEnable() const { return playOnEnable_; }
  void SetPlayOnEnable(bool value) { playOnEnable_ = value; }

  // What the front end emits: a glyph and its tint.
  const std::string& glyph() const { return glyph_; }
  void SetGlyph(std::string text) { glyph_ = std::move(text); }
  Color color() const { return color_; }
  void SetColor(Color value) { color_ = value; }

  // Plays on from where it is; a finished or stopped effect starts again from time 0.
  void Play();
  // From time 0, whatever it was doing.
  void Restart();
  // Stops emitting and goes back to time 0.
  void Stop();
  bool IsPlaying() const { return playing_; }
  // Seconds into the current play (within the current loop for a looping effect).
  float time() const { return time_; }

  std::unique_ptr<Component> Clone() const override;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  ParticleEffect(const ParticleEffect& other);

  float duration_ = 1.0f;
  bool loop_ = false;
  bool playOnEnable_ = true;
  std::string glyph_;
  Color color_ = Color::white();
  bool playing_ = false;
  float time_ = 0.0f;
};

}  // namespace vanguard
