#include "presentation/sound_master.h"

#include "engine/audio_clip_library.h"
#include "engine/audio_player.h"
#include "engine/game_object.h"
#include "engine/platform.h"
#include "engine/preferences_store.h"
#include "engine/world.h"
#include "progress/save_keys.h"

namespace vanguard {

namespace {

// A switch is on only when it holds exactly 1, so a damaged value reads as off.
bool ReadSwitch(std::string_view key) {
  return Platform::Preferences().GetInt(key, 1) == 1;
}

}  // namespace

SoundMaster::SoundMaster()
    : push(ReadSwitch(SaveKeys::push)),
      bgm(ReadSwitch(SaveKeys::bgm)),
      sfx(ReadSwitch(SaveKeys::sfx)),
      bgmVolume(Platform::Preferences().GetFloat(SaveKeys::bgmVolume, 1.0f)),
      sfxVolume(Platform::Preferences().GetFloat(SaveKeys::sfxVolume, 0.3f)) {
  instance = this;
  BattleSound::Register(this);
}

SoundMaster::~SoundMaster() {
  Forget();
}

void SoundMaster::OnDestroy() {
  Forget();
  SingletonComponent<SoundMaster>::OnDestroy();
}

void SoundMaster::Forget() {
  if (instance == this) instance = nullptr;
  if (BattleSound::Registered() == this) BattleSound::Register(nullptr);
}

AudioClip* SoundMaster::LoadClip(SoundType type) {
  if (type == SoundType::nothing) return nullptr;
  const std::string_view name = ToString(type);
  if (name.empty()) return nullptr;
  // Every sound type names a clip. The window front end registers each with its synthesized
  // length before play; headless, where the output is silent, the clip takes the library's
  // default length so that players still start, finish and get reused as in real play.
  AudioClip* clip = AudioClipLibrary::Load(name);
  return clip != nullptr ? clip : AudioClipLibrary::Add(name);
}

void SoundMaster::PlayBGM(SoundType type) {
  if (type == currentBGM) return;
  currentBGM = type;
  AudioPlayer& player = GetBGMAudioSource();
  player.SetClip(LoadClip(type));
  player.SetLoop(true);
  player.SetVolume(bgmVolume);
  // Music that cannot be loaded (or `nothing`) means silence, not the previous music.
  if (player.clip() == nullptr) {
    player.Stop();
    return;
  }
  player.Play();
}

void SoundMaster::PlaySFX(SoundType type, float volume) {
  if (!gameObject().world().presented()) return;  // nobody would hear it
  AudioClip* clip = LoadClip(type);
  // Without a clip nothing would be heard, and a player must not be held for silence.
  if (clip == nullptr) return;
  AudioPlayer& player = GetSFXAudioSource();
  player.SetClip(clip);
  player.SetLoop(false);
  player.SetVolume(sfxVolume * volume);
  player.Play();
}

AudioPlayer& SoundMaster::GetBGMAudioSource() {
  if (bgmAudioSources == nullptr) {
    bgmAudioSources = &gameObject().AddComponent<AudioPlayer>();
    bgmAudioSources->SetMute(!bgm);
    bgmAudioSources->SetVolume(0.5f);
  }
  return *bgmAudioSources;
}

AudioPlayer& SoundMaster::GetSFXAudioSource() {
  for (AudioPlayer* player : sfxAudioSources) {
    if (!player->isPlaying()) return *player;
  }
  AudioPlayer& added = gameObject().AddComponent<AudioPlayer>();
  added.SetMute(!sfx);
  sfxAudioSources.push_back(&added);
  return added;
}

void SoundMaster::SetBGM(bool value) {
  bgm = value;
  Platform::Preferences().SetInt(SaveKeys::bgm, value ? 1 : 0);
  if (bgmAudioSources != nullptr) bgmAudioSources->SetMute(!value);
}

void SoundMaster::SetSFX(bool value) {
  sfx = value;
  Platform::Preferences().SetInt(SaveKeys::sfx, value ? 1 : 0);
  for (AudioPlayer* player : sfxAudioSources) player->SetMute(!value);
}

void SoundMaster::SetBGMVolume(float value) {
  bgmVolume = value;
  Platform::Preferences().SetFloat(SaveKeys::bgmVolume, value);
  if (bgmAudioSources != nullptr) bgmAudioSources->SetVolume(value);
}

void SoundMaster::SetSFXVolume(float value) {
  sfxVolume = value;
  Platform::Preferences().SetFloat(SaveKeys::sfxVolume, value);
  for (AudioPlayer* player : sfxAudioSources) player->SetVolume(value);
}

void SoundMaster::SetPush(bool value) {
  push = value;
  Platform::Preferences().SetInt(SaveKeys::push, value ? 1 : 0);
}

}  // namespace vanguard
