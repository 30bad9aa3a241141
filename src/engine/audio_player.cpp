/*
 * Drives voices of the current AudioOutput: one main voice for the player's own clip and a list
 * for one-shots. Play and PlayOneShot start them through StartVoice, which notes an expected end
 * on the unscaled clock. The output is not asked whether a voice has ended; Audible judges that
 * from the noted end, and isPlaying, ApplyVolume and the pruning of one-shots rely on it.
 */
#include "engine/audio_player.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio_clip.h"
#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/time.h"

namespace vanguard {

// Voices are not copied: their ids belong to the player that started them, so the copy begins
// silent.
AudioPlayer::AudioPlayer(const AudioPlayer& other)
    : Component(other),
      clip_(other.clip_),
      volume_(other.volume_),
      mute_(other.mute_),
      loop_(other.loop_) {}

AudioPlayer::~AudioPlayer() {
  // A looping voice would otherwise go on in the mixer with nobody left to stop it.
  Stop();
}

void AudioPlayer::SetVolume(float value) {
  // clamp would let NaN through, while infinities end at 0 or 1 like other values out of range.
  if (std::isnan(value)) {
    Debug::LogError("Audio volume NaN refused");
    return;
  }
  volume_ = std::clamp(value, 0.0f, 1.0f);
  ApplyVolume();
}

void AudioPlayer::SetMute(bool value) {
  mute_ = value;
  ApplyVolume();
}

void AudioPlayer::Play() {
  if (!clip_) return;
  if (!isActiveAndEnabled()) {
    Debug::LogWarning("Can't play " + clip_->name() + " on the disabled player of " +
                      gameObject().name());
    return;
  }
  // Must come before StartVoice, which overwrites main_; the old id would be lost and a looping
  // voice could no longer be stopped.
  StopVoice(main_);
  hasMain_ = StartVoice(*clip_, 1.0f, loop_, main_);
}

void AudioPlayer::PlayOneShot(AudioClip* oneShotClip, float volumeScale) {
  if (!oneShotClip) return;
  if (!isActiveAndEnabled()) {
    Debug::LogWarning("Can't play " + oneShotClip->name() + " on the disabled player of " +
                      gameObject().name());
    return;
  }
  const double now = Time::unscaledTimeAsDouble();
  // Without this the list would grow with each shot until the next Stop.
  std::erase_if(oneShots_, [&](const Playing& playing) { return !Audible(playing, now); });
  Playing started;
  // The scale is stored without an upper bound and VoiceVolume caps the product: at scale 3, a
  // volume of 0.5 is heard at 1 and a volume of 0.2 at 0.6.
  const float scale = std::isfinite(volumeScale) ? std::max(volumeScale, 0.0f) : 1.0f;
  if (StartVoice(*oneShotClip, scale, false, started)) oneShots_.push_back(started);
}

void AudioPlayer::Stop() {
  StopVoice(main_);
  hasMain_ = false;
  for (Playing& playing : oneShots_) StopVoice(playing);
  oneShots_.clear();
}

bool AudioPlayer::isPlaying() const {
  const double now = Time::unscaledTimeAsDouble();
  if (hasMain_ && Audible(main_, now)) return true;
  return std::any_of(oneShots_.begin(), oneShots_.end(),
                     [&](const Playing& playing) { return Audible(playing, now); });
}

std::unique_ptr<Component> AudioPlayer::Clone() const {
  return std::unique_ptr<Component>(new AudioPlayer(*this));
}

void AudioPlayer::OnDisable() {
  Stop();
}

bool AudioPlayer::Audible(const Playing& playing, double now) const {
  return playing.voice != AudioOutput::noVoice && (playing.loop || now < playing.endTime);
}

float AudioPlayer::VoiceVolume(const Playing& playing) const {
  return mute_ ? 0.0f : std::min(volume_ * playing.volumeScale, 1.0f);
}

void AudioPlayer::ApplyVolume() {
  const double now = Time::unscaledTimeAsDouble();
  AudioOutput& output = AudioOutput::Current();
  if (hasMain_ && Audible(main_, now)) output.SetVolume(main_.voice, VoiceVolume(main_));
  for (const Playing& playing : oneShots_) {
    if (Audible(playing, now)) output.SetVolume(playing.voice, VoiceVolume(playing));
  }
}

bool AudioPlayer::StartVoice(AudioClip& source, float volumeScale, bool loop, Playing& into) {
  into.volumeScale = volumeScale;
  into.loop = loop;
  // The length is read once, so a later SetLength on the clip does not move the end of a voice
  // already started.
  into.endTime = Time::unscaledTimeAsDouble() + source.length();
  into.voice = AudioOutput::Current().Start(source, VoiceVolume(into), loop);
  return into.voice != AudioOutput::noVoice;
}

void AudioPlayer::StopVoice(Playing& playing) {
  if (playing.voice != AudioOutput::noVoice) AudioOutput::Current().Stop(playing.voice);
  // Forgetting the id makes a repeated stop do nothing, as when the destructor follows OnDisable.
  playing.voice = AudioOutput::noVoice;
}

}  // namespace vanguard
