/*
 * Exercises the stateless helpers of CommonLogic: localized names and descriptions, nickname
 * checks, move speeds, passive variants and layer changes. The text tests share the Localization
 * singleton, so their fixture swaps in a small English table and restores the former one, while
 * the remaining tests need no such setup. Most tests walk a table of inputs and expected results
 * and print the input on failure. The variant test also compares enumerator names, which ties the
 * arithmetic on PassiveType to the order of its enumerators.
 */
#include "definitions/common_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/world.h"

namespace vanguard {
namespace {

// Installs an English table for one test and puts the previous one back afterwards.
class CommonLogicTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Localization& localization = Localization::Instance();
    previousLanguage_ = localization.Language();
    // The copy has to be taken before SetTable replaces the contents. With no English table
    // present the member stays empty, and an empty table is what TearDown installs.
    if (const auto* table = localization.TableOf("en")) previousTable_ = *table;
    localization.SetTable("en", {{"ui.gold", "Gold"},
                                 {"ui.resetpoint", "Rebirth Points"},
                                 {"ui.gem", "Amethyst"},
                                 {"ui.adskip", "Ad Skip"},
                                 {"ui.premiumticket", "Premium Ticket"},
                                 {"ui.ad", "Video"},
                                 {"ui.theif", "Thief"},
                                 {"ui.witch", "Witch"},
                                 {"grade3", "Epic"},
                                 {"AttackRate_Total", "Party attack +{0:0.#}%"},
                                 {"BuffDuration", "Buffs last {0} s longer"},
                                 {"GoldBonus", "Gold +{0}%"}});
    localization.SetLanguage("en");
  }

  // Localization outlives the test, so whatever is left in it would reach later tests in the same
  // process. GoogleTest calls this even after a failed assertion in the body.
  void TearDown() override {
    Localization& localization = Localization::Instance();
    localization.SetTable("en", previousTable_);
    localization.SetLanguage(previousLanguage_);
  }

 private:
  Localization::Table previousTable_;
  std::string previousLanguage_;
};

TEST_F(CommonLogicTextTest, NamesComeFromLowerCasedEnumeratorKeys) {
  EXPECT_EQ(CommonLogic::GetCostString(CostType::Gold), "Gold");
  EXPECT_EQ(CommonLogic::GetCostString(CostType::ResetPoint), "Rebirth Points");
  EXPECT_EQ(CommonLogic::GetCostString(CostType::ADSkip), "Ad Skip");
  EXPECT_EQ(CommonLogic::GetCostString(CostType::PremiumTicket), "Premium Ticket");
  EXPECT_EQ(CommonLogic::GetCostString(CostType::AD), "Video");
  // The key follows the enumerator's spelling, ui.theif, and the spelling the player sees comes
  // from the table. Renaming the enumerator would therefore also change the key.
  EXPECT_EQ(CommonLogic::GetClassString(ClassType::Theif), "Thief");
  EXPECT_EQ(CommonLogic::GetClassString(ClassType::Witch), "Witch");
  // Grade keys have no "ui." prefix: grade 3 is looked up as "grade3".
  EXPECT_EQ(CommonLogic::GetGradeString(3), "Epic");
  // A key the table lacks is shown as the key itself, which exposes the key built.
  const LogCapture missingKeys;
  EXPECT_EQ(CommonLogic::GetCostString(CostType::NCoupon), "ui.ncoupon");
  EXPECT_EQ(CommonLogic::GetClassString(ClassType::Lancer), "ui.lancer");
  EXPECT_EQ(CommonLogic::GetGradeString(4), "grade4");
}

TEST_F(CommonLogicTextTest, PassiveDescriptionsFormatTheLocalizedTextWithTheAmount) {
  // Passive keys are the enumerator names with their case kept. A rate is multiplied by 100 before
  // formatting, so 0.125 becomes 12.5, and the text itself supplies the percent sign.
  EXPECT_EQ(CommonLogic::GetPassiveString(PassiveType::AttackRate_Total, 0.125f),
            "Party attack +12.5%");
  EXPECT_EQ(CommonLogic::GetPassiveString(PassiveType::GoldBonus, 0.1f), "Gold +10%");
  // 0.3f x 100 is 30.000002 in float arithmetic; the player sees 30.
  EXPECT_EQ(CommonLogic::GetPassiveString(PassiveType::GoldBonus, 0.3f), "Gold +30%");
  // A bare {0} keeps two decimals here, whereas {0:0.#} in the attack text would cut the amount to
  // one.
  EXPECT_EQ(CommonLogic::GetPassiveString(PassiveType::GoldBonus, 0.0123f), "Gold +1.23%");
  // Plain kinds pass their amount unchanged.
  EXPECT_EQ(CommonLogic::GetPassiveString(PassiveType::BuffDuration, 300.0f),
            "Buffs last 300 s longer");
}

// Rates are scaled by 100 and get a percent sign, while durations and counts keep their amount and
// get no unit. Trailing zeros are dropped: 0.33333 gives 33.33%, but 0.3 gives 30%.
TEST(CommonLogicTest, BuffStringsShowAtMostTwoDecimals) {
  const std::tuple<PassiveType, float, std::string> cases[] = {
      {PassiveType::BuffDuration, 300.0f, "300"},
      {PassiveType::BuffDuration, 1800.0f, "1800"},
      {PassiveType::DailyResetCount, 1.5f, "1.5"},
      {PassiveType::AttackRate_Total, 0.125f, "12.5%"},
      {PassiveType::AttackRate_Total, 0.3f, "30%"},
      {PassiveType::CriticalChance_Grade2, 0.33333f, "33.33%"},
      {PassiveType::GoldBonus, 0.0f, "0%"},
      {PassiveType::GameSpeed, 1.0f, "100%"},
  };
  for (const auto& [type, value, expected] : cases) {
    EXPECT_EQ(CommonLogic::GetBuffString(type, value), expected) << ToString(type) << " " << value;
  }
}

// Letters, digits, spaces, the caret and whole syllables from U+AC00 to U+D7A3 pass; one other
// character or malformed byte sequence rejects the whole text. Empty text passes too, so a minimum
// length has to be enforced separately, as CheckStringLenth does.
TEST(CommonLogicTest, CheckStringAcceptsOnlyNicknameCharacters) {
  // The last case states its length of 3 because a plain literal would end at the null byte and
  // test just "a", which is accepted.
  const std::tuple<std::string, bool> cases[] = {
      {"", true},
      {"Hero 123", true},
      {"a b c", true},
      {"\xEA\xB0\x80\xED\x9E\xA3", true},      // U+AC00 and U+D7A3, the ends of the block
      {"\xED\x95\x9C\xEA\xB8\x80 Kim", true},  // two syllables, a space, letters
      {"top^1", true},
      {"hi!", false},
      {"\xE3\x84\xB1\xE3\x85\x8F", false},  // bare jamo U+3131 U+314F
      {"\xEA\xB0\x80\xE3\x84\xB1", false},  // a syllable then a jamo
      {"\xEA\xAF\xBF", false},              // U+ABFF, just below the block
      {"\xED\x9E\xA4", false},              // U+D7A4, just above it
      {"tab\there", false},
      {"under_score", false},
      {"caf\xC3\xA9", false},  // e with acute, outside the class
      {"\xEA\xB0", false},     // a syllable cut short
      {"\xC0\xA0", false},     // overlong space
      {"\xFF", false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(CommonLogic::CheckString(text), expected) << text;
  }
}

// Both limits are inclusive and count bytes, not characters. Six syllables are 18 bytes and pass,
// seven are 21 and fail, and two are 6 bytes and already meet the minimum of 4.
TEST(CommonLogicTest, CheckStringLenthCountsUtf8Bytes) {
  const std::string syllable = "\xEA\xB0\x80";  // 3 bytes
  auto syllables = [&](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += syllable;
    return text;
  };
  const std::tuple<std::string, bool> cases[] = {
      {"abc", false},
      {"abcd", true},
      {syllables(2), true},
      {syllables(6), true},
      {syllables(7), false},
      {std::string(18, 'x'), true},
      {std::string(19, 'x'), false},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(CommonLogic::CheckStringLenth(text, 4, 18), expected) << text.size() << " bytes";
  }
}

TEST(CommonLogicTest, ClassMoveSpeeds) {
  const std::tuple<ClassType, float> cases[] = {
      {ClassType::Fighter, 3.5f}, {ClassType::Knight, 3.5f},         {ClassType::Witch, 2.5f},
      {ClassType::Archer, 2.5f},  {ClassType::Priest, 2.5f},         {ClassType::Theif, 5.0f},
      {ClassType::Lancer, 3.5f},  {static_cast<ClassType>(7), 1.0f},
  };
  // The value 7 lies just past the seven classes and must fall back to a speed of 1.
  for (const auto& [type, speed] : cases) {
    EXPECT_FLOAT_EQ(CommonLogic::GetMoveSpeed(type), speed) << static_cast<int32_t>(type);
  }
}

TEST(CommonLogicTest, PassiveVariantsOfAFamily) {
  const PassiveType moveSpeed = CommonLogic::GetFamilyBase(PassiveType::MoveSpeed_Self);
  EXPECT_EQ(moveSpeed, PassiveType::MoveSpeed_Total);
  EXPECT_EQ(CommonLogic::GetClassVariant(moveSpeed, ClassType::Theif),
            PassiveType::MoveSpeed_theif);
  // Pins the number as well as the name, so renumbering PassiveType fails here even if the variant
  // arithmetic still agrees with itself.
  EXPECT_EQ(static_cast<int32_t>(PassiveType::MoveSpeed_theif), 61);
  EXPECT_EQ(CommonLogic::GetGradeVariant(moveSpeed, 3), PassiveType::MoveSpeed_Grade3);
  EXPECT_EQ(static_cast<int32_t>(PassiveType::MoveSpeed_Grade3), 65);
  // The self type is spelled Resist and its family Regist, so the two cannot be matched by name.
  EXPECT_EQ(CommonLogic::GetFamilyBase(PassiveType::ResistKnockback_Self),
            PassiveType::RegistKnockback_Total);
  EXPECT_EQ(CommonLogic::GetClassVariant(PassiveType::RegistKnockback_Total, ClassType::Lancer),
            PassiveType::RegistKnockback_Lancer);
  EXPECT_EQ(CommonLogic::GetGradeVariant(PassiveType::CriticalDamage_Total, 4),
            PassiveType::CriticalDamage_Grade4);

  // Every self type, class and grade lands on the variant of the same family by name.
  const std::string_view variantOfClass[] = {"Fighter", "Knight", "Witch", "Archer",
                                             "Priest",  "theif",  "Lancer"};
  for (int32_t self = 0; self < 6; ++self) {
    const PassiveType base = CommonLogic::GetFamilyBase(static_cast<PassiveType>(self));
    const std::string_view total = ToString(base);
    // Must hold before the suffix is cut: "_Total" has six characters, so MoveSpeed_Total leaves
    // MoveSpeed, while another ending would leave a wrong family name.
    ASSERT_TRUE(total.ends_with("_Total")) << total;
    const std::string family(total.substr(0, total.size() - 6));
    // Classes count from 0 and grades from 1. The expected name for class 5 is lower case because
    // the enumerators are, as in MoveSpeed_theif.
    for (int32_t c = 0; c < 7; ++c) {
      EXPECT_EQ(ToString(CommonLogic::GetClassVariant(base, static_cast<ClassType>(c))),
                family + "_" + std::string(variantOfClass[c]));
    }
    for (int32_t grade = 1; grade <= 4; ++grade) {
      EXPECT_EQ(ToString(CommonLogic::GetGradeVariant(base, grade)),
                family + "_Grade" + std::to_string(grade));
    }
  }
}

TEST(CommonLogicTest, ChangeLayersRecursivelyReachesEveryDescendant) {
  World world;
  GameObject& root = GameObject::Create("model");
  GameObject& body = GameObject::Create("body", &root);
  GameObject& weapon = GameObject::Create("weapon", &body);
  GameObject& inactive = GameObject::Create("shadow", &root);
  // Switched off before the call, so the walk has to visit inactive children as well.
  inactive.SetActive(false);
  GameObject& outside = GameObject::Create("other");
  outside.SetLayer(2);

  CommonLogic::ChangeLayersRecursively(root, 5);

  EXPECT_EQ(root.layer(), 5);
  EXPECT_EQ(body.layer(), 5);
  EXPECT_EQ(weapon.layer(), 5);
  EXPECT_EQ(inactive.layer(), 5);
  EXPECT_EQ(outside.layer(), 2);
  // Only the given subtree changes, even when started below the root.
  CommonLogic::ChangeLayersRecursively(body, 8);
  // The walk goes down from the given object and never up, so the parent keeps 5 while the weapon
  // below takes 8.
  EXPECT_EQ(root.layer(), 5);
  EXPECT_EQ(weapon.layer(), 8);
}

}  // namespace
}  // namespace vanguard
