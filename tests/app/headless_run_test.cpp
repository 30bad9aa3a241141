// The program's headless play, run as a player would run it.
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "definitions/character_data.h"
#include "definitions/character_passive.h"
#include "definitions/game_definitions.h"
#include "definitions/stage_data.h"
#include "progress/user_data.h"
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

using Row = std::map<std::string, std::string>;

// The CSV's rows, each by column name.
std::vector<Row> Rows(const std::string& table) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream text(table);
  for (std::string line; std::getline(text, line);) {
    std::vector<std::string> cells;
    std::istringstream fields(line + ',');  // so that a blank last cell counts
    for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
    lines.push_back(cells);
  }
  std::vector<Row> rows;
  for (size_t r = 1; r < lines.size(); ++r) {
    EXPECT_EQ(lines[r].size(), lines.front().size()) << "row " << r;
    Row row;
    for (size_t i = 0; i < lines.front().size() && i < lines[r].size(); ++i) {
      row[lines.front()[i]] = lines[r][i];
    }
    rows.push_back(row);
  }
  return rows;
}

double Number(const Row& row, const std::string& column) {
  const auto cell = row.find(column);
  if (cell == row.end() || cell->second.empty()) {
    ADD_FAILURE() << "no value in " << column;
    return NAN;
  }
  return std::stod(cell->second);
}

// The CSV's last row, by column name.
std::map<std::string, int64_t> LastRow(const std::string& table) {
  std::map<std::string, int64_t> last;
  const std::vector<Row> rows = Rows(table);
  if (rows.empty()) return last;
  for (const auto& [column, cell] : rows.back()) {
    if (!cell.empty()) last[column] = std::llround(std::stod(cell));
  }
  return last;
}

// The columns a climb is balanced from, on every row: the monster's health within its
// maximum, and the last boss fight's time left within that fight's limit, which is one
// of the bands'.
void ExpectPlausibleBattleColumns(const std::vector<Row>& rows) {
  TestWorld world;  // the authored definitions
  std::set<double> bossTimes;
  for (const StageData* band : GameDefinitions::Shared().StageDataList()) {
    bossTimes.insert(band->bossTime);
  }
  int bossRows = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE("minute " + row.at("minute"));
    EXPECT_GT(Number(row, "total_attack"), 0.0);
    if (!row.at("monster_max_health").empty()) {
      EXPECT_GE(Number(row, "monster_health"), 0.0);
      EXPECT_LE(Number(row, "monster_health"), Number(row, "monster_max_health"));
      EXPECT_GT(Number(row, "monster_max_health"), 0.0);
    }
    if (row.at("boss_time_limit").empty()) {
      EXPECT_TRUE(row.at("boss_time_margin").empty());
      EXPECT_EQ(row.at("bosses_beaten"), "0");
      continue;
    }
    ++bossRows;
    const double limit = Number(row, "boss_time_limit");
    EXPECT_EQ(bossTimes.count(limit), 1u) << limit;
    EXPECT_GE(Number(row, "boss_time_margin"), 0.0);
    EXPECT_LT(Number(row, "boss_time_margin"), limit);
  }
  EXPECT_GT(bossRows, 0);
}

// With nobody to spend the gold, the starters fight stage 1 at level 1 for good: the
// party's attack is the sum of theirs (each raised by its own first bonus), the monster
// is stage 1's, and no boss is called.
TEST(HeadlessRunTest, TheCsvShowsThePartysAttackAndTheMonstersHealth) {
  TempFolder folder;
  const fs::path csv = folder / "run.csv";
  const ProgramRun run = Vanguard("--headless --minutes 3 --seed 5 --lang en --data-dir '" +
                                  (folder / "data").string() + "' --csv '" + csv.string() + "'");
  ASSERT_EQ(run.status, 0) << run.output;
  const std::vector<Row> rows = Rows(ReadAll(csv));
  ASSERT_EQ(rows.size(), 3u);

  TestWorld world;  // a fresh record: the starters' party
  UserData& user = UserData::Instance();
  double starters = 0.0;
  for (const int32_t id : *user.PartyMember()) {
    if (id == 0) continue;
    const CharacterData& hero = *user.CharacterDataDict().at(id);
    double rate = 0.0;
    for (const CharacterPassive& passive : hero.characterPassives) {
      if (passive.awaken != 0) continue;
      // Bonuses for the others would make the sum the registry's business.
      ASSERT_TRUE(passive.type == PassiveType::AttackRate_Self ||
                  passive.type == PassiveType::AttackSpeed_Self)
          << id;
      if (passive.type == PassiveType::AttackRate_Self) rate += passive.amount;
    }
    starters += hero.GetBaseAttack(1) * (1.0 + rate);
  }
  ASSERT_GT(starters, 0.0);
  const StageData& band = *GameDefinitions::Shared().StageDataList().front();
  ASSERT_EQ(band.minStage, 1);
  int monsterRows = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE("minute " + row.at("minute"));
    EXPECT_EQ(row.at("stage"), "1");
    EXPECT_NEAR(Number(row, "total_attack"), starters, 0.5);
    if (!row.at("monster_max_health").empty()) {
      ++monsterRows;
      EXPECT_LE(Number(row, "monster_health"), Number(row, "monster_max_health"));
      EXPECT_NEAR(Number(row, "monster_max_health"), band.defaultHealPoint + band.healthPoint_Add,
                  0.5);
    }
    EXPECT_EQ(row.at("boss_time_margin"), "");
    EXPECT_EQ(row.at("boss_time_limit"), "");
  }
  EXPECT_GT(monsterRows, 0);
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
    const ProgramRun run =
        Vanguard("--headless --minutes " + std::to_string(c.minutes) +
                 " --seed 11 --bot --lang en --start-time 2026-03-01T09:00:00Z"
                 " --data-dir '" +
                 data.string() + "' --csv '" + csv.string() + "' --ad-fill-rate " + fill);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string table = ReadAll(csv);
    std::map<std::string, int64_t> row = LastRow(table);
    ASSERT_EQ(row["minute"], c.minutes) << run.output;
    ExpectPlausibleBattleColumns(Rows(table));
    // Still playing at the end: levels bought in the last ten minutes.
    const std::vector<Row> rows = Rows(table);
    EXPECT_GT(Number(rows.back(), "level_ups"), Number(rows[rows.size() - 11], "level_ups"));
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
      // The buffs of a new player have run out: only a video switches one on.
      EXPECT_GT(row["buffs_switched_on"], 0);
      EXPECT_GT(row["interstitials_closed"], 0);
      EXPECT_GT(row["awakenings"], 0);
      EXPECT_GE(row["rebirths"], 1);
    } else {
      EXPECT_EQ(row["videos_watched"], 0);
      EXPECT_EQ(row["interstitials_closed"], 0);
      EXPECT_GT(row["boss_calls"], 20);
      EXPECT_EQ(row["buffs_switched_on"], 0);
    }
  }
}

// Paced to the wall clock, the run says how well it kept up with it (how well is the
// machine's business, not the test's).
TEST(HeadlessRunTest, ARealTimeRunReportsItsSpeedAgainstWallTime) {
  TempFolder folder;
  const ProgramRun run = Vanguard("--headless --minutes 0.02 --real-time --lang en --data-dir '" +
                                  folder.Path().string() + "'");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("in real time"), std::string::npos) << run.output;
  std::smatch speed;
  ASSERT_TRUE(std::regex_search(run.output, speed, std::regex("([0-9.]+)x wall time")))
      << run.output;
  EXPECT_GT(std::stod(speed[1]), 0.0);
}

// A long run says once an hour what it must keep flat: its memory, the save's size (with
// its write-ahead log), the CPU a frame cost that hour (and the instructions, where the
// processor counts them) and the game speed it ran at; a shorter one has no such line.
TEST(HeadlessRunTest, EachSimulatedHourReportsMemorySaveSizeAndFrameCost) {
  TempFolder folder;
  const fs::path data = folder / "data";
  const ProgramRun run =
      Vanguard("--headless --minutes 61 --lang en --data-dir '" + data.string() + "'");
  ASSERT_EQ(run.status, 0) << run.output;
  const std::regex line(
      R"(hour 1: resident memory ([0-9,]+) KiB, save ([0-9,]+) KiB \(its write-ahead log )"
      R"(([0-9,]+) KiB\), ([0-9.]+) us of CPU a frame this hour)"
      R"((, ([0-9,]+) instructions a frame)?, the game at ([0-9.]+)x speed\n)");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(run.output, found, line)) << run.output;
  const auto number = [&found](int group) {
    std::string digits = found[group].str();
    std::erase(digits, ',');
    return std::stod(digits);
  };
  EXPECT_GT(number(1), 1024.0);  // a game in memory is more than a mebibyte
  EXPECT_GT(number(2), 0.0);     // the save is there, with the run's progress
  EXPECT_GT(number(4), 0.0);
  EXPECT_GE(number(7), 1.0);  // speed bonuses only ever add to the clock
  if (found[5].matched) {
    EXPECT_GT(number(6), 1000.0);  // a frame of the game is no trifle
  }
  EXPECT_EQ(run.output.find("hour 2:"), std::string::npos);
}

// The report is a picture of the climb: over a run with a rebirth in it, the stage line
// rises in the top panel and the rebirth count's colour shows in the bottom one, and a
// report that cannot be written fails the run with the file's name.
TEST(HeadlessRunTest, TheReportPlotsTheClimbToAPng) {
  TempFolder folder;
  const fs::path png = folder / "climb.png";
  const ProgramRun run = Vanguard(
      "--headless --minutes 70 --bot --seed 3 --lang en "
      "--start-time 2026-03-01T09:00:00Z --data-dir '" +
      (folder / "data").string() + "' --report '" + png.string() + "'");
  ASSERT_EQ(run.status, 0) << run.output;
  ASSERT_NE(run.output.find("1 rebirths"), std::string::npos) << run.output;
  SDL_Surface* loaded = IMG_Load(png.c_str());
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  SDL_Surface* image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->w, 1200);
  EXPECT_EQ(image->h, 900);
  // Rows of each colour, by thirds of the height: stage blue above, rebirth purple below.
  const auto rowsWith = [image](uint32_t colour, int fromRow, int toRow) {
    int rows = 0;
    for (int y = fromRow; y < toRow; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(
          static_cast<const uint8_t*>(image->pixels) + static_cast<ptrdiff_t>(y) * image->pitch);
      rows += std::find(row, row + image->w, colour) != row + image->w;
    }
    return rows;
  };
  const uint32_t stageBlue = 0xFF3478DC;
  const uint32_t rebirthPurple = 0xFF963CBE;
  EXPECT_GT(rowsWith(stageBlue, 60, 400), 200);
  EXPECT_GT(rowsWith(rebirthPurple, 700, 860), 20);
  EXPECT_EQ(rowsWith(stageBlue, 700, 860), 0);
  SDL_FreeSurface(image);

  const fs::path nowhere = folder / "missing" / "climb.png";
  const ProgramRun refused =
      Vanguard("--headless --minutes 1 --lang en --data-dir '" + (folder / "data").string() +
               "' --report '" + nowhere.string() + "'");
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.output.find(nowhere.string()), std::string::npos) << refused.output;
}

// The pacing targets over the first 130 minutes of seeds 1 to 8 (scripts/pacing.sh checks
// the whole 600): the first rebirth within 40-80 minutes, every finished climb 10% past the
// best before it, and never 20 minutes without a new best stage or a rebirth.
TEST(HeadlessRunTest, EightSeedsKeepThePaceOverTheirFirstTwoHours) {
  TempFolder folder;
  // The seeds are separate programs: they run side by side.
  std::vector<std::future<ProgramRun>> runs;
  for (int seed = 1; seed <= 8; ++seed) {
    runs.push_back(std::async(std::launch::async, [&folder, seed] {
      return Vanguard(
          "--headless --minutes 130 --bot --lang en --start-time 2026-03-01T09:00:00Z --seed " +
          std::to_string(seed) + " --data-dir '" + (folder / std::to_string(seed)).string() + "'");
    }));
  }
  for (int seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const ProgramRun run = runs[static_cast<size_t>(seed - 1)].get();
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_NE(run.output.find("  pacing: climbs 0-"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("pacing misses"), std::string::npos) << run.output;
  }
}

TEST(HeadlessRunTest, RefusesFlagsThatNeedAHeadlessRun) {
  EXPECT_EQ(Vanguard("--minutes 1").status, 1);
  EXPECT_EQ(Vanguard("--headless --bot").status, 1);
  EXPECT_EQ(Vanguard("--headless --real-time").status, 1);
  EXPECT_EQ(Vanguard("--headless --report x.png").status, 1);
  EXPECT_NE(Vanguard("--headless --minutes -2").status, 0);
  const ProgramRun help = Vanguard("--help");
  EXPECT_NE(Vanguard("--headless --minutes 1 --bot --ad-fill-rate 2").status, 0);
  for (const char* flag : {"--minutes", "--real-time", "--bot", "--csv", "--ad-fill-rate",
                           "--ad-seconds", "--start-time", "--report"}) {
    EXPECT_NE(help.output.find(flag), std::string::npos) << flag;
  }
}

}  // namespace
}  // namespace vanguard
