#pragma once

#include "battle/character_state.h"

namespace vanguard {

// Standing still: starts the next attack cycle at once when the target is ready and in
// range, otherwise runs to it. Without a ready target the hero stays where it is.
class CharacterIdleState final : public CharacterState {
 public:
  float attackRange = 1.0f;

  void Enter() override;
  void Execute() override;
};

}  // namespace vanguard
