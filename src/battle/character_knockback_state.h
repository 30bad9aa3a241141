#pragma once

#include "battle/character_state.h"
#include "engine/vector3.h"

namespace vanguard {

// Thrown straight away from the monster, fast, and kept on the field's band of heights.
class CharacterKnockbackState final : public CharacterState {
 public:
  static constexpr float knockbackSpeed = 20.0f;
  static constexpr float minimumY = -1.5f;
  static constexpr float maximumY = 3.0f;

  Vector3 targetPosition;
  float defaultKnockbackDistance = 5.0f;

  void Enter() override;
  void Execute() override;
};

}  // namespace vanguard
