#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "definitions/enums.h"

namespace vanguard {

// How a model is drawn: an emoji glyph, optionally with a weapon glyph beside it.
struct ModelAppearance {
  std::string glyph;
  std::string weapon;  // empty: none
  // A monster's look in its boss fight: the same model, a mightier figure, so that a boss
  // never reads as a larger common monster. Empty: the boss keeps the common glyph.
  std::string bossGlyph;
  std::optional<uint32_t> tint;  // 0xRRGGBB; none: drawn untinted
  float scale = 1.0f;
  bool flipX = false;
};

// The authored template of a battle model (hero, monster, projectile or effect). Battle
// objects are copied from it. Only the fields of the template's own kind are read from
// content; the others keep their defaults.
struct ModelTemplate {
  std::string assetName;  // also the localization key of a hero's display name
  ModelKind kind = ModelKind::hero;
  ModelAppearance appearance;

  // hero
  bool isMelee = false;
  float attackTiming = 0.5f;
  float attackDelay = 1.0f;
  float attackRange = 1.0f;
  SoundType attackSound = SoundType::nothing;
  SoundType hitSound = SoundType::nothing;
  const ModelTemplate* projectile = nullptr;  // kind projectile; always set on a ranged hero
  const ModelTemplate* hitEffect = nullptr;   // kind effect; may be none

  // monster
  std::string namekey;

  // projectile
  float speed = 10.0f;
};

}  // namespace vanguard
