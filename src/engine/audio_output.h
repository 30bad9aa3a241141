#pragma once

#include <cstdint>

namespace vanguard {

class AudioClip;

// Where sound goes: the window front end's mixer, or nothing at all. Players start a
// voice per play and keep its id; a voice that has ended by itself may still be stopped
// or turned, harmlessly. One output is current for the whole process.
class AudioOutput {
 public:
  using Voice = int64_t;
  static constexpr Voice noVoice = -1;

  virtual ~AudioOutput() = default;

  // Starts the clip from its beginning at the volume (0 to 1); answers noVoice when it
  // cannot be played.
  virtual Voice Start(const AudioClip& clip, float volume, bool loop) = 0;
  virtual void Stop(Voice voice) = 0;
  virtual void SetVolume(Voice voice, float volume) = 0;

  // The registered output, or a process-wide NullAudioOutput when none is.
  static AudioOutput& Current();
  // Makes `output` current (null: back to the null output) and returns the one that was
  // registered before, or null. The caller keeps ownership and unregisters before it
  // destroys the output.
  static AudioOutput* Register(AudioOutput* output);
};

}  // namespace vanguard
