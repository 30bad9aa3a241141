#pragma once

#include <cstdint>
#include <string>

#include "definitions/enums.h"

namespace vanguard {

// A summon offer.
struct CharacterDropData {
  std::string assetName;

  std::string nameKey;
  std::string descKey;
  CostType costType = CostType::Gold;
  int32_t price = 0;
  CharacterDropClassType type = CharacterDropClassType::All;  // not consulted by the draw
  int32_t count = 0;
  // Relative weights of the grades in the draw.
  float grade_1 = 0.0f;
  float grade_2 = 0.0f;
  float grade_3 = 0.0f;
  float grade_4 = 0.0f;
};

}  // namespace vanguard
