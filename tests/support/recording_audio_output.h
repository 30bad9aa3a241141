#pragma once

#include <string>
#include <vector>

#include "engine/audio_output.h"

namespace vanguard {

// Notes every voice started, music marked " (loop)", so a test can tell what was heard
// and a restarted piece of music from one that went on playing.
class RecordingAudioOutput final : public AudioOutput {
 public:
  Voice Start(const AudioClip& clip, float volume, bool loop) override;
  void Stop(Voice voice) override;
  void SetVolume(Voice voice, float volume) override;

  bool Heard(const std::string& name) const;

  std::vector<std::string> started;
  Voice next = 0;
};

}  // namespace vanguard
