// Runs the game program as a player or CI would and checks what it says and leaves behind.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/sqlite_preferences_store.h"
#include "progress/save_keys.h"
#include "support/child_program.h"

namespace vanguard {
namespace {

namespace fs = std::filesystem;

struct ProgramOutcome {
  int status = -1;
  std::string output;  // standard output and standard error together
};

// A program started with its output in a pipe; Finish reads it to the end and waits.
class Started final {
 public:
  Started(const std::string& program, const std::string& arguments)
      : pipe_(popen(("'" + program + "' " + arguments + " 2>&1").c_str(), "r")) {}
  ~Started() {
    if (pipe_ != nullptr) pclose(pipe_);
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  ProgramOutcome Finish() {
    ProgramOutcome outcome;
    if (pipe_ == nullptr) return outcome;
    std::array<char, 4096> buffer{};
    size_t read = 0;
    while ((read = fread(buffer.data(), 1, buffer.size(), pipe_)) > 0)
      outcome.output.append(buffer.data(), read);
    const int raw = pclose(std::exchange(pipe_, nullptr));
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return outcome;
  }

 private:
  FILE* pipe_;
};

ProgramOutcome RunProgram(const std::string& arguments) {
  return Started(VANGUARD_PROGRAM_vanguard, arguments).Finish();
}

// A game left running, its output in a file; killed when destroyed.
class RunningGame final {
 public:
  RunningGame(const std::vector<std::string>& arguments, const fs::path& output) : output_(output) {
    std::vector<std::string> words{VANGUARD_PROGRAM_vanguard};
    words.insert(words.end(), arguments.begin(), arguments.end());
    pid_ = ChildProgram::Spawn(std::move(words), output);
  }
  ~RunningGame() { Kill(); }
  RunningGame(const RunningGame&) = delete;
  RunningGame& operator=(const RunningGame&) = delete;

  // Whether it has said `text` within ten seconds.
  bool Await(const std::string& text) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream in(output_, std::ios::binary);
      const std::string said{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      if (said.find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void Signal(int signal) const { ::kill(pid_, signal); }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  fs::path output_;
  pid_t pid_ = -1;
};

std::string FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file in the folder with its bytes and its time of last change.
std::map<fs::path, std::pair<std::string, fs::file_time_type>> Snapshot(const fs::path& folder) {
  std::map<fs::path, std::pair<std::string, fs::file_time_type>> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[entry.path()] = {FileBytes(entry.path()), entry.last_write_time()};
    }
  }
  return files;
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
  const ProgramOutcome outcome = RunProgram("--check-data");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
}

TEST_F(ProgramTest, HeadlessRunCreatesTheSaveAndSaysItIsHeadless) {
  const ProgramOutcome outcome =
      RunProgram("--headless --lang en --data-dir '" + dir_.string() + "'");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("headless"), std::string::npos) << outcome.output;
  EXPECT_TRUE(fs::exists(dir_ / "save.db"));
}

TEST_F(ProgramTest, DamagedSaveStopsStartUpNamingTheFileAndLeavesItAlone) {
  const fs::path save = dir_ / "save.db";
  { std::ofstream(save, std::ios::binary) << "these are not the saved games you are looking for"; }
  const std::string before = FileBytes(save);

  const ProgramOutcome outcome = RunProgram("--headless --data-dir '" + dir_.string() + "'");
  EXPECT_NE(outcome.status, 0);
  EXPECT_NE(outcome.output.find(save.string()), std::string::npos) << outcome.output;
  EXPECT_EQ(FileBytes(save), before);
}

TEST_F(ProgramTest, FaultyContentStopsStartUpNamingTheFileAndField) {
  fs::copy(VANGUARD_CONTENT_DIR, dir_ / "data", fs::copy_options::recursive);
  const fs::path hero = dir_ / "data" / "Character" / "51001.json";
  std::string text = FileBytes(hero);
  const auto at = text.find("\"grade\"");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 7, "\"grode\"");
  { std::ofstream(hero, std::ios::binary) << text; }

  const std::string arguments =
      "--content-dir '" + (dir_ / "data").string() + "' --data-dir '" + dir_.string() + "'";
  for (const std::string& mode : {std::string("--headless"), std::string("--check-data")}) {
    const ProgramOutcome outcome = RunProgram(mode + " " + arguments);
    EXPECT_NE(outcome.status, 0) << mode;
    EXPECT_NE(outcome.output.find("51001.json"), std::string::npos)
        << mode << ": " << outcome.output;
    EXPECT_NE(outcome.output.find("grade"), std::string::npos) << mode << ": " << outcome.output;
  }
}

TEST_F(ProgramTest, HelpListsTheFlagsAndUnknownFlagsFail) {
  const ProgramOutcome help = RunProgram("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* flag : {"--headless", "--check-data", "--data-dir", "--lang", "--seed",
                           "--export-save", "--import-save"}) {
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
    const ProgramOutcome outcome =
        RunProgram("--screenshot '" + file.string() + "' --frames 20 --seed 3 --data-dir '" +
                   data.string() + "_" + name + "' " + flags);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    return FileBytes(file);
  };
  const std::string main = shoot("main.png", "");
  ASSERT_GT(main.size(), 1000u);
  EXPECT_EQ(main.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // The same seed on a fresh save draws the same picture; another screen or a notch does not.
  EXPECT_EQ(shoot("again.png", ""), main);
  EXPECT_NE(shoot("buff.png", "--screen buff"), main);
  EXPECT_NE(shoot("notch.png", "--safe-area 120,0,0,0"), main);
  // A tall window holds the phone's frame with room above it: a notch within that room is
  // not in the interface's way, one reaching into the frame is.
  const std::string tall = shoot("tall.png", "--width 720 --height 1600");
  EXPECT_EQ(shoot("tallnotch.png", "--width 720 --height 1600 --safe-area 120,0,0,0"), tall);
  EXPECT_NE(shoot("talldeep.png", "--width 720 --height 1600 --safe-area 220,0,0,0"), tall);
}

TEST_F(ProgramTest, ScreenshotFlagsAreChecked) {
  const std::string file = (dir_ / "x.png").string();
  for (const std::string flags : {"--screen nosuch", "--safe-area 1,2,3", "--safe-area -1,0,0,0",
                                  "--frames 0", "--headless"}) {
    const ProgramOutcome outcome = RunProgram("--screenshot '" + file + "' " + flags);
    EXPECT_NE(outcome.status, 0) << flags << ": " << outcome.output;
  }
  EXPECT_FALSE(fs::exists(dir_ / "x.png"));
  const ProgramOutcome help = RunProgram("--help");
  for (const char* flag : {"--screenshot", "--frames", "--screen", "--safe-area"}) {
    EXPECT_NE(help.output.find(flag), std::string::npos) << flag;
  }
}

// One game per save: a second start on the same folder, in any mode, is refused before it
// opens anything there, while the first plays on; once the first is gone, even killed
// outright, the save is free again.
TEST_F(ProgramTest, ASecondGameOnTheSameSaveIsRefusedAndTouchesNothing) {
  const fs::path save = dir_ / "save";
  RunningGame first({"--headless", "--minutes", "100000", "--data-dir", save.string()},
                    dir_ / "first.out");
  ASSERT_TRUE(first.Await("Headless run:")) << FileBytes(dir_ / "first.out");
  // Held still, so that anything that changes in the folder is the second one's doing.
  first.Signal(SIGSTOP);
  const auto before = Snapshot(save);
  ASSERT_TRUE(before.count(save / "save.db"));
  // A save of another folder's, for the import to be refused on the lock alone.
  const fs::path exported = dir_ / "exported.db";
  ASSERT_EQ(RunProgram("--headless --data-dir '" + (dir_ / "other").string() + "'").status, 0);
  ASSERT_EQ(RunProgram("--export-save '" + exported.string() + "' --data-dir '" +
                       (dir_ / "other").string() + "'")
                .status,
            0);

  const std::string message = "Endless Vanguard is already running on this save: " + save.string();
  for (const std::string& mode : {std::string("--headless"), std::string("--headless --minutes 1"),
                                  "--screenshot '" + (save / "shot.png").string() + "' --frames 5",
                                  "--export-save '" + (dir_ / "out.db").string() + "'",
                                  "--import-save '" + exported.string() + "'"}) {
    const ProgramOutcome second = RunProgram(mode + " --data-dir '" + save.string() + "'");
    EXPECT_NE(second.status, 0) << mode;
    EXPECT_NE(second.output.find(message), std::string::npos) << mode << ": " << second.output;
  }
  EXPECT_EQ(Snapshot(save), before);

  first.Signal(SIGCONT);
  first.Kill();
  const ProgramOutcome after = RunProgram("--headless --data-dir '" + save.string() + "'");
  EXPECT_EQ(after.status, 0) << after.output;
}

// Two first starts of one save at the same moment: one sets the save up, the other plays
// on it or is refused as the second game; neither trips over the other's half-made file.
TEST_F(ProgramTest, TwoFirstStartsAtOnceNeverFailOnEachOthersSetUp) {
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const fs::path save = dir_ / ("save" + std::to_string(round));
    const std::string arguments = "--headless --data-dir '" + save.string() + "'";
    Started one(VANGUARD_PROGRAM_vanguard, arguments);
    Started two(VANGUARD_PROGRAM_vanguard, arguments);
    int played = 0;
    for (ProgramOutcome outcome : {one.Finish(), two.Finish()}) {
      if (outcome.status == 0) {
        ++played;
      } else {
        EXPECT_NE(outcome.output.find("already running on this save"), std::string::npos)
            << outcome.output;
      }
    }
    EXPECT_GE(played, 1);
    EXPECT_NO_THROW(SqlitePreferencesStore{save / "save.db"});
  }
}

// A frame that fails with an exception of any type ends the program with a message that
// names it and a failing status, instead of an abort; what was saved before it stays.
TEST_F(ProgramTest, AFaultInAFrameEndsTheGameWithAMessageAndKeepsTheSave) {
  for (const std::string mode : {"headless", "screenshot"}) {
    SCOPED_TRACE(mode);
    const fs::path save = dir_ / mode;
    const ProgramOutcome outcome =
        Started(VANGUARD_PROGRAM_frame_fault,
                "'" + save.string() + "' '" + VANGUARD_CONTENT_DIR + "' " + mode + " 5")
            .Finish();
    EXPECT_EQ(outcome.status, 2) << outcome.output;
    EXPECT_NE(outcome.output.find("fatal error"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("std::out_of_range: gold listener read past the end"),
              std::string::npos)
        << outcome.output;
    EXPECT_EQ(outcome.output.find("terminate"), std::string::npos) << outcome.output;

    std::smatch saved;
    ASSERT_TRUE(std::regex_search(outcome.output, saved, std::regex("saved gold (\\d+)")))
        << outcome.output;
    const SqlitePreferencesStore store(save / "save.db");
    EXPECT_GT(std::stoi(saved[1]), 0);
    EXPECT_EQ(store.GetInt(SaveKeys::gold), std::stoi(saved[1]));
  }
}

// A short seeded run that leaves some progress in the folder.
ProgramOutcome PlayAWhile(const fs::path& folder, int seed, const std::string& startTime) {
  return RunProgram("--headless --minutes 2 --bot --seed " + std::to_string(seed) +
                    " --start-time " + startTime + " --data-dir '" + folder.string() + "'");
}

std::vector<fs::path> Backups(const fs::path& folder) {
  std::vector<fs::path> files;
  if (!fs::exists(folder / "backups")) return files;
  for (const auto& entry : fs::directory_iterator(folder / "backups"))
    files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// A player moves a save by hand: exported from one computer's folder, imported into
// another's, it plays on there, and the save it replaced is kept among the backups.
TEST_F(ProgramTest, AnExportedSaveImportsIntoAnotherFolderKeepingTheOneItReplaces) {
  const fs::path from = dir_ / "from";
  const fs::path to = dir_ / "to";
  ASSERT_EQ(PlayAWhile(from, 1, "2026-03-01T09:00:00Z").status, 0);
  ASSERT_EQ(RunProgram("--headless --minutes 0.2 --start-time 2026-02-01T09:00:00Z --data-dir '" +
                       to.string() + "'")
                .status,
            0);
  const fs::path file = dir_ / "moved.db";

  const ProgramOutcome exported =
      RunProgram("--export-save '" + file.string() + "' --data-dir '" + from.string() + "'");
  ASSERT_EQ(exported.status, 0) << exported.output;
  const std::string bytes = FileBytes(file);
  const ProgramOutcome again =
      RunProgram("--export-save '" + file.string() + "' --data-dir '" + from.string() + "'");
  EXPECT_NE(again.status, 0);
  EXPECT_NE(again.output.find("already exists"), std::string::npos) << again.output;
  EXPECT_EQ(FileBytes(file), bytes);

  int32_t oldGold = 0;
  int32_t oldStage = 0;
  {
    const SqlitePreferencesStore old(to / "save.db");
    oldGold = old.GetInt(SaveKeys::gold);
    oldStage = old.GetInt(SaveKeys::lastPlayingStage, 1);
  }
  const auto before = Backups(to);
  const ProgramOutcome imported =
      RunProgram("--import-save '" + file.string() + "' --data-dir '" + to.string() + "'");
  ASSERT_EQ(imported.status, 0) << imported.output;
  EXPECT_NE(imported.output.find("gold " + std::to_string(oldGold)), std::string::npos)
      << imported.output;
  {
    const SqlitePreferencesStore source(from / "save.db");
    const SqlitePreferencesStore moved(to / "save.db");
    EXPECT_GT(source.GetInt(SaveKeys::lastPlayingStage, 1), 1);
    for (std::string_view key :
         {SaveKeys::gold, SaveKeys::lastPlayingStage, SaveKeys::lastClearedStage}) {
      EXPECT_EQ(moved.GetInt(key, -1), source.GetInt(key, -1)) << key;
    }
    const auto after = Backups(to);
    ASSERT_EQ(after.size(), before.size() + 1);
    const auto kept = std::find_if(after.begin(), after.end(), [](const fs::path& backup) {
      return backup.filename().string().find("-import") != std::string::npos;
    });
    ASSERT_NE(kept, after.end());
    const SqlitePreferencesStore replaced(*kept);
    EXPECT_EQ(replaced.GetInt(SaveKeys::gold), oldGold);
    EXPECT_EQ(replaced.GetInt(SaveKeys::lastPlayingStage, 1), oldStage);
  }
  EXPECT_EQ(PlayAWhile(to, 2, "2026-03-02T09:00:00Z").status, 0);
}

// An import of anything but our save says why and changes nothing: not the save, not the
// backups, not the file offered.
TEST_F(ProgramTest, AnImportOfWhatIsNotOurSaveSaysWhyAndChangesNothing) {
  const fs::path save = dir_ / "save";
  ASSERT_EQ(PlayAWhile(save, 3, "2026-03-01T09:00:00Z").status, 0);
  const fs::path other = dir_ / "other.db";
  {
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(other.c_str(), &database), SQLITE_OK);
    sqlite3_exec(database, "CREATE TABLE notes(text)", nullptr, nullptr, nullptr);
    sqlite3_close(database);
  }
  const fs::path damaged = dir_ / "damaged.db";
  {
    SqlitePreferencesStore(damaged).SetInt(SaveKeys::gold, 10);
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(damaged.c_str(), &database), SQLITE_OK);
    sqlite3_exec(database, "UPDATE prefs SET value = 'lots' WHERE key = 'gold'", nullptr, nullptr,
                 nullptr);
    sqlite3_close(database);
  }
  std::ofstream(dir_ / "text.db") << "my shopping list\n";
  std::ofstream(dir_ / "empty.db").flush();
  const struct {
    fs::path file;
    std::string reason;
  } cases[] = {
      {dir_ / "text.db", "not a save of this game (not an SQLite database)"},
      {dir_ / "empty.db", "empty"},
      {other, "another program's database"},
      {damaged, "damaged (the value of \"gold\""},
  };
  const auto before = Snapshot(save);
  for (const auto& c : cases) {
    const std::string offered = FileBytes(c.file);
    const ProgramOutcome outcome =
        RunProgram("--import-save '" + c.file.string() + "' --data-dir '" + save.string() + "'");
    EXPECT_NE(outcome.status, 0) << c.file;
    EXPECT_NE(outcome.output.find("not imported, nothing changed"), std::string::npos)
        << outcome.output;
    EXPECT_NE(outcome.output.find(c.reason), std::string::npos) << outcome.output;
    EXPECT_EQ(FileBytes(c.file), offered) << c.file;
    EXPECT_EQ(Snapshot(save), before) << c.file;
  }
  const ProgramOutcome missing = RunProgram("--import-save '" + (dir_ / "nowhere.db").string() +
                                            "' --data-dir '" + save.string() + "'");
  EXPECT_NE(missing.status, 0);
  EXPECT_EQ(Snapshot(save), before);
}

// Each start backs the save up once a day; the folder keeps the newest eight.
TEST_F(ProgramTest, StartsBackTheSaveUpOnceADayKeepingTheNewestEight) {
  const fs::path save = dir_ / "save";
  for (const char* time : {"2026-03-01T09:00:00Z", "2026-03-01T21:00:00Z"}) {
    ASSERT_EQ(RunProgram(std::string("--headless --minutes 0.1 --start-time ") + time +
                         " --data-dir '" + save.string() + "'")
                  .status,
              0);
  }
  ASSERT_EQ(Backups(save).size(), 1u);
  for (int day = 2; day <= 10; ++day) {
    char time[32];
    std::snprintf(time, sizeof time, "2026-03-%02dT09:00:00Z", day);
    ASSERT_EQ(RunProgram(std::string("--headless --minutes 0.1 --start-time ") + time +
                         " --data-dir '" + save.string() + "'")
                  .status,
              0);
  }
  const auto kept = Backups(save);
  ASSERT_EQ(kept.size(), 8u);
  EXPECT_EQ(kept.front().filename(), "save-20260303T090000Z-daily.db");
  EXPECT_EQ(kept.back().filename(), "save-20260310T090000Z-daily.db");
}

}  // namespace
}  // namespace vanguard
