/*
 * GetMachine supplies the hero on the first call, not during construction.
 */
#include "battle/character_state.h"

#include "battle/character.h"

namespace vanguard {

Character& CharacterState::character() {
  if (character_ == nullptr) character_ = GetMachine<Character>();
  return *character_;
}

}  // namespace vanguard
