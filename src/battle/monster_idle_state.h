#pragma once

#include "battle/monster_state.h"

namespace vanguard {

// Between blows: strikes the nearest hero in range or runs to it.
class MonsterIdleState final : public MonsterState {
 public:
  void Execute() override;
};

}  // namespace vanguard
