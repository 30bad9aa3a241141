/*
 * Checks the game's enumerations, the conversion between cost and reward types, and which passives
 * count as self passives. A templated helper walks an enumeration by index and sends each value
 * through printing, parsing and integer conversion. The tests after it tie selected names to their
 * values, rebuild the regular block of passives from a rule, and show that parsing matches letter
 * for letter. Spellings such as Theif and RegistKnockback are therefore part of what is tested.
 */
#include "definitions/enums.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>
#include <utility>

#include "definitions/character_value.h"
#include "definitions/convert_type.h"

namespace vanguard {
namespace {

// Every value of an enumeration prints its name, and the name and the value both read
// back as that value; values past the end are undefined and print nothing.
template <GameEnum E>
void ExpectRoundTrip(size_t expectedCount) {
  // E{} only tells EnumNames which enumeration is meant. The list is indexed by value, so an
  // enumeration has to run from 0 without gaps to pass.
  const auto names = EnumNames(E{});
  // A failed ASSERT returns from this helper only, so the caller still goes on to the next
  // enumeration.
  ASSERT_EQ(names.size(), expectedCount);
  for (size_t i = 0; i < names.size(); ++i) {
    const auto value = static_cast<E>(i);
    SCOPED_TRACE(std::string(names[i]));
    EXPECT_TRUE(IsDefined(value));
    EXPECT_EQ(ToString(value), names[i]);
    EXPECT_EQ(ParseEnum<E>(ToString(value)), value);
    EXPECT_EQ(EnumFromInt<E>(static_cast<int64_t>(i)), value);
  }
  // The first value past the end, for example 7 for ClassType, whose seven values run from 0 to 6.
  // It prints as empty text and empty text parses to nothing, so an undefined value cannot come
  // back as a defined one.
  const auto past = static_cast<E>(static_cast<int32_t>(expectedCount));
  EXPECT_FALSE(IsDefined(past));
  EXPECT_EQ(ToString(past), "");
  EXPECT_FALSE(IsDefined(static_cast<E>(-1)));
  EXPECT_EQ(EnumFromInt<E>(static_cast<int64_t>(expectedCount)), std::nullopt);
  EXPECT_EQ(EnumFromInt<E>(-1), std::nullopt);
  EXPECT_EQ(ParseEnum<E>(""), std::nullopt);
}

// The counts are literals, so adding or removing an enumerator fails here until its count is
// changed as well.
TEST(EnumsTest, EveryValueOfEveryEnumerationRoundTrips) {
  ExpectRoundTrip<CostType>(8);
  ExpectRoundTrip<RewardType>(8);
  ExpectRoundTrip<ClassType>(7);
  ExpectRoundTrip<StatType>(6);
  ExpectRoundTrip<PassiveType>(85);
  ExpectRoundTrip<QuestType>(8);
  ExpectRoundTrip<TreasureOpenCost>(5);
  ExpectRoundTrip<CharacterDropClassType>(22);
  ExpectRoundTrip<AnimationType>(6);
  ExpectRoundTrip<SoundType>(27);
  ExpectRoundTrip<ModelKind>(4);
}

TEST(EnumsTest, NamesAndValuesAreTheFixedOnes) {
  const std::tuple<std::string_view, int32_t, std::string_view> cases[] = {
      {ToString(CostType::ADSkip), 5, "ADSkip"},
      {ToString(CostType::AD), 7, "AD"},
      {ToString(RewardType::Treasure), 5, "Treasure"},
      {ToString(RewardType::PremiumTicket), 7, "PremiumTicket"},
      {ToString(ClassType::Theif), 5, "Theif"},
      {ToString(ClassType::Lancer), 6, "Lancer"},
      {ToString(StatType::CriticalDamage), 5, "CriticalDamage"},
      {ToString(PassiveType::ResistKnockback_Self), 5, "ResistKnockback_Self"},
      {ToString(PassiveType::Self_End), 6, "Self_End"},
      {ToString(PassiveType::DailyResetCount), 79, "DailyResetCount"},
      {ToString(PassiveType::ResetPointBonus), 84, "ResetPointBonus"},
      {ToString(QuestType::ADView), 7, "ADView"},
      {ToString(TreasureOpenCost::AD), 4, "AD"},
      {ToString(CharacterDropClassType::Novice_theif), 5, "Novice_theif"},
      {ToString(CharacterDropClassType::theif_Lancer), 21, "theif_Lancer"},
      {ToString(AnimationType::Dead), 5, "Dead"},
      {ToString(SoundType::nothing), 0, "nothing"},
      {ToString(SoundType::swordattack), 23, "swordattack"},
      {ToString(SoundType::lancerattack), 26, "lancerattack"},
  };
  for (const auto& [printed, value, name] : cases) EXPECT_EQ(printed, name) << value;
  // The parsed value is compared with a plain number, so moving an enumerator fails even when its
  // name still parses.
  EXPECT_EQ(static_cast<int32_t>(*ParseEnum<SoundType>("swordattack")), 23);
  EXPECT_EQ(static_cast<int32_t>(*ParseEnum<CharacterDropClassType>("Priest_Lancer")), 20);
}

// The party-wide group follows a rule: family base + variant offset, named
// "<family>_<variant>". Built here from the rule, so a slip in the table shows.
TEST(EnumsTest, PassiveFamiliesFollowTheirBaseAndOffsetRule) {
  // Each base is the previous one plus the 12 variants: 7, 19, 31 and so on to 67. The last family
  // ends at 67 + 11 = 78, right before DailyResetCount at 79.
  const std::pair<std::string_view, int32_t> families[] = {
      {"AttackRate", 7},      {"AttackSpeed", 19}, {"CriticalChance", 31},
      {"CriticalDamage", 43}, {"MoveSpeed", 55},   {"RegistKnockback", 67}};
  // The position in this array is the offset, so the order matters. AttackRate_theif is at index 6
  // and must be 7 + 6 = 13.
  const std::array<std::string_view, 12> variants = {"Total",  "Fighter", "Knight", "Witch",
                                                     "Archer", "Priest",  "theif",  "Lancer",
                                                     "Grade1", "Grade2",  "Grade3", "Grade4"};
  for (const auto& [family, base] : families) {
    for (int32_t offset = 0; offset < 12; ++offset) {
      const std::string name = std::string(family) + "_" + std::string(variants[offset]);
      const auto parsed = ParseEnum<PassiveType>(name);
      // Has to be an ASSERT, because the next line dereferences the optional.
      ASSERT_TRUE(parsed.has_value()) << name;
      EXPECT_EQ(static_cast<int32_t>(*parsed), base + offset) << name;
    }
  }
}

// Near misses that must not parse: a changed case, a corrected spelling, a family spelled as in
// the other passive group, a trailing space that is not trimmed, and a name that belongs to
// RewardType instead of CostType.
TEST(EnumsTest, ParsingIsExactAboutCaseAndSpelling) {
  EXPECT_EQ(ParseEnum<ClassType>("theif"), std::nullopt);
  EXPECT_EQ(ParseEnum<ClassType>("Thief"), std::nullopt);
  EXPECT_EQ(ParseEnum<PassiveType>("AttackRate_Theif"), std::nullopt);
  EXPECT_EQ(ParseEnum<PassiveType>("ResistKnockback_Total"), std::nullopt);
  EXPECT_EQ(ParseEnum<PassiveType>("RegistKnockback_Self"), std::nullopt);
  EXPECT_EQ(ParseEnum<SoundType>("Button"), std::nullopt);
  EXPECT_EQ(ParseEnum<CostType>("Gold "), std::nullopt);
  EXPECT_EQ(ParseEnum<CostType>("Treasure"), std::nullopt);
}

TEST(ConvertTypeTest, CostsAndRewardsMapByMeaningNotByValue) {
  // The two enumerations number their values differently: 5 is ADSkip as a cost but Treasure as a
  // reward, so a plain cast would give the wrong type. AD has no reward of its own and becomes
  // Gold, as does the undefined value 42.
  const std::pair<CostType, RewardType> cases[] = {
      {CostType::Gold, RewardType::Gold},
      {CostType::ResetPoint, RewardType::ResetPoint},
      {CostType::Gem, RewardType::Gem},
      {CostType::NCoupon, RewardType::NCoupon},
      {CostType::PCoupon, RewardType::PCoupon},
      {CostType::ADSkip, RewardType::ADSkip},
      {CostType::PremiumTicket, RewardType::PremiumTicket},
      {CostType::AD, RewardType::Gold},
      {static_cast<CostType>(42), RewardType::Gold},
  };
  for (const auto& [cost, reward] : cases) {
    EXPECT_EQ(ConvertType::GetRewardType(cost), reward) << static_cast<int32_t>(cost);
  }
  // Treasure has no matching cost, so it falls back to Gold, and so does an undefined value.
  EXPECT_EQ(ConvertType::GetCostType(RewardType::Treasure), CostType::Gold);
  EXPECT_EQ(ConvertType::GetCostType(RewardType::ADSkip), CostType::ADSkip);
  EXPECT_EQ(ConvertType::GetCostType(RewardType::PremiumTicket), CostType::PremiumTicket);
  EXPECT_EQ(ConvertType::GetCostType(static_cast<RewardType>(-3)), CostType::Gold);
}

// Treasure is the one reward that loses its meaning on the way: it becomes the cost Gold, which
// converts back to the reward Gold.
TEST(ConvertTypeTest, RewardToCostAndBackKeepsEveryRewardButTreasure) {
  for (size_t i = 0; i < EnumNames(RewardType{}).size(); ++i) {
    const auto reward = static_cast<RewardType>(i);
    const RewardType back = ConvertType::GetRewardType(ConvertType::GetCostType(reward));
    EXPECT_EQ(back, reward == RewardType::Treasure ? RewardType::Gold : reward) << ToString(reward);
  }
}

TEST(CharacterValueTest, OnlyTheSixSelfTypesAreSelfPassives) {
  EXPECT_EQ(CharacterValue::ClassCount, 7);
  // Ties the constant to the enumeration, so a new class cannot be added without updating
  // ClassCount.
  EXPECT_EQ(static_cast<size_t>(CharacterValue::ClassCount), EnumNames(ClassType{}).size());
  for (size_t i = 0; i < EnumNames(PassiveType{}).size(); ++i) {
    const auto type = static_cast<PassiveType>(i);
    EXPECT_EQ(CharacterValue::IsSelfPassive(type), i < 6) << ToString(type);
  }
  // The boundary from both sides: value 5 is the last self passive, while Self_End at 6 is a
  // defined, named value that is not one.
  EXPECT_TRUE(CharacterValue::IsSelfPassive(PassiveType::ResistKnockback_Self));
  EXPECT_FALSE(CharacterValue::IsSelfPassive(PassiveType::Self_End));
}

}  // namespace
}  // namespace vanguard
