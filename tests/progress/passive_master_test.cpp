/*
 * Exercises the registry of passive bonuses, in which an amount is registered under a source id
 * and a bonus type, summed by type or for one hero, and removed again. The fixture holds one
 * registry and records the types raised by the change event, in order. That event belongs to the
 * class rather than to one registry, so the fixture subscribes without naming its own. Tests that
 * loop over cases build a fresh registry for each, so amounts from one case cannot leak into the
 * next.
 */
#include "progress/passive_master.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/world.h"

namespace vanguard {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The subscription is declared last, so it is destroyed first, before the vector its handler
// writes to.
class PassiveMasterTest : public ::testing::Test {
 protected:
  PassiveMasterTest() {
    subscription_ = PassiveMaster::PassiveValueChanged.Subscribe(
        [this](PassiveType type) { raised.push_back(type); });
  }

  // Sets just the three fields that decide which lists count for a hero: the id picks the self
  // list, the class and grade pick the shared ones.
  static CharacterData Hero(int32_t id, ClassType type, int32_t grade) {
    CharacterData data;
    data.id = id;
    data.type = type;
    data.grade = grade;
    return data;
  }

  // A plain member rather than a component, yet constructing it already makes it
  // PassiveMaster::instance.
  PassiveMaster registry;
  std::vector<PassiveType> raised;

 private:
  Subscription subscription_;
};

// The shared lists exist from the start for the values 0 to 84, so at() finds one for a type
// nobody has registered. The self lists are different: they appear per hero, on demand. An empty
// sum is exactly zero, which is why the comparisons need no tolerance.
TEST_F(PassiveMasterTest, FreshRegistryHasEveryListEmptyAndReadsZero) {
  ASSERT_EQ(registry.passives.size(), 85u);
  for (int32_t value = 0; value < 85; ++value) {
    const auto type = static_cast<PassiveType>(value);
    ASSERT_TRUE(registry.passives.contains(type)) << value;
    EXPECT_THAT(registry.passives.at(type), IsEmpty()) << value;
    EXPECT_EQ(registry.GetBuffValue(type), 0.0f) << value;
  }
  // A hero without any entry reads as zero; the lookup must not insert one on the way, as
  // operator[] on a map would.
  EXPECT_EQ(registry.GetSelfBuffValue(33002, PassiveType::AttackRate_Total), 0.0f);
  EXPECT_EQ(registry.GetCharacterBuffValue(PassiveType::MoveSpeed_Total,
                                           Hero(33002, ClassType::Witch, 3)),
            0.0f);
  // Asking creates nothing.
  EXPECT_THAT(registry.selfPassives, IsEmpty());
}

// The newest registry takes over the static pointer. When it goes, the pointer becomes null and
// does not fall back to the fixture's registry, although that one is still alive.
TEST_F(PassiveMasterTest, InstanceLastsAsLongAsTheRegistryComponent) {
  EXPECT_EQ(PassiveMaster::instance, &registry);
  World world;
  GameObject& scene = GameObject::Create("PassiveMaster");
  auto& onScene = scene.AddComponent<PassiveMaster>();
  EXPECT_EQ(PassiveMaster::instance, &onScene);
  GameObject::Destroy(&scene);
  // The pointer is checked after a step, so the test does not depend on Destroy taking effect at
  // once.
  world.Step(0.02f);
  EXPECT_EQ(PassiveMaster::instance, nullptr);
}

// Each form registers into its own list; a second amount under the same source replaces
// the first, another source adds to it.
TEST_F(PassiveMasterTest, SameSourceReplacesAndOtherSourcesAdd) {
  // One way of registering, together with how to reach the list it fills and the total it feeds,
  // so that the same steps can run over each form.
  struct Case {
    const char* name;
    std::function<void(PassiveMaster&, const std::string&, float)> add;
    // Returns a reference, so the lambdas below spell out a reference return type. A plain lambda
    // would return a copy of the vector, and the reference would be left pointing at a destroyed
    // temporary.
    std::function<const std::vector<Passive>&(const PassiveMaster&)> list;
    std::function<float(const PassiveMaster&)> total;
  };
  const std::vector<Case> cases = {
      {"record form",
       [](PassiveMaster& r, const std::string& id, float v) {
         r.AddPassive(Passive{id, PassiveType::GoldBonus, v});
       },
       [](const PassiveMaster& r) -> const auto& {return r.passives.at(PassiveType::GoldBonus);
}
, [](const PassiveMaster& r) { return r.GetBuffValue(PassiveType::GoldBonus); }
}  // namespace
, {"three-argument form",
   [](PassiveMaster& r, const std::string& id, float v) {
     r.AddPassive(id, PassiveType::GoldBonus, v);
   },
   [](const PassiveMaster& r) -> const auto& {return r.passives.at(PassiveType::GoldBonus);
}  // namespace vanguard
, [](const PassiveMaster& r) { return r.GetBuffValue(PassiveType::GoldBonus); }
}
, {"hero form",
   [](PassiveMaster& r, const std::string& id, float v) {
     r.AddPassive(51001, Passive{id, PassiveType::CriticalChance_Self, v});
   },
   [](const PassiveMaster& r) -> const auto& {return r.selfPassives.at(51001).at(
                                  PassiveType::CriticalChance_Self);
}
, [](const PassiveMaster& r) {
  // The amount was stored under the Self type but is asked for by the family's Total type; the
  // lookup does the conversion.
  return r.GetSelfBuffValue(51001, PassiveType::CriticalChance_Total);
}
}
,
}
;
for (const Case& c : cases) {
  SCOPED_TRACE(c.name);
  // The first two forms fill the same GoldBonus list, so with a shared registry the second would
  // start from the first one's 0.22.
  PassiveMaster fresh;
  c.add(fresh, "t_101", 0.05f);
  c.add(fresh, "t_101", 0.07f);
  // Asserted before indexing, since reading element 0 of an empty vector is undefined. One entry
  // of 0.07 means the second call replaced the first; adding would have given 0.12.
  ASSERT_EQ(c.list(fresh).size(), 1u);
  EXPECT_EQ(c.list(fresh)[0].instanceId, "t_101");
  EXPECT_FLOAT_EQ(c.list(fresh)[0].amount, 0.07f);
  EXPECT_FLOAT_EQ(c.total(fresh), 0.07f);

  c.add(fresh, "t_102", 0.15f);
  EXPECT_EQ(c.list(fresh).size(), 2u);
  // 0.07 from t_101 plus 0.15 from t_102.
  EXPECT_FLOAT_EQ(c.total(fresh), 0.22f);
}
}

TEST_F(PassiveMasterTest, TwoGoldTreasuresSum) {
  registry.AddPassive("t_201", PassiveType::GoldBonus, 0.10f);
  registry.AddPassive("t_202", PassiveType::GoldBonus, 0.15f);
  EXPECT_FLOAT_EQ(registry.GetBuffValue(PassiveType::GoldBonus), 0.25f);
  // Amounts stay within their own type: the 0.25 of gold does not show up under another bonus.
  EXPECT_EQ(registry.GetBuffValue(PassiveType::ResetPointBonus), 0.0f);
}

// The conversion has no error result. A type that is not one of the six family bases, even one
// that is already a Self type, comes back as ResistKnockback_Self, so a caller cannot tell a
// fallback from a real match.
TEST_F(PassiveMasterTest, ConvertSelfTypeMapsFamilyBasesAndFallsBackToKnockback) {
  struct Case {
    PassiveType type;
    PassiveType self;
  };
  // The first six rows are the family bases and the last four take the fallback.
  // RegistKnockback_Total and ResistKnockback_Self are spelled differently but belong to the same
  // family.
  const Case cases[] = {
      {PassiveType::AttackRate_Total, PassiveType::AttackRate_Self},
      {PassiveType::AttackSpeed_Total, PassiveType::AttackSpeed_Self},
      {PassiveType::CriticalChance_Total, PassiveType::CriticalChance_Self},
      {PassiveType::CriticalDamage_Total, PassiveType::CriticalDamage_Self},
      {PassiveType::MoveSpeed_Total, PassiveType::MoveSpeed_Self},
      {PassiveType::RegistKnockback_Total, PassiveType::ResistKnockback_Self},
      {PassiveType::GoldBonus, PassiveType::ResistKnockback_Self},
      {PassiveType::AttackRate_Witch, PassiveType::ResistKnockback_Self},
      {PassiveType::AttackRate_Self, PassiveType::ResistKnockback_Self},
      {PassiveType::Self_End, PassiveType::ResistKnockback_Self},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PassiveMaster::ConvertSelfType(c.type), c.self) << ToString(c.type);
  }
}

// A grade-3 Witch (hero 33002) gets exactly the family's total, Witch and grade-3 lists
// and its own self list; the neighbouring lists and other heroes' bonuses stay out.
TEST_F(PassiveMasterTest, CharacterSumTakesTotalClassGradeAndOwnSelfList) {
  struct Family {
    PassiveType base;
    PassiveType self;
  };
  const Family families[] = {
      {PassiveType::AttackRate_Total, PassiveType::AttackRate_Self},
      {PassiveType::AttackSpeed_Total, PassiveType::AttackSpeed_Self},
      {PassiveType::CriticalChance_Total, PassiveType::CriticalChance_Self},
      {PassiveType::CriticalDamage_Total, PassiveType::CriticalDamage_Self},
      {PassiveType::MoveSpeed_Total, PassiveType::MoveSpeed_Self},
      {PassiveType::RegistKnockback_Total, PassiveType::ResistKnockback_Self},
  };
  const CharacterData witch = Hero(33002, ClassType::Witch, 3);
  for (const Family& f : families) {
    SCOPED_TRACE(ToString(f.base));
    PassiveMaster fresh;
    // Relies on each family being laid out alike in the enum: from the base, +2 is Knight, +3
    // Witch, +7 Lancer, and +9 to +11 are grades 2 to 4. Inserting a type inside a family shifts
    // these offsets.
    const auto at = [&](int32_t offset) {
      return static_cast<PassiveType>(static_cast<int32_t>(f.base) + offset);
    };
    // The four amounts that count double from one to the next, so every subset has its own sum and
    // a wrong total shows which list was missed. A decoy of 1.0 would swamp them.
    fresh.AddPassive("t_1", at(0), 0.01f);   // Total
    fresh.AddPassive("t_2", at(3), 0.02f);   // Witch
    fresh.AddPassive("t_3", at(10), 0.04f);  // Grade3
    fresh.AddPassive(33002, Passive{"c_33002", f.self, 0.08f});
    // Decoys: the Knight and Lancer variants, grades 2 and 4, another hero's self bonus.
    fresh.AddPassive("t_4", at(2), 1.0f);
    fresh.AddPassive("t_5", at(7), 1.0f);
    fresh.AddPassive("t_6", at(9), 1.0f);
    fresh.AddPassive("t_7", at(11), 1.0f);
    fresh.AddPassive(33003, Passive{"c_33003", f.self, 1.0f});

    // Shared lists give 0.01 + 0.02 + 0.04 = 0.07, the self list gives 0.08, and the character sum
    // is both together, 0.15.
    EXPECT_FLOAT_EQ(fresh.GetBuffValue(f.base, witch.type, witch.grade), 0.07f);
    EXPECT_FLOAT_EQ(fresh.GetSelfBuffValue(witch.id, f.base), 0.08f);
    EXPECT_FLOAT_EQ(fresh.GetCharacterBuffValue(f.base, witch), 0.15f);
  }
  // Witch and grade 3 of AttackRate are lists 10 and 17.
  PassiveMaster fresh;
  // Raw numbers on purpose: the offsets above would still agree if the whole family moved, while
  // this also fixes its place in the enum. The base is 7, so 7 + 3 = 10 and 7 + 10 = 17.
  fresh.AddPassive("t_1", static_cast<PassiveType>(10), 0.5f);
  fresh.AddPassive("t_2", static_cast<PassiveType>(17), 0.25f);
  EXPECT_FLOAT_EQ(fresh.GetCharacterBuffValue(PassiveType::AttackRate_Total, witch), 0.75f);
}

TEST_F(PassiveMasterTest, HigherAwakeningStepReplacesLowerOfSameType) {
  const CharacterData hero = Hero(51001, ClassType::Fighter, 1);
  // The party walks steps 0..awaken under the hero's one instance id.
  registry.AddPassive(hero.id, Passive{"c_51001", PassiveType::AttackRate_Self, 0.1f});
  registry.AddPassive(hero.id, Passive{"c_51001", PassiveType::AttackRate_Self, 0.3f});
  // The result is 0.3 and not 0.4, because both steps share one source id and the second replaces
  // the first.
  EXPECT_FLOAT_EQ(registry.GetCharacterBuffValue(PassiveType::AttackRate_Total, hero), 0.3f);
}

TEST_F(PassiveMasterTest, HeroLeavingRemovesItsBonusesAndKeepsOthers) {
  // One source id can sit in several lists at once. Each removal names a type and clears that list
  // alone, so a leaving hero needs one call per bonus.
  const Passive global{"c_33002", PassiveType::AttackSpeed_Total, 0.2f};
  const Passive game{"c_33002", PassiveType::GameSpeed, 0.5f};
  const Passive self{"c_33002", PassiveType::MoveSpeed_Self, 0.3f};
  registry.AddPassive("t_101", PassiveType::AttackSpeed_Total, 0.05f);
  registry.AddPassive(global);
  registry.AddPassive(game);
  registry.AddPassive(33002, self);

  // The removal looks at the source only, not at the amount.
  registry.RemovePassive(Passive{"c_33002", PassiveType::AttackSpeed_Total, 99.0f});
  registry.RemovePassive("c_33002", PassiveType::GameSpeed);
  registry.RemovePassive(33002, self);

  EXPECT_FLOAT_EQ(registry.GetBuffValue(PassiveType::AttackSpeed_Total), 0.05f);
  EXPECT_EQ(registry.GetBuffValue(PassiveType::GameSpeed), 0.0f);
  // Removing the last bonus empties the list but keeps the hero's entry, so at() still works
  // afterwards.
  ASSERT_TRUE(registry.selfPassives.contains(33002));
  EXPECT_THAT(registry.selfPassives.at(33002).at(PassiveType::MoveSpeed_Self), IsEmpty());
  EXPECT_EQ(registry.GetSelfBuffValue(33002, PassiveType::MoveSpeed_Total), 0.0f);

  // Removing for a hero never registered leaves an empty list behind, as adding would.
  registry.RemovePassive(40001, Passive{"c_40001", PassiveType::AttackRate_Self, 0.1f});
  EXPECT_THAT(registry.selfPassives.at(40001).at(PassiveType::AttackRate_Self), IsEmpty());
}

// The event reports a call, not a difference: seven calls raise seven events, including the repeat
// that changes nothing and the removal that finds nothing. A listener must not take an event as
// proof that the total moved.
TEST_F(PassiveMasterTest, EveryRegistrationAndRemovalRaisesTheChangeOnce) {
  registry.AddPassive("t_1", PassiveType::GameSpeed, 0.5f);
  registry.AddPassive("t_1", PassiveType::GameSpeed, 0.5f);  // nothing changes
  registry.AddPassive(Passive{"t_2", PassiveType::BuffDuration, 300.0f});
  registry.AddPassive(7, Passive{"c_7", PassiveType::MoveSpeed_Self, 0.1f});
  registry.RemovePassive("t_9", PassiveType::OfflineLimit);  // nothing to remove
  registry.RemovePassive(Passive{"t_2", PassiveType::BuffDuration, 0.0f});
  registry.RemovePassive(7, Passive{"c_7", PassiveType::MoveSpeed_Self, 0.0f});
  EXPECT_THAT(raised,
              ElementsAre(PassiveType::GameSpeed, PassiveType::GameSpeed, PassiveType::BuffDuration,
                          PassiveType::MoveSpeed_Self, PassiveType::OfflineLimit,
                          PassiveType::BuffDuration, PassiveType::MoveSpeed_Self));
}

// A listener reading the total sees the new amount, not the old one.
TEST_F(PassiveMasterTest, ListenersReadTheNewTotal) {
  std::vector<float> seen;
  Subscription reader = PassiveMaster::PassiveValueChanged.Subscribe(
      [&](PassiveType type) { seen.push_back(registry.GetBuffValue(type)); });
  registry.AddPassive("t_1", PassiveType::GameSpeed, 0.5f);
  registry.AddPassive("t_1", PassiveType::GameSpeed, 0.75f);
  registry.RemovePassive("t_1", PassiveType::GameSpeed);
  // Had the event been raised before the list was updated, the reader would have seen 0, 0.5 and
  // 0.75 instead.
  EXPECT_THAT(seen, ElementsAre(0.5f, 0.75f, 0.0f));
}

}  // namespace
}  // namespace vanguard
