#pragma once

#include "definitions/enums.h"

namespace vanguard {

// The battle's music and sound effects (a band's music, the boss's call, the heroes'
// attacks). The sound service sits above the battle, so the battle speaks through this
// interface, which the sound service serves while it lives; with none there the battle
// is silent.
class BattleSound {
 public:
  virtual ~BattleSound() = default;
  virtual void PlayBGM(SoundType type) = 0;
  virtual void PlaySFX(SoundType type, float volume) = 0;

  static void Register(BattleSound* sound);
  static BattleSound* Registered();
  static void Music(SoundType type);
  static void Effect(SoundType type, float volume = 1.0f);
};

}  // namespace vanguard
