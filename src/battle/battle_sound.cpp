/*
 * Forwards static sound calls to one registered pointer that is not owned here; the last
 * registration wins, and null silences both calls.
 */
#include "battle/battle_sound.h"

namespace vanguard {
namespace {

BattleSound* registered = nullptr;

}  // namespace

void BattleSound::Register(BattleSound* sound) {
  registered = sound;
}

BattleSound* BattleSound::Registered() {
  return registered;
}

void BattleSound::Music(SoundType type) {
  if (registered != nullptr) registered->PlayBGM(type);
}

void BattleSound::Effect(SoundType type, float volume) {
  if (registered != nullptr) registered->PlaySFX(type, volume);
}

}  // namespace vanguard
