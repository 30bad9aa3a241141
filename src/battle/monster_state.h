#pragma once

#include "battle/state.h"

namespace vanguard {

class Monster;

// The base of a monster's states: reaches the monster once and keeps it.
class MonsterState : public State {
 protected:
  MonsterState() = default;
  Monster& monster();

 private:
  Monster* monster_ = nullptr;
};

}  // namespace vanguard
