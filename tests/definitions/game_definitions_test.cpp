/*
 * Tests loading of the game's content by writing JSON files to a temporary folder and pointing
 * GameDefinitions at it. One test loads a complete set and checks ordering, lookups, defaults and
 * references between records; another loads a nearly empty set. The last test changes one file of
 * the complete set per case and expects a ResourceError that names the right file and field. All
 * but the nearly empty test start from the same base content, so a change to it affects the lookup
 * checks and the fault cases together.
 */
#include "definitions/game_definitions.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/resources.h"

namespace vanguard {
namespace {

namespace fs = std::filesystem;

using ContentFiles = std::map<std::string, std::string>;

// A small but complete content set: every kind, references between records, records whose
// asset-name order differs from their id or minStage order, defaults left out.
ContentFiles BaseContent() {
  // Keys are paths relative to the content root. Enumerations appear both as names and as numbers
  // (attackSound by name, hitSound 24, hero type 3, openCostType 2), so both forms get loaded.
  // File names are chosen to sort differently from the records: Stage/b.json holds stages 1 to 10
  // and Stage/a.json the rest. Records depend on each other, for example attendance hands out
  // treasure 101 and the archer needs arrow and spark, so removing or renaming one file can break
  // another.
  return {
      {"Model/knight.json",
       R"({"kind": "hero", "appearance": {"glyph": "K"}, "isMelee": true,
           "attackSound": "swordattack", "hitSound": 24})"},
      {"Model/archer.json",
       R"({"kind": "hero",
           "appearance": {"glyph": "A", "weapon": "B", "tint": "#ff8000", "scale": 1.5,
                          "flipX": true},
           "attackRange": 6, "attackDelay": 1.25, "projectile": "arrow", "hitEffect": "spark"})"},
      {"Model/arrow.json", R"({"kind": "projectile", "appearance": {"glyph": "-"}, "speed": 14})"},
      {"Model/spark.json", R"({"kind": "effect", "appearance": {"glyph": "*"}})"},
      {"Model/slime.json",
       R"({"kind": "monster", "appearance": {"glyph": "S"}, "namekey": "monster.slime"})"},
      {"Character/a.json",
       R"({"id": 51001, "type": "Knight", "grade": 1, "model": "knight", "faceSprite": "face_k",
           "characterPassives": [{"awaken": 0, "type": "AttackRate_Self", "amount": 0.05},
                                 {"awaken": 6, "type": "MoveSpeed_theif", "amount": 0.1}]})"},
      {"Character/b.json",
       R"({"id": 33002, "type": 3, "grade": 3, "model": "archer", "faceSprite": "face_a"})"},
      {"Treasure/101.json",
       R"({"nameKey": "t101", "icon": "treasure_101", "grade": 2, "maxLevel": 50,
           "dropMinStage": 30, "dropMaxStage": 9999, "drop": 2.5, "openCostType": "Drop",
           "openCost": 0, "type": "GoldBonus", "value": 0.05, "value_add": 0.01,
           "levelUpType": "Gold", "levelUpCost": 100, "levelUpCost_add": 50})"},
      {"Treasure/20.json",
       R"({"icon": "treasure_20", "grade": 1, "maxLevel": 10, "dropMinStage": 0,
           "dropMaxStage": 0, "drop": 0, "openCostType": "Gem", "openCost": 300,
           "type": "AttackRate_Total", "value": 0.1, "value_add": 0.02, "levelUpType": "Gem",
           "levelUpCost": 50, "levelUpCost_add": 10})"},
      {"Treasure/3.json",
       R"({"icon": "treasure_3", "grade": 1, "maxLevel": 10, "dropMinStage": 0,
           "dropMaxStage": 0, "drop": 0, "openCostType": 2, "openCost": 1000,
           "type": "BuffDuration", "value": 60, "value_add": 30, "levelUpType": "ResetPoint",
           "levelUpCost": 500, "levelUpCost_add": 100})"},
      {"Stage/b.json", R"({"minStage": 1, "maxStage": 10, "monsterModel": "slime"})"},
      {"Stage/a.json",
       R"({"bgm": "stage20", "normalMonsterCount": 8, "minStage": 11, "maxStage": 2147483647,
           "monsterModel": "slime", "defaultHealPoint": 100, "healthPoint_Add": 20,
           "attackRange": 2.5, "moveSpeed": 4, "bossTime": 15, "bossHealthPointRate": 12,
           "Reward_DefaultGold": 5, "Reward_Gold_Add": 3, "Reset_DefaultRP": 10,
           "Reset_RP_Add": 2, "Reset_DefaultGold": 1000, "Reset_Gold_Add": 50})"},
      {"Quest/QuestListData.json",
       R"({"list": [{"goalType": "KillBoss", "goalCount": 3, "rewardType": "Gold",
                     "rewardAmount": 500},
                    {"goalCondition": 10}]})"},
      {"Attendance/AttendanceData.json",
       R"({"rewards": [{"type": "Gem", "count": 100},
                       {"type": "Treasure", "count": 1, "id": 101}]})"},
      {"Gacha/normal.json",
       R"({"nameKey": "gacha.normal", "descKey": "gacha.normal.desc", "costType": "NCoupon",
           "price": 1, "count": 1, "grade_1": 70, "grade_2": 25, "grade_3": 4.5,
           "grade_4": 0.5})"},
      {"Gacha/premium.json",
       R"({"nameKey": "gacha.premium", "descKey": "gacha.premium.desc", "costType": "Gem",
           "price": 300, "type": "Witch_theif", "count": 10, "grade_1": 0, "grade_2": 60,
           "grade_3": 30, "grade_4": 10})"},
  };
}

// A content folder of its own under the temporary directory, removed afterwards.
class ContentFolder final {
 public:
  // Creates the folder and writes every file before the object can be used. Only folders that hold
  // a file are created, so content without models leaves no Model folder at all.
  explicit ContentFolder(const ContentFiles& content) {
    // mkdtemp overwrites the six X characters in place with a unique suffix, so it needs a
    // writable string that ends in them.
    std::string pattern = (fs::temp_directory_path() / "vanguard-defs-XXXXXX").string();
    // Throwing here leaves nothing to clean up: no folder exists yet, and the destructor does not
    // run for an object whose constructor failed.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    for (const auto& [path, text] : content) {
      fs::create_directories((root_ / path).parent_path());
      // The stream is a temporary that closes at the end of this statement, so the text is flushed
      // to disk before the loader reads it.
      std::ofstream(root_ / path) << text;
    }
  }
  ~ContentFolder() {
    // The error_code overload reports failure through its argument. The throwing one could let an
    // exception leave the destructor, which ends the whole test program.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // One object owns one folder. With a copy, the first destructor to run would delete the files
  // the other still points to. Declaring these also suppresses the implicit moves.
  ContentFolder(const ContentFolder&) = delete;
  ContentFolder& operator=(const ContentFolder&) = delete;

  const fs::path& Root() const { return root_; }

 private:
  // Absolute or relative as the temporary directory is given; expected error paths are built by
  // appending a content key to it.
  fs::path root_;
};

// Compares the loaded records with BaseContent field by field, so the literals below have to
// change along with that content. References are checked by pointer: a resolved one must be the
// very record that the Find methods return.
TEST(GameDefinitionsTest, LoadsIndexesAndResolvesEveryKind) {
  const ContentFolder folder(BaseContent());
  // The Resources object is a temporary that is gone after this statement, so everything below is
  // checked on the definitions alone. The folder is declared first and therefore outlives them.
  const auto definitions = GameDefinitions::Load(Resources(folder.Root()));

  // Models, by asset name, with their references resolved.
  ASSERT_EQ(definitions->Models().size(), 5u);
  // Models are sorted by asset name, which is the file name without its extension, so archer comes
  // before arrow.
  EXPECT_EQ(definitions->Models().front()->assetName, "archer");
  const ModelTemplate* archer = definitions->FindModel("archer");
  ASSERT_NE(archer, nullptr);
  EXPECT_FALSE(archer->isMelee);
  EXPECT_FLOAT_EQ(archer->attackRange, 6.0f);
  EXPECT_FLOAT_EQ(archer->attackDelay, 1.25f);
  // The archer's file gives no attackTiming, so 0.5 is the default; isMelee is left out as well
  // and reads as false.
  EXPECT_FLOAT_EQ(archer->attackTiming, 0.5f);
  EXPECT_EQ(archer->projectile, definitions->FindModel("arrow"));
  EXPECT_EQ(archer->hitEffect, definitions->FindModel("spark"));
  EXPECT_EQ(archer->appearance.weapon, "B");
  // The text "#ff8000" becomes one number with red in the highest of the three bytes, then green,
  // then blue.
  EXPECT_EQ(archer->appearance.tint, 0xff8000u);
  EXPECT_FLOAT_EQ(archer->appearance.scale, 1.5f);
  EXPECT_TRUE(archer->appearance.flipX);
  EXPECT_FLOAT_EQ(definitions->FindModel("arrow")->speed, 14.0f);
  EXPECT_EQ(definitions->FindModel("slime")->namekey, "monster.slime");
  const ModelTemplate* knight = definitions->FindModel("knight");
  EXPECT_TRUE(knight->isMelee);
  EXPECT_EQ(knight->attackSound, SoundType::swordattack);
  // The file says 24 where attackSound uses a name; the number is the value right after
  // swordattack, which is 23.
  EXPECT_EQ(knight->hitSound, SoundType::swordhit);
  // A melee hero may leave out its projectile. References that are left out stay null, so code
  // that uses them has to check first.
  EXPECT_EQ(knight->projectile, nullptr);
  EXPECT_EQ(knight->hitEffect, nullptr);
  // A missing tint stays empty instead of turning into some colour, so it can be told apart from
  // an explicit black, which would be 0.
  EXPECT_FALSE(knight->appearance.tint.has_value());
  // An unknown name gives null when looked up here, whereas the same name used as a reference
  // inside a content file makes loading fail.
  EXPECT_EQ(definitions->FindModel("missing"), nullptr);

  // Heroes in id order whatever their file names.
  const auto& heroes = definitions->CharacterDataList();
  ASSERT_EQ(heroes.size(), 2u);
  EXPECT_EQ(heroes[0]->id, 33002);
  EXPECT_EQ(heroes[0]->type, ClassType::Archer);
  // The file holds only the text "archer"; after loading, the hero points to the shared model
  // record.
  EXPECT_EQ(heroes[0]->model, archer);
  EXPECT_TRUE(heroes[0]->characterPassives.empty());
  EXPECT_EQ(heroes[1]->id, 51001);
  EXPECT_EQ(heroes[1]->faceSprite, "face_k");
  ASSERT_EQ(heroes[1]->characterPassives.size(), 2u);
  EXPECT_EQ(heroes[1]->characterPassives[1].awaken, 6);
  EXPECT_EQ(heroes[1]->characterPassives[1].type, PassiveType::MoveSpeed_theif);
  EXPECT_FLOAT_EQ(heroes[1]->characterPassives[0].amount, 0.05f);
  // The list, the dictionary and the Find method must all lead to the same record, not to equal
  // copies.
  EXPECT_EQ(definitions->FindCharacterData(51001), heroes[1]);
  EXPECT_EQ(definitions->CharacterDataDict().at(33002), heroes[0]);
  EXPECT_EQ(definitions->FindCharacterData(1), nullptr);

  // Treasures in numeric id order ("101" < "20" < "3" by name), grouped by opening.
  const auto& treasures = definitions->TreasureDataList();
  ASSERT_EQ(treasures.size(), 3u);
  // A treasure has no id field: the id is its file name read as a number, so 3 comes before 20 and
  // 101, although text order would put "101" first.
  EXPECT_EQ(treasures[0]->id, 3);
  EXPECT_EQ(treasures[1]->id, 20);
  EXPECT_EQ(treasures[2]->id, 101);
  EXPECT_EQ(treasures[2]->assetName, "101");
  EXPECT_EQ(treasures[2]->nameKey, "t101");
  // This treasure's file has no nameKey, which is allowed and gives empty text.
  EXPECT_EQ(treasures[0]->nameKey, "");
  EXPECT_EQ(treasures[0]->openCostType, TreasureOpenCost::ResetPoint);
  EXPECT_FLOAT_EQ(treasures[2]->drop, 2.5f);
  EXPECT_EQ(definitions->FindTreasureData(20), treasures[1]);
  // The base content uses three ways of opening, yet the dictionary has five entries, one for each
  // TreasureOpenCost value. Gold and AD are there with empty lists.
  EXPECT_EQ(definitions->TreasureDataCostDict().size(), 5u);
  EXPECT_EQ(definitions->TreasuresOpenedBy(TreasureOpenCost::Drop),
            std::vector<const TreasureData*>{treasures[2]});
  EXPECT_EQ(definitions->TreasuresOpenedBy(TreasureOpenCost::Gem),
            std::vector<const TreasureData*>{treasures[1]});
  EXPECT_EQ(definitions->TreasuresOpenedBy(TreasureOpenCost::ResetPoint),
            std::vector<const TreasureData*>{treasures[0]});
  EXPECT_TRUE(definitions->TreasuresOpenedBy(TreasureOpenCost::Gold).empty());
  EXPECT_TRUE(definitions->TreasuresOpenedBy(TreasureOpenCost::AD).empty());

  // Stage bands by minStage; the first one shows the defaults.
  const auto& bands = definitions->StageDataList();
  ASSERT_EQ(bands.size(), 2u);
  // File a.json would come first by name, but its band starts at stage 11 and this one at stage 1.
  EXPECT_EQ(bands[0]->assetName, "b");
  EXPECT_EQ(bands[0]->monsterModel, definitions->FindModel("slime"));
  EXPECT_EQ(bands[0]->bgm, SoundType::nothing);
  EXPECT_EQ(bands[0]->normalMonsterCount, 5);
  EXPECT_FLOAT_EQ(bands[0]->attackRange, 3.0f);
  EXPECT_FLOAT_EQ(bands[0]->moveSpeed, 3.0f);
  EXPECT_FLOAT_EQ(bands[0]->bossTime, 10.0f);
  EXPECT_FLOAT_EQ(bands[0]->bossHealthPointRate, 10.0f);
  EXPECT_EQ(bands[0]->Reward_DefaultGold, 0);
  EXPECT_EQ(bands[1]->bgm, SoundType::stage20);
  EXPECT_EQ(bands[1]->Reset_Gold_Add, 50);
  EXPECT_FLOAT_EQ(bands[1]->bossHealthPointRate, 12.0f);
  // Both ends of a band belong to it: stage 10 is still in the first band and 11 is in the second.
  // Stage 0 lies below every band and gives null, while the largest 32-bit integer is still
  // covered because the second band ends exactly there.
  EXPECT_EQ(definitions->FindStage(0), nullptr);
  EXPECT_EQ(definitions->FindStage(1), bands[0]);
  EXPECT_EQ(definitions->FindStage(10), bands[0]);
  EXPECT_EQ(definitions->FindStage(11), bands[1]);
  EXPECT_EQ(definitions->FindStage(2147483647), bands[1]);

  // Quests and attendance by position, with their defaults.
  const auto& quests = definitions->Quests().list;
  ASSERT_EQ(quests.size(), 2u);
  EXPECT_EQ(quests[0].goalType, QuestType::KillBoss);
  EXPECT_EQ(quests[0].goalCount, 3);
  EXPECT_EQ(quests[0].rewardType, CostType::Gold);
  EXPECT_EQ(quests[0].rewardAmount, 500);
  // The second quest sets only goalCondition, so the other values here are defaults: a StageIn
  // goal with count 1 and a reward of 0 Gem. A quest's reward is a CostType, unlike attendance
  // rewards, which use RewardType.
  EXPECT_EQ(quests[1].goalType, QuestType::StageIn);
  EXPECT_EQ(quests[1].goalCondition, 10);
  EXPECT_EQ(quests[1].goalCount, 1);
  EXPECT_EQ(quests[1].rewardType, CostType::Gem);
  EXPECT_EQ(quests[1].rewardAmount, 0);
  const auto& rewards = definitions->Attendance().rewards;
  ASSERT_EQ(rewards.size(), 2u);
  EXPECT_EQ(rewards[0].type, RewardType::Gem);
  EXPECT_EQ(rewards[0].count, 100);
  // The id matters for treasures and may be left out for other rewards, in which case it is 0.
  EXPECT_EQ(rewards[0].id, 0);
  EXPECT_EQ(rewards[1].type, RewardType::Treasure);
  EXPECT_EQ(rewards[1].id, 101);

  // Summon offers by asset name.
  const auto& offers = definitions->CharacterDropDataList();
  ASSERT_EQ(offers.size(), 2u);
  EXPECT_EQ(offers[0]->assetName, "normal");
  // Offer normal has no type, so it takes the default class filter All; premium sets its own.
  EXPECT_EQ(offers[0]->type, CharacterDropClassType::All);
  EXPECT_EQ(offers[0]->costType, CostType::NCoupon);
  EXPECT_FLOAT_EQ(offers[0]->grade_3, 4.5f);
  EXPECT_EQ(offers[1]->type, CharacterDropClassType::Witch_theif);
  EXPECT_EQ(offers[1]->count, 10);
  EXPECT_EQ(definitions->FindCharacterDrop("premium"), offers[1]);
  EXPECT_EQ(definitions->FindCharacterDrop("none"), nullptr);
}

// Only the quest list and the attendance file are supplied. The folders for the other kinds do not
// even exist here, which must count as having no records and not as a fault.
TEST(GameDefinitionsTest, EmptyFoldersGiveEmptyIndexes) {
  const ContentFolder folder({{"Quest/QuestListData.json", R"({"list": []})"},
                              {"Attendance/AttendanceData.json", R"({"rewards": []})"}});
  // Uses the constructor directly, where the test above goes through Load, so both ways of loading
  // are exercised.
  const GameDefinitions definitions{Resources(folder.Root())};
  EXPECT_TRUE(definitions.CharacterDataList().empty());
  EXPECT_TRUE(definitions.StageDataList().empty());
  EXPECT_EQ(definitions.FindStage(1), nullptr);
  // The five groups exist even without a single treasure, so looking up a group never depends on
  // the content.
  EXPECT_EQ(definitions.TreasureDataCostDict().size(), 5u);
  EXPECT_TRUE(definitions.Quests().list.empty());
}

// One change to the base content and the error it must cause. If path is not in the base content,
// the file is added, as Character/c.json is for the duplicate hero. Rows are filled in by
// position, so the order of the fields matters.
struct FaultCase {
  const char* name;
  std::string path;                    // the file replaced (or removed) in the base content
  std::optional<std::string> content;  // none: the file is removed
  std::string field;                   // the field the fault must name ("" for the file)
  std::string fragment;                // a piece of the message that tells the fault apart
  // The default lets a row stop after fragment when the fault is in the changed file itself, which
  // is the usual case.
  std::string faultyFile = "";         // when the fault lies in another file than `path`
};

// Builds the table of faults. Apart from its one mistake a row has to be valid, because the test
// checks which field is reported and another fault found earlier would hide the intended one.
std::vector<FaultCase> FaultCases() {
  // The hero fields without id and braces, so that a row can add its own id and passives around
  // them.
  const std::string hero = R"("type": "Knight", "grade": 1, "model": "knight", "faceSprite": "f")";
  // Leaves out levelUpCost_add on purpose: the row for a missing last field uses this text as it
  // is.
  const std::string treasure =
      R"("icon": "i", "grade": 1, "maxLevel": 5, "dropMinStage": 1, "dropMaxStage": 2, "drop": 1,
         "openCostType": "Drop", "openCost": 0, "type": "GoldBonus", "value": 0.1,
         "value_add": 0.1, "levelUpType": "Gold", "levelUpCost": 1)";
  // Completes the treasure for the rows whose fault is elsewhere. The unknown opening row appends
  // a second openCostType to it and relies on the later one counting.
  const std::string fullTreasure = treasure + R"(, "levelUpCost_add": 1)";
  // Many values sit just outside a limit: class 7 where 6 is the last, awaken 7 in 0..6, grades 0
  // and 5 in 1..4, and 3000000000 above the 32-bit maximum of 2147483647. Faults inside arrays are
  // reported with their index, such as characterPassives[1].awaken. Files 0101.json and 101.json
  // both give treasure id 101; the fault is reported for 101.json, which sorts second, so that row
  // sets faultyFile. An unreadable file, a record that is no object and a bad treasure file name
  // have no field, so theirs is empty.
  return {
      {"unparsable file", "Character/a.json", R"({"id": 51001,)", "", ""},
      {"record not an object", "Gacha/normal.json", "[1, 2]", "", "not a JSON object"},
      {"missing required field", "Character/a.json",
       R"({"id": 51001, "type": "Knight", "grade": 1, "model": "knight"})", "faceSprite",
       "missing"},
      {"wrong JSON type", "Character/a.json",
       R"({"id": 51001, "type": "Knight", "grade": "1", "model": "knight", "faceSprite": "f"})",
       "grade", "integer"},
      {"fraction for an integer", "Stage/b.json",
       R"({"minStage": 1, "maxStage": 10.5, "monsterModel": "slime"})", "maxStage", "integer"},
      {"integer beyond 32 bits", "Stage/b.json",
       R"({"minStage": 1, "maxStage": 3000000000, "monsterModel": "slime"})", "maxStage", "range"},
      {"unknown class name", "Character/a.json",
       R"({"id": 1, "type": "Thief", "grade": 1, "model": "knight", "faceSprite": "f"})", "type",
       "\"Thief\" is not a ClassType name"},
      {"class value out of range", "Character/a.json",
       R"({"id": 1, "type": 7, "grade": 1, "model": "knight", "faceSprite": "f"})", "type",
       "7 is not a ClassType value"},
      {"enumeration as a bool", "Character/a.json",
       R"({"id": 1, "type": true, "grade": 1, "model": "knight", "faceSprite": "f"})", "type",
       "ClassType"},
      {"passive name in the wrong case", "Character/a.json",
       R"({"id": 1, )" + hero +
           R"(, "characterPassives": [{"awaken": 0, "type": "AttackRate_Theif", "amount": 1}]})",
       "characterPassives[0].type", "PassiveType"},
      {"awakening step above 6", "Character/a.json",
       R"({"id": 1, )" + hero +
           R"(, "characterPassives": [{"awaken": 1, "type": 0, "amount": 1}, {"awaken": 7, "type": 0, "amount": 1}]})",
       "characterPassives[1].awaken", "0..6"},
      {"passive without amount", "Character/a.json",
       R"({"id": 1, )" + hero + R"(, "characterPassives": [{"awaken": 1, "type": 0}]})",
       "characterPassives[0].amount", "missing"},
      {"passives not an array", "Character/a.json",
       R"({"id": 1, )" + hero + R"(, "characterPassives": {}})", "characterPassives", "array"},
      {"grade 0", "Character/a.json",
       R"({"id": 1, "type": "Knight", "grade": 0, "model": "knight", "faceSprite": "f"})", "grade",
       "1..4"},
      {"grade 5", "Character/a.json",
       R"({"id": 1, "type": "Knight", "grade": 5, "model": "knight", "faceSprite": "f"})", "grade",
       "1..4"},
      {"duplicate hero id", "Character/c.json", R"({"id": 33002, )" + hero + "}", "id",
       "duplicate hero id 33002"},
      {"unknown hero model", "Character/a.json",
       R"({"id": 1, "type": "Knight", "grade": 1, "model": "paladin", "faceSprite": "f"})", "model",
       "\"paladin\""},
      {"hero model of the wrong kind", "Character/a.json",
       R"({"id": 1, "type": "Knight", "grade": 1, "model": "slime", "faceSprite": "f"})", "model",
       "of kind monster, not hero"},
      {"unknown model kind", "Model/spark.json",
       R"({"kind": "boss", "appearance": {"glyph": "*"}})", "kind", "model kind"},
      {"model without appearance", "Model/spark.json", R"({"kind": "effect"})", "appearance",
       "missing"},
      {"model without glyph", "Model/spark.json",
       R"({"kind": "effect", "appearance": {"scale": 2}})", "appearance.glyph", "missing"},
      {"malformed tint", "Model/spark.json",
       R"({"kind": "effect", "appearance": {"glyph": "*", "tint": "#12345g"}})", "appearance.tint",
       "#rrggbb"},
      {"ranged hero without projectile", "Model/archer.json",
       R"({"kind": "hero", "appearance": {"glyph": "A"}})", "projectile", "ranged"},
      {"projectile of the wrong kind", "Model/archer.json",
       R"({"kind": "hero", "appearance": {"glyph": "A"}, "projectile": "spark"})", "projectile",
       "of kind effect, not projectile"},
      {"unknown hit effect", "Model/archer.json",
       R"({"kind": "hero", "appearance": {"glyph": "A"}, "projectile": "arrow", "hitEffect": "boom"})",
       "hitEffect", "\"boom\""},
      {"unknown sound", "Model/knight.json",
       R"({"kind": "hero", "appearance": {"glyph": "K"}, "isMelee": true, "hitSound": "clang"})",
       "hitSound", "SoundType"},
      {"treasure name not an integer", "Treasure/gold_ring.json", "{" + fullTreasure + "}", "",
       "decimal integer"},
      {"treasure name with a suffix", "Treasure/12a.json", "{" + fullTreasure + "}", "",
       "decimal integer"},
      {"duplicate treasure id", "Treasure/0101.json", "{" + fullTreasure + "}", "",
       "duplicate treasure id 101", "Treasure/101.json"},
      {"treasure missing its last field", "Treasure/7.json", "{" + treasure + "}",
       "levelUpCost_add", "missing"},
      {"unknown opening", "Treasure/7.json", "{" + fullTreasure + R"(, "openCostType": "Free"})",
       "openCostType", "TreasureOpenCost"},
      {"stage without monster", "Stage/b.json", R"({"minStage": 1, "maxStage": 10})",
       "monsterModel", "missing"},
      {"unknown stage monster", "Stage/b.json",
       R"({"minStage": 1, "maxStage": 10, "monsterModel": "dragon"})", "monsterModel",
       "\"dragon\""},
      {"unknown music", "Stage/b.json",
       R"({"minStage": 1, "maxStage": 10, "monsterModel": "slime", "bgm": "stage10"})", "bgm",
       "SoundType"},
      {"quest list missing", "Quest/QuestListData.json", std::nullopt, "", "missing"},
      {"quest list without list", "Quest/QuestListData.json", R"({"quests": []})", "list",
       "missing"},
      {"unknown quest goal", "Quest/QuestListData.json", R"({"list": [{}, {"goalType": "Kill"}]})",
       "list[1].goalType", "QuestType"},
      {"attendance reward without count", "Attendance/AttendanceData.json",
       R"({"rewards": [{"type": "Gem"}]})", "rewards[0].count", "missing"},
      {"attendance reward of a cost-only type", "Attendance/AttendanceData.json",
       R"({"rewards": [{"type": "Gem", "count": 1}, {"type": "AD", "count": 1}]})",
       "rewards[1].type", "RewardType"},
      {"attendance treasure that does not exist", "Attendance/AttendanceData.json",
       R"({"rewards": [{"type": "Treasure", "count": 1, "id": 999}]})", "rewards[0].id",
       "no treasure 999"},
      {"offer without a grade weight", "Gacha/normal.json",
       R"({"nameKey": "n", "descKey": "d", "costType": "Gem", "price": 1, "count": 1,
           "grade_1": 1, "grade_2": 1, "grade_4": 1})",
       "grade_3", "missing"},
      {"offer of an unknown class filter", "Gacha/normal.json",
       R"({"nameKey": "n", "descKey": "d", "costType": "Gem", "price": 1, "count": 1,
           "type": "Novice_Thief", "grade_1": 1, "grade_2": 1, "grade_3": 1, "grade_4": 1})",
       "type", "CharacterDropClassType"},
  };
}

TEST(GameDefinitionsTest, EveryFaultNamesItsFileAndField) {
  for (const FaultCase& fault : FaultCases()) {
    // Adds the row's name to each failure message, since all rows run through the same checks.
    SCOPED_TRACE(fault.name);
    // A fresh copy per row, so that one fault cannot leak into the next.
    ContentFiles content = BaseContent();
    if (fault.content) {
      // Replaces the file if the base content has it and adds it otherwise.
      content[fault.path] = *fault.content;
    } else {
      content.erase(fault.path);
    }
    const ContentFolder folder(content);
    // Only ResourceError is caught. Any other exception leaves the loop and fails the test, so the
    // remaining rows would not run.
    try {
      GameDefinitions definitions{Resources(folder.Root())};
      ADD_FAILURE() << "loaded without a fault";
    } catch (const ResourceError& error) {
      // The file to blame is the changed one unless the row names another, as the duplicate
      // treasure does.
      const std::string file = fault.faultyFile.empty() ? fault.path : fault.faultyFile;
      const std::string message = error.what();
      // Compared as paths and not as text, so repeated separators make no difference. The error
      // must carry the full path, starting at the content root.
      EXPECT_TRUE(fs::path(error.File()) == folder.Root() / file) << error.File();
      // Must match exactly, including the array index and the dotted part, for example
      // list[1].goalType.
      EXPECT_EQ(error.Field(), fault.field);
      EXPECT_NE(message.find(file), std::string::npos) << message;
      // Searching for empty text always succeeds, so rows without a field pass here and rely on
      // the exact comparison of Field above. The same holds below for the unparsable file, whose
      // fragment is empty, so the parser's wording is left open.
      EXPECT_NE(message.find(fault.field), std::string::npos) << message;
      EXPECT_NE(message.find(fault.fragment), std::string::npos) << message;
    }
  }
}

}  // namespace
}  // namespace vanguard
