/*
 * Runs ContentCheck on the authored content, which must be free of faults, and on copies broken on
 * purpose, where the faults must name the right file and field. The fixture gives each test its
 * own temporary folder; a test edits or removes JSON files there, then has the folder checked from
 * disk. Tests that loop over cases restore the folder before each one. Expected messages are
 * matched by a fragment, so wording around it may change. Placeholder syntax is tested directly on
 * strings, without a folder.
 */
#include "definitions/content_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>
#include <nlohmann/json.hpp>

namespace vanguard {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::Field;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

}  // namespace

// Failures print a fault as the check itself does.
void PrintTo(const ContentFault& fault, std::ostream* out) {
  *out << fault.file << ": " << fault.field << ": " << fault.message;
}

namespace {

// Puts one fault on each line, for failure messages where the number of faults is wrong and the
// reader needs to see them all.
std::string Describe(const std::vector<ContentFault>& faults) {
  std::string text;
  for (const ContentFault& fault : faults) {
    text += fault.file + ": " + fault.field + ": " + fault.message + "\n";
  }
  return text;
}

// A private copy of the authored content that a test breaks on purpose.
class ContentCheckFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test name and process id keep the folders apart when several test processes run at once.
    root_ = fs::temp_directory_path() /
            ("vanguard-content-" + std::string(test->name()) + "-" + std::to_string(getpid()));
    Reset();
  }
  void TearDown() override { fs::remove_all(root_); }

  // The old folder has to go first: fs::copy reports an error for a file that already exists, and
  // files a case added or renamed would otherwise survive. Removing a folder that is not there is
  // no error, so SetUp can call this too.
  void Reset() {
    fs::remove_all(root_);
    fs::copy(VANGUARD_CONTENT_DIR, root_, fs::copy_options::recursive);
  }

  std::string Path(const std::string& relative) const { return (root_ / relative).string(); }

  // Each stream is a temporary that closes at the end of its statement. The file is thus fully
  // read before it is opened for writing, and fully written before a check reads it.
  void Edit(const std::string& relative, const std::function<void(nlohmann::json&)>& change) {
    nlohmann::json body;
    std::ifstream(root_ / relative) >> body;
    change(body);
    std::ofstream(root_ / relative) << body.dump(1);
  }
  void Set(const std::string& relative, const std::string& field, nlohmann::json value) {
    // The value is moved into the document, so the change may run just once. A field the file
    // lacks is added.
    Edit(relative, [&](nlohmann::json& body) { body[field] = std::move(value); });
  }
  // Fails when the file does not exist, so content that was renamed cannot turn a test into one
  // that removes nothing. The fatal assertion leaves this helper only; the calling test goes on.
  void Remove(const std::string& relative) { ASSERT_TRUE(fs::remove(root_ / relative)); }

  std::vector<ContentFault> Faults() const { return ContentCheck::CheckFolder(root_); }

  // File and field must match exactly, the message only in part. The default empty fragment is
  // found in every message, so leaving it out checks the place alone.
  static auto FaultAt(const std::string& file, const std::string& field,
                      const std::string& message = "") {
    return AllOf(Field(&ContentFault::file, file), Field(&ContentFault::field, field),
                 Field(&ContentFault::message, HasSubstr(message)));
  }

  fs::path root_;
};

TEST(ContentCheckTest, AuthoredContentHasNoFaults) {
  const auto faults = ContentCheck::CheckFolder(VANGUARD_CONTENT_DIR);
  EXPECT_THAT(faults, IsEmpty()) << Describe(faults);

  std::ostringstream out;
  EXPECT_EQ(ContentCheck::Run(VANGUARD_CONTENT_DIR, out), 0);
  EXPECT_THAT(out.str(), HasSubstr("is in order"));
}

TEST_F(ContentCheckFixture, StageBandFaultsNameTheBandAndField) {
  struct Case {
    std::string band;
    std::string field;
    nlohmann::json value;
    std::string faultBand;
    std::string faultField;
    std::string message;
  };
  // Moving band_0020 from 20 to 22 leaves stages 20 and 21 uncovered, since the band before it
  // ends at 19; moving it to 15 makes it overlap that band instead. In both cases the fault is put
  // on the later band.
  const std::vector<Case> cases = {
      {"band_0020", "minStage", 22, "band_0020", "minStage", "stages 20..21 have no band"},
      {"band_0020", "minStage", 15, "band_0020", "minStage", "overlaps band_0010"},
      {"band_0001", "minStage", 2, "band_0001", "minStage", "stages start at 1"},
      {"band_0010", "maxStage", 8, "band_0010", "maxStage", "below minStage 10"},
      {"band_3000", "maxStage", 9999, "band_3000", "maxStage", "open-ended"},
      {"band_0050", "bgm", "nothing", "band_0050", "bgm", "no music"},
      {"band_0001", "defaultHealPoint", -100, "band_0001", "defaultHealPoint",
       "less than 1 health"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.band + " " + c.field);
    // Without a fresh copy, the fault of an earlier case could satisfy a later one.
    Reset();
    Set("Stage/" + c.band + ".json", c.field, c.value);
    EXPECT_THAT(Faults(),
                Contains(FaultAt(Path("Stage/" + c.faultBand + ".json"), c.faultField, c.message)));
  }
}

TEST_F(ContentCheckFixture, MissingStarterHeroIsReported) {
  Remove("Character/41002.json");
  const auto faults = Faults();
  // The fault is filed under the path the hero should have, although that file is now gone.
  EXPECT_THAT(faults, Contains(FaultAt(Path("Character/41002.json"), "id", "starter hero 41002")));
  // Archer grade 1 still has another hero, so only the starter is missing.
  EXPECT_EQ(faults.size(), 1u) << Describe(faults);
}

TEST_F(ContentCheckFixture, ClassAndGradeWithoutHeroIsReported) {
  Remove("Character/24001.json");  // the only legendary knight
  // No single file is to blame for an empty class and grade, so the fault names the folder.
  EXPECT_THAT(Faults(), Contains(FaultAt(Path("Character"), "type", "no Knight hero of grade 4")));
}

TEST_F(ContentCheckFixture, OfferDrawingAGradeWithoutHeroIsReported) {
  // These are the grade 4 heroes of all seven classes. If one stayed, the grade could still be
  // drawn and the offers would be in order.
  for (const char* id : {"14001", "24001", "34001", "44001", "54001", "64001", "74001"}) {
    Remove(std::string("Character/") + id + ".json");
  }
  // Below a thousandth a weight counts as nothing in the draw.
  Set("Gacha/01_normal_single.json", "grade_4", 0.0005);
  // Offers 02 and 07 keep their authored weights and are reported; offer 01, at 0.0005, no longer
  // counts as drawing grade 4.
  const auto faults = Faults();
  EXPECT_THAT(faults, Contains(FaultAt(Path("Gacha/02_normal_multi.json"), "grade_4",
                                       "draws grade 4, which has no hero")));
  EXPECT_THAT(faults, Contains(FaultAt(Path("Gacha/07_heroic_ticket.json"), "grade_4")));
  EXPECT_THAT(faults, Not(Contains(FaultAt(Path("Gacha/01_normal_single.json"), "grade_4"))));
}

TEST_F(ContentCheckFixture, OfferWeightsAndCountAreChecked) {
  Edit("Gacha/03_premium_single.json", [](nlohmann::json& offer) {
    offer["grade_1"] = -1;
    offer["count"] = 0;
  });
  // Both faults sit in one file and both must be listed, so the check may not stop at the first.
  const auto faults = Faults();
  EXPECT_THAT(faults,
              Contains(FaultAt(Path("Gacha/03_premium_single.json"), "grade_1", "negative")));
  EXPECT_THAT(faults, Contains(FaultAt(Path("Gacha/03_premium_single.json"), "count")));
}

TEST_F(ContentCheckFixture, TreasureFaultsNameTheTreasureAndField) {
  struct Case {
    std::string treasure;
    nlohmann::json changes;
    std::string field;
    std::string message;
  };
  // A case can change several fields at once: treasure 201 is given a drop range and a drop weight
  // together, and the fault is expected on the range. The stage 3 in the first message is the
  // authored dropMinStage of treasure 101.
  const std::vector<Case> cases = {
      {"101", {{"dropMaxStage", 1}}, "dropMaxStage", "below dropMinStage 3"},
      {"101", {{"drop", 0}}, "drop", "never be obtained"},
      {"201", {{"dropMaxStage", 50}, {"drop", 5}}, "dropMaxStage", "attendance treasure"},
      {"301", {{"levelUpType", "AD"}}, "levelUpType", "no balance"},
      {"301", {{"maxLevel", 0}}, "maxLevel", "at least 1"},
      {"303", {{"grade", 5}}, "grade", "outside 1..4"},
      {"302", {{"levelUpCost_add", -10}}, "levelUpCost_add", "negative price"},
      {"401", {{"openCost", -1}}, "openCost", "negative price"},
      {"401", {{"type", "AttackRate_Self"}}, "type", "would apply to no hero"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.treasure + " " + c.field);
    Reset();
    // Merges the listed fields into the treasure and keeps its other fields as authored.
    Edit("Treasure/" + c.treasure + ".json", [&](nlohmann::json& body) { body.update(c.changes); });
    EXPECT_THAT(Faults(),
                Contains(FaultAt(Path("Treasure/" + c.treasure + ".json"), c.field, c.message)));
  }
}

TEST_F(ContentCheckFixture, TreasureNamesAndTabsAreChecked) {
  // 0101 reads as the number 101 but is not its plain decimal form. The fault concerns the file
  // name, so its field is empty.
  fs::rename(root_ / "Treasure/101.json", root_ / "Treasure/0101.json");
  for (const char* id : {"401", "402", "403", "404", "405", "406"}) {
    Remove(std::string("Treasure/") + id + ".json");
  }
  const auto faults = Faults();
  EXPECT_THAT(faults,
              Contains(FaultAt(Path("Treasure/0101.json"), "", "plain decimal id \"101\"")));
  // Removing those six files leaves no treasure opened with Gem, which is again a fault of the
  // folder.
  EXPECT_THAT(faults, Contains(FaultAt(Path("Treasure"), "openCostType", "Gem")));
}

TEST_F(ContentCheckFixture, HeroBonusFaultsNameTheEntry) {
  Edit("Character/51001.json", [](nlohmann::json& hero) {
    // Entries are counted from 0, so this is the second bonus; an awaken of 0 is allowed on the
    // first alone.
    hero["characterPassives"][1]["awaken"] = 0;
    hero["characterPassives"][2]["type"] = "Self_End";
  });
  const auto faults = Faults();
  EXPECT_THAT(faults, Contains(FaultAt(Path("Character/51001.json"), "characterPassives[1].awaken",
                                       "only the first bonus")));
  EXPECT_THAT(faults, Contains(FaultAt(Path("Character/51001.json"), "characterPassives[2].type")));
}

TEST_F(ContentCheckFixture, QuestFaultsNameTheEntry) {
  Edit("Quest/QuestListData.json", [](nlohmann::json& quests) {
    quests["list"][0]["goalCount"] = 0;
    quests["list"][1]["rewardAmount"] = -5;
    quests["list"][2]["goalType"] = "ADView";
  });
  const auto faults = Faults();
  const std::string file = Path("Quest/QuestListData.json");
  EXPECT_THAT(faults, Contains(FaultAt(file, "list[0].goalCount")));
  EXPECT_THAT(faults, Contains(FaultAt(file, "list[1].rewardAmount")));
  EXPECT_THAT(faults, Contains(FaultAt(file, "list[2].goalType", "ADView")));
}

TEST_F(ContentCheckFixture, TextFaultsNameTheTableAndKey) {
  Edit("Localization/ko.json", [](nlohmann::json& ko) {
    ko.erase("ui.tryboss");
    ko.erase("hero_lumi");
    // Arguments are numbered from 0, so {2} asks for a third one that this text is not given.
    ko["ui.dailyresetdesc"] = "{0}/{2}";
  });
  // A key found in English alone is reported against the Korean table, where the text is absent.
  // That is why no fault may name en.json below.
  Edit("Localization/en.json", [](nlohmann::json& en) { en["ui.unused"] = "Only in English"; });
  const auto faults = Faults();
  const std::string ko = Path("Localization/ko.json");
  EXPECT_THAT(faults, Contains(FaultAt(ko, "ui.tryboss", "has no text")));
  EXPECT_THAT(faults, Contains(FaultAt(ko, "hero_lumi", "Character/51001.json model")));
  EXPECT_THAT(faults, Contains(FaultAt(ko, "ui.dailyresetdesc", "names argument 2")));
  EXPECT_THAT(faults, Contains(FaultAt(ko, "ui.unused", "en.json has one")));
  EXPECT_THAT(faults, Not(Contains(Field(&ContentFault::file, Path("Localization/en.json")))))
      << Describe(faults);
}

TEST_F(ContentCheckFixture, LoadFailuresAreOneFaultWithFileAndField) {
  Edit("Attendance/AttendanceData.json",
       [](nlohmann::json& attendance) { attendance["rewards"][3]["id"] = 999; });
  auto faults = Faults();
  // Fatal, because the next line reads the first element.
  ASSERT_EQ(faults.size(), 1u) << Describe(faults);
  EXPECT_THAT(faults[0], FaultAt(Path("Attendance/AttendanceData.json"), "rewards[3].id",
                                 "names no treasure 999"));

  // A broken text table still leaves the definitions checked, and the other way round.
  Reset();
  // Opening the stream empties the file, so the table ends in the middle of an entry and cannot be
  // parsed.
  std::ofstream(root_ / "Localization/ko.json") << "{ \"ui.okay\": ";
  Remove("Character/33002.json");
  faults = Faults();
  EXPECT_THAT(faults, Contains(Field(&ContentFault::file, Path("Localization/ko.json"))));
  EXPECT_THAT(faults, Contains(FaultAt(Path("Character/33002.json"), "id")));
}

TEST_F(ContentCheckFixture, RunPrintsEveryFaultAndFails) {
  Set("Stage/band_0020.json", "minStage", 22);
  Set("Stage/band_0050.json", "bgm", "nothing");
  std::ostringstream out;
  // The result is 1 for failure, not the number of faults, which is 2 here.
  EXPECT_EQ(ContentCheck::Run(root_, out), 1);
  EXPECT_THAT(out.str(), HasSubstr(Path("Stage/band_0020.json") + ": minStage: stages 20..21"));
  EXPECT_THAT(out.str(), HasSubstr(Path("Stage/band_0050.json") + ": bgm: "));
  EXPECT_THAT(out.str(), HasSubstr("2 faults"));
}

TEST(ContentCheckTest, PlaceholdersAreCheckedAgainstTheArguments) {
  struct Case {
    std::string text;
    int32_t arguments;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"Attack +{0:0.#}%", 1, true},
      {"{0} left, {1:00}:{2:00}:{3:00}", 4, true},
      {"{{0}} is a brace", 0, true},
      {"{0,-6}|{0,4:n0}", 1, true},
      {"no placeholder", 0, true},
      {"Stage {0", 1, false},
      {"Stage 0}", 1, false},
      {"{x}", 1, false},
      {"{}", 1, false},
      {"{0,}", 1, false},
      {"{0 }", 1, false},
      {"{0:0{1}", 2, false},
      {"{1}", 1, false},
      {"{0}", 0, false},
  };
  for (const Case& c : cases) {
    // CheckPlaceholders returns a value only when it finds a fault, hence the negation. An index
    // must be below the argument count: {1} fails with one argument, and {0} fails with none.
    EXPECT_EQ(!ContentCheck::CheckPlaceholders(c.text, c.arguments).has_value(), c.valid)
        << c.text << " with " << c.arguments;
  }
}

}  // namespace
}  // namespace vanguard
