#pragma once

#include "engine/audio_output.h"

namespace vanguard {

// The silent output of headless runs and tests: every clip "plays" (a fresh voice id
// each time), nothing is heard.
class NullAudioOutput final : public AudioOutput {
 public:
  Voice Start(const AudioClip& clip, float volume, bool loop) override;
  void Stop(Voice voice) override;
  void SetVolume(Voice voice, float volume) override;

 private:
  Voice next_ = 0;
};

}  // namespace vanguard
