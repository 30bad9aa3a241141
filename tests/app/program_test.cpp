// Runs the game program as a player or CI would and checks what it says and leaves behind.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vanguard {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string output;  // standard output and standard error together
};

Outcome RunProgram(const std::string& arguments) {
  const std::string command =
      std::string("'") + VANGUARD_PROGRAM_vanguard + "' " + arguments + " 2>&1";
  Outcome outcome;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  std::array<char, 4096> buffer{};
  size_t read = 0;
  while ((read = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    outcome.output.append(buffer.data(), read);
  const int raw = pclose(pipe);
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return outcome;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vanguard-program-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TEST_F(ProgramTest, ChecksOurContentCleanly) {
  const Outcome outcome = RunProgram("--check-data");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
}

TEST_F(ProgramTest, HeadlessRunCreatesTheSaveAndSaysItIsHeadless) {
  const Outcome outcome = RunProgram("--headless --lang en --data-dir '" + dir_.string() + "'");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("headless"), std::string::npos) << outcome.output;
  EXPECT_TRUE(fs::exists(dir_ / "save.db"));
}

TEST_F(ProgramTest, DamagedSaveStopsStartUpNamingTheFileAndLeavesItAlone) {
  const fs::path save = dir_ / "save.db";
  { std::ofstream(save, std::ios::binary) << "these are not the saved games you are looking for"; }
  const std::string before = ReadAll(save);

  const Outcome outcome = RunProgram("--headless --data-dir '" + dir_.string() + "'");
  EXPECT_NE(outcome.status, 0);
  EXPECT_NE(outcome.output.find(save.string()), std::string::npos) << outcome.output;
  EXPECT_EQ(ReadAll(save), before);
}

TEST_F(ProgramTest, FaultyContentStopsStartUpNamingTheFileAndField) {
  fs::copy(VANGUARD_CONTENT_DIR, dir_ / "data", fs::copy_options::recursive);
  const fs::path hero = dir_ / "data" / "Character" / "51001.json";
  std::string text = ReadAll(hero);
  const auto at = text.find("\"grade\"");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 7, "\"grode\"");
  { std::ofstream(hero, std::ios::binary) << text; }

  const std::string arguments =
      "--content-dir '" + (dir_ / "data").string() + "' --data-dir '" + dir_.string() + "'";
  for (const std::string& mode : {std::string("--headless"), std::string("--check-data")}) {
    const Outcome outcome = RunProgram(mode + " " + arguments);
    EXPECT_NE(outcome.status, 0) << mode;
    EXPECT_NE(outcome.output.find("51001.json"), std::string::npos)
        << mode << ": " << outcome.output;
    EXPECT_NE(outcome.output.find("grade"), std::string::npos) << mode << ": " << outcome.output;
  }
}

TEST_F(ProgramTest, HelpListsTheFlagsAndUnknownFlagsFail) {
  const Outcome help = RunProgram("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* flag : {"--headless", "--check-data", "--data-dir", "--lang", "--seed"}) {
    EXPECT_NE(help.output.find(flag), std::string::npos) << flag;
  }
  EXPECT_NE(RunProgram("--no-such-flag").status, 0);
  EXPECT_NE(RunProgram("--lang xx").status, 0);
}

// The offscreen picture of a chosen screen, as the window would show it.
TEST_F(ProgramTest, ScreenshotWritesAPictureOfTheChosenScreen) {
  const fs::path data = dir_ / "data";
  const auto shoot = [&](const std::string& name, const std::string& flags) {
    const fs::path file = dir_ / name;
    const Outcome outcome =
        RunProgram("--screenshot '" + file.string() + "' --frames 20 --seed 3 --data-dir '" +
                   data.string() + "_" + name + "' " + flags);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    return ReadAll(file);
  };
  const std::string main = shoot("main.png", "");
  ASSERT_GT(main.size(), 1000u);
  EXPECT_EQ(main.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // The same seed on a fresh save draws the same picture; another screen or a notch does not.
  EXPECT_EQ(shoot("again.png", ""), main);
  EXPECT_NE(shoot("buff.png", "--screen buff"), main);
  EXPECT_NE(shoot("notch.png", "--safe-area 120,0,0,0"), main);
}

TEST_F(ProgramTest, ScreenshotFlagsAreChecked) {
  const std::string file = (dir_ / "x.png").string();
  for (const std::string flags : {"--screen nosuch", "--safe-area 1,2,3", "--safe-area -1,0,0,0",
                                  "--frames 0", "--headless"}) {
    const Outcome outcome = RunProgram("--screenshot '" + file + "' " + flags);
    EXPECT_NE(outcome.status, 0) << flags << ": " << outcome.output;
  }
  EXPECT_FALSE(fs::exists(dir_ / "x.png"));
  const Outcome help = RunProgram("--help");
  for (const char* flag : {"--screenshot", "--frames", "--screen", "--safe-area"}) {
    EXPECT_NE(help.output.find(flag), std::string::npos) << flag;
  }
}

}  // namespace
}  // namespace vanguard
