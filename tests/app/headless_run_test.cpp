// The program's headless play, run as a player would run it.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_world.h"

namespace vanguard {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  int status = -1;
  std::string output;
};

ProgramRun Vanguard(const std::string& arguments) {
  const std::string command =
      std::string("'") + VANGUARD_PROGRAM_vanguard + "' " + arguments + " 2>&1";
  ProgramRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  size_t read = 0;
  while ((read = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    run.output.append(buffer.data(), read);
  }
  const int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Everything but the lines of measured time, which differ between any two runs.
std::string WithoutTimings(const std::string& output) {
  std::string kept;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    if (line.find("s of CPU") == std::string::npos) kept += line + '\n';
    start = end + 1;
  }
  return kept;
}

TEST(HeadlessRunTest, TheSameSeedOnTheSameSavePlaysTheSameRun) {
  TempFolder folder;
  std::string outputs[2];
  std::string tables[2];
  for (int i = 0; i < 2; ++i) {
    const fs::path data = folder / ("run" + std::to_string(i));
    const fs::path csv = folder / ("run" + std::to_string(i) + ".csv");
    const ProgramRun run =
        Vanguard("--headless --minutes 2 --seed 11 --bot --lang en --data-dir '" + data.string() +
                 "' --csv '" + csv.string() + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    outputs[i] = WithoutTimings(run.output);
    tables[i] = ReadAll(csv);
  }
  EXPECT_EQ(outputs[0], outputs[1]);
  EXPECT_EQ(tables[0], tables[1]);
  EXPECT_NE(outputs[0].find("minute 1: stage "), std::string::npos) << outputs[0];
  EXPECT_NE(outputs[0].find("minute 2: stage "), std::string::npos) << outputs[0];
  // A header and one row per minute.
  EXPECT_EQ(std::count(tables[0].begin(), tables[0].end(), '\n'), 3) << tables[0];
}

TEST(HeadlessRunTest, ProgressIsSavedSoTheNextRunGoesOnFromIt) {
  TempFolder folder;
  const std::string arguments =
      "--headless --minutes 2 --bot --lang en --data-dir '" + folder.Path().string() + "'";
  const ProgramRun first = Vanguard(arguments);
  ASSERT_EQ(first.status, 0) << first.output;
  const ProgramRun second = Vanguard(arguments);
  ASSERT_EQ(second.status, 0) << second.output;
  EXPECT_NE(first.output.find("from stage 1,"), std::string::npos) << first.output;
  EXPECT_EQ(second.output.find("from stage 1,"), std::string::npos) << second.output;
}

// The CSV's last row, by column name.
std::map<std::string, int64_t> LastRow(const std::string& table) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> cells;
    std::istringstream fields(line);
    for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
    rows.push_back(cells);
  }
  std::map<std::string, int64_t> last;
  if (rows.size() < 2) return last;
  for (size_t i = 0; i < rows.front().size() && i < rows.back().size(); ++i) {
    last[rows.front()[i]] = std::stoll(rows.back()[i]);
  }
  return last;
}

// The bot plays through the screens; with no advert ever filled it still progresses,
// calling the boss itself since no video starts the auto-boss buff. The long run lasts until
// the climb stalls and a rebirth pays.
TEST(HeadlessRunTest, TheBotPlaysThroughTheScreensWithAndWithoutAdverts) {
  struct Case {
    const char* fill;
    int minutes;
  };
  TempFolder folder;
  for (const Case& c : {Case{"1", 150}, Case{"0", 45}}) {
    const std::string fill = c.fill;
    SCOPED_TRACE("fill rate " + fill);
    const fs::path data = folder / ("fill" + fill);
    const fs::path csv = data.string() + ".csv";
    const ProgramRun run = Vanguard("--headless --minutes " + std::to_string(c.minutes) +
                                    " --seed 11 --bot --lang en --data-dir '" + data.string() +
                                    "' --csv '" + csv.string() + "' --ad-fill-rate " + fill);
    ASSERT_EQ(run.status, 0) << run.output;
    std::map<std::string, int64_t> row = LastRow(ReadAll(csv));
    ASSERT_EQ(row["minute"], c.minutes) << run.output;
    EXPECT_GT(row["last_cleared_stage"], 20);
    EXPECT_GT(row["level_ups"], 50);
    EXPECT_GT(row["level_up_holds"], 0);
    EXPECT_GT(row["quests_claimed"], 0);
    EXPECT_EQ(row["attendance_claimed"], 1);  // one server day
    // What the battle earns goes into summons, a stronger party and treasures.
    EXPECT_GT(row["summons"], 0);
    EXPECT_GT(row["party_changes"], 0);
    EXPECT_GT(row["treasures_bought"], 0);
    if (fill == "1") {
      EXPECT_GT(row["videos_watched"], 0);
      EXPECT_GT(row["interstitials_closed"], 0);
      EXPECT_GT(row["awakenings"], 0);
      EXPECT_GE(row["rebirths"], 1);
    } else {
      EXPECT_EQ(row["videos_watched"], 0);
      EXPECT_EQ(row["interstitials_closed"], 0);
      EXPECT_GT(row["boss_calls"], 20);
    }
  }
}

TEST(HeadlessRunTest, RefusesFlagsThatNeedAHeadlessRun) {
  EXPECT_EQ(Vanguard("--minutes 1").status, 1);
  EXPECT_EQ(Vanguard("--headless --bot").status, 1);
  EXPECT_NE(Vanguard("--headless --minutes -2").status, 0);
  const ProgramRun help = Vanguard("--help");
  EXPECT_NE(Vanguard("--headless --minutes 1 --bot --ad-fill-rate 2").status, 0);
  for (const char* flag : {"--minutes", "--bot", "--csv", "--ad-fill-rate", "--ad-seconds"}) {
    EXPECT_NE(help.output.find(flag), std::string::npos) << flag;
  }
}

}  // namespace
}  // namespace vanguard
