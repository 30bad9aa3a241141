#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "battle/battle_sound.h"
#include "definitions/enums.h"
#include "engine/singleton_component.h"

namespace vanguard {

class AudioClip;
class AudioPlayer;

// The game's music and sound effects, each named by a SoundType, and the player's sound
// settings with the notification switch. One per process, on a persistent object named
// "SoundMaster"; its players are components of that object. The settings are read once
// when the service is made and written at every change.
//
// Effects never cut each other off: each one gets a player that is not playing, and the
// list of players grows to the largest number of effects ever heard at once.
//
// While it lives it is also the battle's sound.
class SoundMaster final : public SingletonComponent<SoundMaster>, public BattleSound {
 public:
  static constexpr std::string_view objectName = "SoundMaster";

  // The one service while it exists, else null; Instance() finds or makes it.
  static inline SoundMaster* instance = nullptr;

  SoundMaster();
  ~SoundMaster() override;

  AudioPlayer* bgmAudioSources = nullptr;
  std::vector<AudioPlayer*> sfxAudioSources;
  // Kept for the scene's own list; clips are loaded by name instead.
  std::vector<AudioClip*> clips;
  bool push = true;
  bool bgm = true;
  bool sfx = true;
  float bgmVolume = 1.0f;
  float sfxVolume = 0.3f;
  SoundType currentBGM = SoundType::nothing;

  // Switches the looping music; the music already set is not restarted.
  void PlayBGM(SoundType type) override;
  // Plays an effect once at sfxVolume × volume; `nothing` plays nothing.
  void PlaySFX(SoundType type, float volume = 1.0f) override;

  AudioPlayer& GetBGMAudioSource();
  AudioPlayer& GetSFXAudioSource();

  bool BGM() const { return bgm; }
  void SetBGM(bool value);
  bool SFX() const { return sfx; }
  void SetSFX(bool value);
  float BGMVolume() const { return bgmVolume; }
  void SetBGMVolume(float value);
  float SFXVolume() const { return sfxVolume; }
  void SetSFXVolume(float value);
  bool Push() const { return push; }
  void SetPush(bool value);

  // The clip named like the type, or null (`nothing`, or a clip that was never made).
  static AudioClip* LoadClip(SoundType type);

 protected:
  void OnDestroy() override;

 private:
  void Forget();
};

}  // namespace vanguard
