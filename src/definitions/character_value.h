#pragma once

#include <cstdint>

#include "definitions/enums.h"

namespace vanguard {

class CharacterValue final {
 public:
  static constexpr int32_t ClassCount = 7;

  // Self types sit below the Self_End marker and apply to their own hero only.
  static constexpr bool IsSelfPassive(PassiveType type) {
    return static_cast<int32_t>(type) < static_cast<int32_t>(PassiveType::Self_End);
  }
};

}  // namespace vanguard
