/*
 * Exercises loading JSON records from a folder tree, and the errors raised when a file is missing
 * or cannot be parsed. The fixture gives each of its tests an empty directory under the system's
 * temporary path; a test fills it through Write and then points a Resources at that root. Failures
 * are judged by the file, field and message that ResourceError carries.
 */
#include "engine/resources.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <fstream>
#include <string>

namespace vanguard {
namespace {

// A content root of its own per test, removed afterwards.
class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test name together keep test processes running at the same time out
    // of each other's directories.
    root_ = std::filesystem::temp_directory_path() /
            ("vanguard_resources_" + std::to_string(getpid()) + "_" + info->name());
    // Process ids get reused, so a run that died before TearDown could have left records here that
    // would upset the counts.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // Creates the parent folders as needed. The stream is a temporary, so the file is flushed and
  // closed by the end of the statement and can be read at once.
  void Write(const std::string& relative, const std::string& text) {
    const auto file = root_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

  std::filesystem::path root_;
};

TEST_F(ResourcesTest, LoadAllOrdersRecordsByAssetNameAndSkipsOtherFiles) {
  // The files are written in the order 51001, 33002, 41002, so neither creation order nor its
  // reverse gives the expected result. The text file and the record in the nested folder must both
  // stay out, which leaves three.
  Write("Character/51001.json", R"({"id": 51001, "grade": 1})");
  Write("Character/33002.json", R"({"id": 33002, "grade": 3})");
  Write("Character/41002.json", R"({"id": 41002, "grade": 4})");
  Write("Character/notes.txt", "not a record");
  Write("Character/Nested/99999.json", R"({"id": 99999})");

  const Resources resources(root_);
  for (const char* folder : {"Character/", "Character"}) {
    const std::vector<ResourceRecord> records = resources.LoadAll(folder);
    ASSERT_EQ(records.size(), 3u) << folder;
    EXPECT_EQ(records[0].assetName, "33002");
    EXPECT_EQ(records[1].assetName, "41002");
    EXPECT_EQ(records[2].assetName, "51001");
    EXPECT_EQ(records[2].body.at("grade"), 1);
    EXPECT_EQ(records[0].file, root_ / "Character" / "33002.json");
  }
}

TEST_F(ResourcesTest, MissingFolderGivesNoRecords) {
  // A missing folder and a missing root both count as empty rather than as an error.
  EXPECT_TRUE(Resources(root_).LoadAll("Treasure/").empty());
  EXPECT_TRUE(Resources(root_ / "absent").LoadAll("Treasure/").empty());
}

TEST_F(ResourcesTest, UnparsableFileNamesTheFileAndThePosition) {
  Write("Stage/1.json", R"({"start": 1})");
  Write("Stage/2.json", "{\n  \"start\": 11,\n  \"end\" 20\n}");
  try {
    Resources(root_).LoadAll("Stage/");
    FAIL() << "a broken record must not load";
  } catch (const ResourceError& error) {
    EXPECT_EQ(error.File(), (root_ / "Stage" / "2.json").string());
    EXPECT_TRUE(error.Field().empty());
    const std::string message = error.what();
    EXPECT_EQ(message.find(error.File() + ": "), 0u) << message;
    EXPECT_NE(message.find("line 3, column"), std::string::npos) << message;
    EXPECT_EQ(message.find("[json."), std::string::npos) << message;
  }
}

TEST_F(ResourcesTest, LoadByNameAndExists) {
  Write("Quest/QuestListData.json", R"({"quests": [1, 2]})");
  const Resources resources(root_);

  const ResourceRecord record = resources.Load("Quest/QuestListData");
  EXPECT_EQ(record.assetName, "QuestListData");
  EXPECT_EQ(record.body.at("quests").size(), 2u);
  EXPECT_TRUE(resources.Exists("Quest/QuestListData"));
  EXPECT_FALSE(resources.Exists("Attendance/AttendanceData"));
  EXPECT_FALSE(resources.Exists("Quest"));  // a folder is not a record

  try {
    resources.Load("Attendance/AttendanceData");
    FAIL() << "a missing record must not load";
  } catch (const ResourceError& error) {
    // The caller gives the name without an extension, while the error reports the full path with
    // .json added.
    EXPECT_EQ(error.File(), (root_ / "Attendance" / "AttendanceData.json").string());
    EXPECT_NE(std::string(error.what()).find("AttendanceData.json: missing"), std::string::npos);
  }

  // An empty file exists but holds no JSON value, so loading it must throw instead of giving an
  // empty record.
  Write("Quest/Empty.json", "");
  EXPECT_THROW(resources.Load("Quest/Empty"), ResourceError);
}

TEST(ResourceErrorTest, MessageNamesFileAndField) {
  const ResourceError withField("data/Character/51001.json", "grade", "must be 1 to 4");
  EXPECT_STREQ(withField.what(), "data/Character/51001.json: field 'grade': must be 1 to 4");
  EXPECT_EQ(withField.File(), "data/Character/51001.json");
  EXPECT_EQ(withField.Field(), "grade");

  // With an empty field name the "field '...'" part drops out, leaving only the file and the
  // reason.
  const ResourceError withoutField("data/Quest/QuestListData.json", "", "missing");
  EXPECT_STREQ(withoutField.what(), "data/Quest/QuestListData.json: missing");
}

}  // namespace
}  // namespace vanguard
