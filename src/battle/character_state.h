#pragma once

#include "battle/state.h"

namespace vanguard {

class Character;

// The base of a hero's states: reaches the hero once and keeps it.
class CharacterState : public State {
 protected:
  CharacterState() = default;
  Character& character();

 private:
  Character* character_ = nullptr;
};

}  // namespace vanguard
