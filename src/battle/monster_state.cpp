/*
 * The lookup waits for first use, and the state must belong to a Monster.
 */
#include "battle/monster_state.h"

#include "battle/monster.h"

namespace vanguard {

Monster& MonsterState::monster() {
  if (monster_ == nullptr) monster_ = GetMachine<Monster>();
  return *monster_;
}

}  // namespace vanguard
