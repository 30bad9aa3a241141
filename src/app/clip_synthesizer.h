#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "definitions/enums.h"

namespace vanguard {

// Makes every sound of the game at start-up, so the game ships no audio files: short
// effects built from enveloped tones and filtered noise, and four looping stage tunes
// (melody over bass, pad and beat). The same build always makes the same samples.
class ClipSynthesizer final {
 public:
  static constexpr int sampleRate = 44100;

  // Mono 16-bit PCM at sampleRate.
  struct Clip {
    SoundType type = SoundType::nothing;
    std::string name;
    // A stage tune, made to loop: its last sample runs on into its first.
    bool music = false;
    std::vector<int16_t> samples;

    float Seconds() const { return static_cast<float>(samples.size()) / sampleRate; }
  };

  ClipSynthesizer() = delete;

  static bool IsMusic(SoundType type);
  // The clip of one sound type; `nothing` (or a value outside the enumeration) answers a
  // clip with no samples.
  static Clip Synthesize(SoundType type);
  // Every clip the sound types name, in enumeration order. Each one's length also goes
  // into the AudioClipLibrary, so that players finish when the sound does.
  static std::vector<Clip> SynthesizeAll();
};

}  // namespace vanguard
