#include "app/sdl_audio_output.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/clip_synthesizer.h"
#include "engine/audio_clip.h"
#include "engine/debug_log.h"

namespace vanguard {
namespace {

// Enough for a full party's attacks and hits over the music; more are added when a
// busy moment needs them, up to the cap.
constexpr int firstChannels = 32;
constexpr int maxChannels = 256;
// A voice id carries its channel in the low part, so that finding it costs nothing.
constexpr AudioOutput::Voice channelSlots = 1024;
static_assert(maxChannels <= channelSlots);

bool opened = false;

void PutLittleEndian(std::vector<uint8_t>& bytes, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The clip as a WAV file in memory: the mixer then converts it to whatever format the
// device was opened with.
std::vector<uint8_t> WaveFile(const std::vector<int16_t>& samples) {
  const auto dataSize = static_cast<uint32_t>(samples.size() * sizeof(int16_t));
  const auto rate = static_cast<uint32_t>(ClipSynthesizer::sampleRate);
  std::vector<uint8_t> bytes;
  bytes.reserve(44 + dataSize);
  for (const char c : {'R', 'I', 'F', 'F'}) bytes.push_back(static_cast<uint8_t>(c));
  PutLittleEndian(bytes, 36 + dataSize, 4);
  for (const char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '})
    bytes.push_back(static_cast<uint8_t>(c));
  PutLittleEndian(bytes, 16, 4);        // format chunk size
  PutLittleEndian(bytes, 1, 2);         // PCM
  PutLittleEndian(bytes, 1, 2);         // mono
  PutLittleEndian(bytes, rate, 4);      // frames per second
  PutLittleEndian(bytes, rate * 2, 4);  // bytes per second
  PutLittleEndian(bytes, 2, 2);         // bytes per frame
  PutLittleEndian(bytes, 16, 2);        // bits per sample
  for (const char c : {'d', 'a', 't', 'a'}) bytes.push_back(static_cast<uint8_t>(c));
  PutLittleEndian(bytes, dataSize, 4);
  for (const int16_t sample : samples) PutLittleEndian(bytes, static_cast<uint16_t>(sample), 2);
  return bytes;
}

int MixerVolume(float volume) {
  if (!std::isfinite(volume)) return 0;
  return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

}  // namespace

void SdlAudioOutput::FreeChunk::operator()(Mix_Chunk* chunk) const {
  Mix_FreeChunk(chunk);
}

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::Open(std::string* problem) {
  const auto fail = [problem](std::string reason) {
    if (problem != nullptr) *problem = std::move(reason);
    return nullptr;
  };
  if (opened) return fail("sound is already open in this process");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    return fail(std::string("no audio device can be used: ") + SDL_GetError());
  }
  if (Mix_OpenAudio(ClipSynthesizer::sampleRate, AUDIO_S16SYS, 2, 1024) != 0) {
    std::string reason = std::string("the audio device cannot be opened: ") + Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return fail(std::move(reason));
  }
  opened = true;
  std::unique_ptr<SdlAudioOutput> output(new SdlAudioOutput());
  output->channelVoices_.assign(static_cast<size_t>(Mix_AllocateChannels(firstChannels)), noVoice);
  for (const ClipSynthesizer::Clip& clip : ClipSynthesizer::SynthesizeAll()) {
    const std::vector<uint8_t> wave = WaveFile(clip.samples);
    Mix_Chunk* chunk =
        Mix_LoadWAV_RW(SDL_RWFromConstMem(wave.data(), static_cast<int>(wave.size())), 1);
    if (chunk == nullptr) {
      // That one sound stays silent; the rest of the game's sound is unaffected.
      Debug::LogError("Sound \"" + clip.name + "\" cannot be loaded: " + Mix_GetError());
      continue;
    }
    output->chunks_.emplace(clip.name, std::unique_ptr<Mix_Chunk, FreeChunk>(chunk));
  }
  return output;
}

SdlAudioOutput::~SdlAudioOutput() {
  // A player left holding this output after it is gone would play into freed chunks.
  if (&AudioOutput::Current() == this) AudioOutput::Register(nullptr);
  Mix_HaltChannel(-1);
  chunks_.clear();
  Mix_CloseAudio();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  opened = false;
}

int SdlAudioOutput::FreeChannel() {
  int channel = Mix_GroupAvailable(-1);
  const int allocated = static_cast<int>(channelVoices_.size());
  if (channel < 0 && allocated < maxChannels) {
    const int grown = Mix_AllocateChannels(std::min(allocated * 2, maxChannels));
    channelVoices_.resize(static_cast<size_t>(grown), noVoice);
    channel = Mix_GroupAvailable(-1);
  }
  return channel;
}

AudioOutput::Voice SdlAudioOutput::Start(const AudioClip& clip, float volume, bool loop) {
  const auto found = chunks_.find(clip.name());
  if (found == chunks_.end()) return noVoice;
  const int channel = FreeChannel();
  if (channel < 0) {
    Debug::LogWarning("Sound \"" + clip.name() + "\" dropped: every mixer channel is busy");
    return noVoice;
  }
  // The channel is idle, so its volume is set before a single sample plays at the old one.
  Mix_Volume(channel, MixerVolume(volume));
  if (Mix_PlayChannel(channel, found->second.get(), loop ? -1 : 0) < 0) {
    Debug::LogWarning("Sound \"" + clip.name() + "\" cannot play: " + Mix_GetError());
    return noVoice;
  }
  const Voice voice = ++started_ * channelSlots + channel;
  channelVoices_[static_cast<size_t>(channel)] = voice;
  return voice;
}

int SdlAudioOutput::ChannelOf(Voice voice) const {
  if (voice < 0) return -1;
  const auto channel = static_cast<size_t>(voice % channelSlots);
  return channel < channelVoices_.size() && channelVoices_[channel] == voice
             ? static_cast<int>(channel)
             : -1;
}

void SdlAudioOutput::Stop(Voice voice) {
  if (const int channel = ChannelOf(voice); channel >= 0) {
    Mix_HaltChannel(channel);
    channelVoices_[static_cast<size_t>(channel)] = noVoice;
  }
}

void SdlAudioOutput::SetVolume(Voice voice, float volume) {
  if (const int channel = ChannelOf(voice); channel >= 0) Mix_Volume(channel, MixerVolume(volume));
}

bool SdlAudioOutput::IsPlaying(Voice voice) const {
  const int channel = ChannelOf(voice);
  return channel >= 0 && Mix_Playing(channel) != 0;
}

float SdlAudioOutput::VoiceVolume(Voice voice) const {
  if (!IsPlaying(voice)) return -1.0f;
  return static_cast<float>(Mix_Volume(ChannelOf(voice), -1)) / MIX_MAX_VOLUME;
}

}  // namespace vanguard
