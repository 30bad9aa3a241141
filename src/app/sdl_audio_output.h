#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio_output.h"

struct Mix_Chunk;

namespace vanguard {

// The window's sound: SDL_mixer playing the clips the synthesizer makes at start-up, one
// mixer channel per voice. Only one can be open at a time (the mixer is process-wide).
// Opening registers nothing; the front end makes it current with AudioOutput::Register
// and unregisters it before destroying it.
class SdlAudioOutput final : public AudioOutput {
 public:
  // Opens the audio device and synthesizes every clip; null, with the reason in `problem`
  // (when given), when no device can be opened or an output is already open.
  static std::unique_ptr<SdlAudioOutput> Open(std::string* problem);
  ~SdlAudioOutput() override;
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  Voice Start(const AudioClip& clip, float volume, bool loop) override;
  void Stop(Voice voice) override;
  void SetVolume(Voice voice, float volume) override;

  // The voice is still sounding (false once it ended, was stopped, or is unknown).
  bool IsPlaying(Voice voice) const;
  // The voice's volume as the mixer holds it (0 to 1), or -1 when it is not playing.
  float VoiceVolume(Voice voice) const;
  // How many clips the mixer holds ready to play.
  size_t ClipCount() const { return chunks_.size(); }

 private:
  struct FreeChunk {
    void operator()(Mix_Chunk* chunk) const;
  };

  SdlAudioOutput() = default;
  // The mixer channel the voice plays on, or -1 when the channel has moved on to another
  // voice (or never had this one).
  int ChannelOf(Voice voice) const;
  int FreeChannel();

  std::unordered_map<std::string, std::unique_ptr<Mix_Chunk, FreeChunk>> chunks_;
  // The voice last started on each channel.
  std::vector<Voice> channelVoices_;
  Voice started_ = 0;
};

}  // namespace vanguard
