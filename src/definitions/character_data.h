#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "definitions/character_passive.h"
#include "definitions/enums.h"
#include "definitions/model_template.h"

namespace vanguard {

// A hero definition, with the lookups into the fixed tables that every hero shares.
//
// Table lookups clamp their arguments into the tables (grade 1..4, class 0..6, awakening
// step 0..5, level 1..100) so that no argument can read outside them; callers are still
// expected to stay in range (the screens check awaken < 6 before asking for a next step).
struct CharacterData {
  ClassType type = ClassType::Fighter;
  int32_t id = 0;
  const ModelTemplate* model = nullptr;  // kind hero; set for every loaded definition
  std::string faceSprite;
  int32_t grade = 1;
  std::vector<CharacterPassive> characterPassives;

  static constexpr int32_t kGradeCount = 4;
  static constexpr int32_t kAwakenSteps = 6;  // steps 0..5 lead to the last step 6
  static constexpr int32_t kLevelCount = 100;

  int32_t attackPower() const;
  float attackPower_add() const;
  // attackPower + attackPower_add x (level - 1), before bonuses.
  float GetBaseAttack(int32_t level) const;

  // Gold price of the level-up from currentLevel to currentLevel + 1.
  static int32_t GetLevelUpCost(int32_t currentLevel);

  static int32_t AwakenRequiredCount(int32_t grade, int32_t currentAwaken);
  static int32_t AwakenPriceRebirthPoint(int32_t grade, int32_t currentAwaken);
  static int32_t AwakenPriceAmethyst(int32_t grade, int32_t currentAwaken);

  // Copies still available for awakening: totalCount minus the copies the steps
  // 0..currentAwaken-1 consumed (currentAwaken is clamped to 0..6).
  static int32_t GetCurrentCount(int32_t grade, int32_t currentAwaken, int32_t totalCount);
};

}  // namespace vanguard
