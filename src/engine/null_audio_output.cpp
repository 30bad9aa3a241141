#include "engine/null_audio_output.h"

namespace vanguard {

AudioOutput::Voice NullAudioOutput::Start(const AudioClip& /*clip*/, float /*volume*/,
                                          bool /*loop*/) {
  return next_++;
}

void NullAudioOutput::Stop(Voice /*voice*/) {}

void NullAudioOutput::SetVolume(Voice /*voice*/, float /*volume*/) {}

}  // namespace vanguard
