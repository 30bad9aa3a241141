#pragma once

#include <memory>
#include <vector>

#include "engine/audio_output.h"
#include "engine/component.h"

namespace vanguard {

class AudioClip;

// Plays clips through the current AudioOutput. Sound runs on unscaled time: a clip that
// does not loop stops playing once its length has passed on the unscaled clock, whatever
// the game's time scale. Disabling the player or its object stops what it plays.
class AudioPlayer final : public Component {
 public:
  AudioPlayer() = default;
  ~AudioPlayer() override;

  AudioClip* clip() const { return clip_; }
  // Changing the clip does not stop what plays; the next Play uses it.
  void SetClip(AudioClip* value) { clip_ = value; }
  float volume() const { return volume_; }
  // Clamped to 0..1; applies to what plays now as well.
  void SetVolume(float value);
  // A muted player goes on playing, unheard.
  bool mute() const { return mute_; }
  void SetMute(bool value);
  bool loop() const { return loop_; }
  // Takes effect at the next Play.
  void SetLoop(bool value) { loop_ = value; }

  // Plays the clip from its start, cutting off the clip this player was playing (its
  // one-shots go on). No clip, or a player that is not active and enabled, plays nothing.
  void Play();
  // Plays a clip once over whatever plays, at volumeScale times the player's volume.
  void PlayOneShot(AudioClip* oneShotClip, float volumeScale = 1.0f);
  // Stops the clip and every one-shot.
  void Stop();
  // The clip or a one-shot is still playing.
  bool isPlaying() const;

  std::unique_ptr<Component> Clone() const override;

 protected:
  void OnDisable() override;

 private:
  struct Playing {
    AudioOutput::Voice voice = AudioOutput::noVoice;
    float volumeScale = 1.0f;
    bool loop = false;
    double endTime = 0.0;  // unscaled seconds; unused while looping
  };

  AudioPlayer(const AudioPlayer& other);

  bool Audible(const Playing& playing, double now) const;
  float VoiceVolume(const Playing& playing) const;
  void ApplyVolume();
  // Starts a voice and notes it in `into`; false when nothing could be started.
  bool StartVoice(AudioClip& source, float volumeScale, bool loop, Playing& into);
  void StopVoice(Playing& playing);

  AudioClip* clip_ = nullptr;
  float volume_ = 1.0f;
  bool mute_ = false;
  bool loop_ = false;
  bool hasMain_ = false;
  Playing main_;
  std::vector<Playing> oneShots_;  // reused; finished ones are dropped on the next one-shot
};

}  // namespace vanguard
