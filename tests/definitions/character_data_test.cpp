/*
 * Pins the combat and upgrade numbers of CharacterData against literals, so a change to one of its
 * tables has to be matched here. Attack lookups read the type and grade of an instance, which a
 * small builder supplies. Level costs, awakening needs and leftover copies are static lookups on
 * plain integers. Several cases pass values outside the tables and expect a fixed result, because
 * callers may hand over levels, steps or grades that were never range-checked.
 */
#include "definitions/character_data.h"

#include <gtest/gtest.h>

#include <tuple>

namespace vanguard {
namespace {

// Leaves the other fields at their defaults, so the attack lookups are seen to depend on type and
// grade alone.
CharacterData Hero(ClassType type, int32_t grade) {
  CharacterData data;
  data.type = type;
  data.grade = grade;
  return data;
}

TEST(CharacterDataTest, AttackComesFromTheClassAndGradeTables) {
  const std::tuple<ClassType, int32_t, int32_t, float> cases[] = {
      {ClassType::Fighter, 1, 130, 3.0f}, {ClassType::Fighter, 4, 190, 4.5f},
      {ClassType::Knight, 2, 105, 2.5f},  {ClassType::Knight, 4, 130, 3.2f},
      {ClassType::Witch, 3, 190, 4.4f},   {ClassType::Witch, 4, 210, 5.0f},
      {ClassType::Archer, 1, 105, 2.4f},  {ClassType::Archer, 3, 135, 3.2f},
      {ClassType::Priest, 2, 70, 1.7f},   {ClassType::Priest, 4, 90, 2.2f},
      {ClassType::Theif, 1, 70, 1.7f},    {ClassType::Theif, 3, 95, 2.2f},
      {ClassType::Lancer, 2, 135, 3.2f},  {ClassType::Lancer, 4, 170, 4.1f},
  };
  for (const auto& [type, grade, attack, perLevel] : cases) {
    const CharacterData hero = Hero(type, grade);
    EXPECT_EQ(hero.attackPower(), attack) << ToString(type) << grade;
    EXPECT_FLOAT_EQ(hero.attackPower_add(), perLevel) << ToString(type) << grade;
  }
}

TEST(CharacterDataTest, BaseAttackGrowsPerLevel) {
  const CharacterData witch = Hero(ClassType::Witch, 4);
  // Level 1 adds nothing; level 100 adds 99 steps of 5.0 to the base 210, giving 705.
  EXPECT_FLOAT_EQ(witch.GetBaseAttack(1), 210.0f);
  EXPECT_FLOAT_EQ(witch.GetBaseAttack(100), 705.0f);
}

TEST(CharacterDataTest, LevelUpCosts) {
  const std::tuple<int32_t, int32_t> cases[] = {
      {1, 10},
      {2, 15},
      {10, 197},
      {11, 236},
      {30, 1719},
      {31, 1857},
      {50, 6046},
      {51, 6167},
      {70, 8141},
      {71, 8206},
      {90, 9359},
      {91, 9415},
      {99, 9877},
      {100, 9936},
      // Out of range is clamped into the table rather than read past it.
      {0, 10},
      {-5, 10},
      {101, 9936},
  };
  for (const auto& [level, cost] : cases) {
    EXPECT_EQ(CharacterData::GetLevelUpCost(level), cost) << level;
  }
  // The bound is strict because the body also reads level + 1. A pair beyond the last level would
  // compare two clamped, equal costs and fail.
  for (int32_t level = 1; level < CharacterData::kLevelCount; ++level) {
    EXPECT_LT(CharacterData::GetLevelUpCost(level), CharacterData::GetLevelUpCost(level + 1))
        << level;
  }
}

TEST(CharacterDataTest, AwakeningTables) {
  const std::tuple<int32_t, int32_t, int32_t, int32_t> cases[] = {
      // grade, step, copies, gems
      {1, 0, 4, 100},  {1, 5, 400, 250}, {2, 1, 7, 240}, {2, 4, 100, 410},
      {3, 2, 12, 570}, {3, 3, 27, 690},  {4, 0, 2, 800}, {4, 5, 80, 2000},
  };
  for (const auto& [grade, step, copies, gems] : cases) {
    EXPECT_EQ(CharacterData::AwakenRequiredCount(grade, step), copies) << grade << "/" << step;
    EXPECT_EQ(CharacterData::AwakenPriceAmethyst(grade, step), gems) << grade << "/" << step;
  }
  // Rebirth-point prices start at 500 and double along both the steps and the grades.
  for (int32_t grade = 1; grade <= 4; ++grade) {
    for (int32_t step = 0; step < 6; ++step) {
      // Grade 1 step 0 costs 500, grade 2 step 0 and grade 1 step 1 both cost 1000, and grade 4
      // step 5 costs 500 << 8 = 128000.
      EXPECT_EQ(CharacterData::AwakenPriceRebirthPoint(grade, step), 500 << (grade - 1 + step))
          << grade << "/" << step;
    }
  }
}

TEST(CharacterDataTest, CopiesLeftAfterAwakening) {
  // Steps 0 and 1 of grade 4 have been paid: 2 copies, then 3, which leaves 5 of 10.
  EXPECT_EQ(CharacterData::GetCurrentCount(4, 2, 10), 5);
  for (int32_t grade = 1; grade <= 4; ++grade) {
    EXPECT_EQ(CharacterData::GetCurrentCount(grade, 0, 17), 17);
  }
  // The copies that reach the last step from nothing.
  const std::tuple<int32_t, int32_t> toLastStep[] = {{1, 624}, {2, 440}, {3, 366}, {4, 142}};
  for (const auto& [grade, total] : toLastStep) {
    EXPECT_EQ(CharacterData::GetCurrentCount(grade, 6, total), 0) << grade;
  }
  // Beyond the last step nothing more is consumed; grades are clamped into 1..4.
  EXPECT_EQ(CharacterData::GetCurrentCount(1, 9, 624), 0);
  EXPECT_EQ(CharacterData::GetCurrentCount(7, 6, 142), 0);
  // A negative step consumes nothing, just like step 0.
  EXPECT_EQ(CharacterData::GetCurrentCount(2, -1, 3), 3);
}

TEST(CharacterDataTest, OutOfRangeLookupsStayInsideTheTables) {
  EXPECT_EQ(CharacterData::AwakenRequiredCount(0, 0), 4);
  // Both indexes are too high and land on grade 4, step 5.
  EXPECT_EQ(CharacterData::AwakenRequiredCount(5, 6), 80);
  EXPECT_EQ(CharacterData::AwakenPriceAmethyst(4, 6), 2000);
  EXPECT_EQ(CharacterData::AwakenPriceRebirthPoint(-1, -1), 500);
  EXPECT_EQ(Hero(ClassType::Witch, 9).attackPower(), 210);
  // A class value outside the enumerators still yields a usable attack instead of reading past the
  // table.
  EXPECT_EQ(Hero(static_cast<ClassType>(12), 1).attackPower(), 115);
}

}  // namespace
}  // namespace vanguard
