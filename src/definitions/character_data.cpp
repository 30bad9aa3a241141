/*
 * Holds the hero balance tables and the lookups over them: attack by class and grade, awakening
 * needs and prices by grade and step, and level-up gold. Every table index is clamped first, so an
 * out-of-range grade, class, step or level reads the nearest edge entry instead of leaving the
 * array.
 */
#include "definitions/character_data.h"

#include <algorithm>
#include <array>

namespace vanguard {
namespace {

using GradeRow = std::array<int32_t, CharacterData::kGradeCount>;
using StepRow = std::array<int32_t, CharacterData::kAwakenSteps>;

// Rows by ClassType value, columns by grade - 1.
constexpr std::array<GradeRow, 7> kAttackPower = {{
    {130, 150, 170, 190},  // Fighter
    {90, 105, 120, 130},   // Knight
    {145, 165, 190, 210},  // Witch
    {105, 120, 135, 150},  // Archer
    {60, 70, 80, 90},      // Priest
    {70, 80, 95, 105},     // Theif
    {115, 135, 155, 170},  // Lancer
}};

// Attack gained per level above the first. Rows and columns must line up with kAttackPower, since
// the same two indices read both.
constexpr std::array<std::array<float, CharacterData::kGradeCount>, 7> kAttackPowerAdd = {{
    {3.0f, 3.5f, 4.0f, 4.5f},  // Fighter
    {2.1f, 2.5f, 2.8f, 3.2f},  // Knight
    {3.3f, 3.9f, 4.4f, 5.0f},  // Witch
    {2.4f, 2.8f, 3.2f, 3.6f},  // Archer
    {1.4f, 1.7f, 1.9f, 2.2f},  // Priest
    {1.7f, 1.9f, 2.2f, 2.5f},  // Theif
    {2.7f, 3.2f, 3.6f, 4.1f},  // Lancer
}};

// Rows by grade - 1, columns by the current awakening step.
constexpr std::array<StepRow, CharacterData::kGradeCount> kAwakenRequiredCount = {{
    {4, 10, 20, 50, 140, 400},
    {3, 7, 15, 35, 100, 280},
    {2, 5, 12, 27, 80, 240},
    {2, 3, 7, 13, 37, 80},
}};

// Each price is 500 doubled once per grade above 1 and once per step: grade 3 at step 2 costs 500
// x 16 = 8000.
constexpr std::array<StepRow, CharacterData::kGradeCount> kAwakenPriceRebirthPoint = {{
    {500, 1000, 2000, 4000, 8000, 16000},
    {1000, 2000, 4000, 8000, 16000, 32000},
    {2000, 4000, 8000, 16000, 32000, 64000},
    {4000, 8000, 16000, 32000, 64000, 128000},
}};

// Later columns double only roughly from grade to grade (570, then 1150), so an entry cannot be
// derived from its neighbour.
constexpr std::array<StepRow, CharacterData::kGradeCount> kAwakenPriceAmethyst = {{
    {100, 120, 140, 170, 200, 250},
    {200, 240, 280, 340, 410, 500},
    {400, 480, 570, 690, 820, 1000},
    {800, 960, 1150, 1380, 1650, 2000},
}};

// Entry L - 1 is the gold price of the level-up from L to L + 1.
constexpr std::array<int32_t, CharacterData::kLevelCount> kLevelUpCost = {
    10,   15,   23,   34,   51,   76,   114,  137,  164,  197,   // 1-10
    236,  283,  340,  374,  412,  453,  498,  548,  603,  663,   // 11-20
    729,  802,  882,  970,  1067, 1174, 1292, 1421, 1563, 1719,  // 21-30
    1857, 2005, 2166, 2339, 2526, 2728, 2946, 3182, 3437, 3711,  // 31-40
    3897, 4092, 4297, 4511, 4737, 4974, 5222, 5484, 5758, 6046,  // 41-50
    6167, 6290, 6416, 6544, 6675, 6808, 6945, 7083, 7225, 7370,  // 51-60
    7443, 7518, 7593, 7669, 7746, 7823, 7901, 7980, 8060, 8141,  // 61-70
    8206, 8271, 8338, 8404, 8471, 8539, 8608, 8676, 8746, 8816,  // 71-80
    8869, 8922, 8975, 9029, 9083, 9138, 9193, 9248, 9303, 9359,  // 81-90
    9415, 9472, 9529, 9586, 9643, 9701, 9760, 9818, 9877, 9936,  // 91-100
};

size_t GradeIndex(int32_t grade) {
  return static_cast<size_t>(std::clamp(grade, 1, CharacterData::kGradeCount) - 1);
}

// The bound 6 is the last of the seven class rows; a new class needs it raised along with both
// attack tables.
size_t ClassIndex(ClassType type) {
  return static_cast<size_t>(std::clamp(static_cast<int32_t>(type), 0, 6));
}

// A step of kAwakenSteps reads the last column again, so the result alone does not tell that no
// step is left.
size_t StepIndex(int32_t step) {
  return static_cast<size_t>(std::clamp(step, 0, CharacterData::kAwakenSteps - 1));
}

}  // namespace

int32_t CharacterData::attackPower() const {
  return kAttackPower[ClassIndex(type)][GradeIndex(grade)];
}

float CharacterData::attackPower_add() const {
  return kAttackPowerAdd[ClassIndex(type)][GradeIndex(grade)];
}

// Level 1 is the bare base: a grade 1 Fighter has 130 there and 130 + 3.0 x 9 = 157 at level 10.
// The level is not clamped here.
float CharacterData::GetBaseAttack(int32_t level) const {
  return static_cast<float>(attackPower()) + attackPower_add() * static_cast<float>(level - 1);
}

// Level 100 and above still return the last entry, 9936.
int32_t CharacterData::GetLevelUpCost(int32_t currentLevel) {
  return kLevelUpCost[static_cast<size_t>(std::clamp(currentLevel, 1, kLevelCount) - 1)];
}

int32_t CharacterData::AwakenRequiredCount(int32_t grade, int32_t currentAwaken) {
  return kAwakenRequiredCount[GradeIndex(grade)][StepIndex(currentAwaken)];
}

int32_t CharacterData::AwakenPriceRebirthPoint(int32_t grade, int32_t currentAwaken) {
  return kAwakenPriceRebirthPoint[GradeIndex(grade)][StepIndex(currentAwaken)];
}

int32_t CharacterData::AwakenPriceAmethyst(int32_t grade, int32_t currentAwaken) {
  return kAwakenPriceAmethyst[GradeIndex(grade)][StepIndex(currentAwaken)];
}

// Subtracts the needs of the steps already taken: grade 1 at awakening 2 has used 4 + 10 = 14, so
// a total of 20 leaves 6. A total below the used sum gives a negative result.
int32_t CharacterData::GetCurrentCount(int32_t grade, int32_t currentAwaken, int32_t totalCount) {
  const int32_t steps = std::clamp(currentAwaken, 0, kAwakenSteps);
  int32_t used = 0;
  for (int32_t step = 0; step < steps; ++step) used += AwakenRequiredCount(grade, step);
  return totalCount - used;
}

}  // namespace vanguard
