#include "app/headless_runner.h"

#include "app/climb_report.h"
#include "app/fatal_error.h"
#include "app/game_startup.h"
#include "app/headless_bot.h"
#include "app/instruction_counter.h"

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "battle/character.h"
#include "battle/monster.h"
#include "battle/stage_master.h"
#include "engine/debug_log.h"
#include "engine/device.h"
#include "engine/manual_clock.h"
#include "engine/platform.h"
#include "engine/subscription.h"
#include "engine/text_format.h"
#include "engine/world.h"
#include "progress/character_info.h"
#include "progress/user_data.h"

namespace vanguard {
namespace {

std::atomic<bool> interrupted{false};

extern "C" void OnInterrupt(int /*signal*/) {
  interrupted = true;
}

std::string Grouped(int64_t value) {
  return TextFormat::FormatNumber(value, "n0", TextFormat::CurrentCulture());
}

// Seconds to the hundredth, with a point whatever the language: a CSV cell.
std::string Fixed(float seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(seconds));
  return text;
}

// What the run has seen, counted from the stage controller's events.
struct Tally {
  int64_t kills = 0;
  int64_t bossesBeaten = 0;
  int64_t bossesFailed = 0;
  int64_t bossRewards = 0;
  // The last boss fight that ended: its time limit and what was left of it when the boss
  // fell, 0 when the time ran out (or a rebirth cut the fight short).
  bool bossFightEnded = false;
  float bossTimeLimit = 0.0f;
  float bossTimeMargin = 0.0f;

  bool bossOnField = false;
  bool bossDied = false;
  float fightTimeLimit = 0.0f;  // of the fight on now

  Subscription killCount;
  Subscription placed;
  Subscription rewarded;

  void Listen() {
    killCount = StageMaster::StageMonsterKillCountUpdated.Subscribe([this](int32_t count) {
      if (count > 0) ++kills;
      // A boss kill starts the count again while the fallen boss is still on the field;
      // its clock stopped when it fell.
      const Monster* monster = StageMaster::instance->currentMonster;
      if (count == 0 && bossOnField && monster != nullptr && monster->IsDie()) {
        bossDied = true;
        bossTimeMargin = monster->time;
      }
    });
    placed = StageMaster::StageStarted.Subscribe([this](bool isBoss, Monster* monster) {
      if (bossOnField && !isBoss) {
        (bossDied ? bossesBeaten : bossesFailed)++;
        if (!bossDied) bossTimeMargin = 0.0f;
        bossTimeLimit = fightTimeLimit;
        bossFightEnded = true;
      }
      if (isBoss && monster != nullptr) fightTimeLimit = monster->time;
      bossOnField = isBoss;
      bossDied = false;
    });
    rewarded = StageMaster::NewBossRewarded.Subscribe(
        [this](const StageBossReward& /*reward*/) { ++bossRewards; });
  }
};

struct PartyLevels {
  int32_t lowest = 0;
  int32_t highest = 0;
};

PartyLevels Levels() {
  PartyLevels levels{std::numeric_limits<int32_t>::max(), 0};
  for (const Character* hero : StageMaster::instance->characters) {
    levels.lowest = std::min(levels.lowest, hero->info->level);
    levels.highest = std::max(levels.highest, hero->info->level);
  }
  if (levels.highest == 0) levels.lowest = 0;
  return levels;
}

int32_t OwnedTreasures() {
  int32_t owned = 0;
  for (const TreasureInfo* info : UserData::Instance().Treasures()) owned += info->level > 0;
  return owned;
}

// What the fighting party hits for, before critical hits.
float TotalAttack() {
  float total = 0.0f;
  for (const Character* hero : StageMaster::instance->characters) total += hero->AttackPower();
  return total;
}

double WallSecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Simulated time against wall time, as "0.99x": below 1 the run could not keep up.
std::string Speed(double simulatedSeconds, double wallSeconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2fx", simulatedSeconds / std::max(wallSeconds, 1e-9));
  return text;
}

double CpuSeconds() {
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// The resident memory of this process, in bytes; 0 where the system does not tell.
int64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  int64_t pages = 0;
  int64_t resident = 0;
  if (!(statm >> pages >> resident)) return 0;
  const long pageSize = sysconf(_SC_PAGESIZE);
  return resident * (pageSize > 0 ? pageSize : 4096);
}

int64_t FileBytes(const std::filesystem::path& file) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  return error ? 0 : static_cast<int64_t>(size);
}

std::string Kibibytes(int64_t bytes) {
  return Grouped((bytes + 1023) / 1024) + " KiB";
}

// What one simulated hour of the run took.
struct HourCost {
  int64_t frames = 0;
  double cpuSeconds = 0.0;
  std::optional<uint64_t> instructions;  // where the system counts them
  double gameSeconds = 0.0;              // scaled: the game-speed bonus and buff raise it
};

// Once a simulated hour: what a long run must keep flat. The instructions a frame hold still
// while the machine's load moves the CPU time; the game speed says how much game a frame
// plays, which grows with the player's speed bonuses.
void WriteHourLine(std::ostream& out, int64_t hour, const HeadlessRunner::Options& options,
                   const HourCost& cost) {
  const auto frames = static_cast<double>(std::max<int64_t>(cost.frames, 1));
  char frameCost[32];
  std::snprintf(frameCost, sizeof frameCost, "%.3f", cost.cpuSeconds * 1e6 / frames);
  char speed[32];
  std::snprintf(speed, sizeof speed, "%.2f",
                cost.gameSeconds / (frames * static_cast<double>(HeadlessRunner::frameSeconds)));
  out << "hour " << hour << ": resident memory " << Kibibytes(ResidentBytes());
  if (options.saveFile) {
    std::filesystem::path log = *options.saveFile;
    log += "-wal";
    out << ", save " << Kibibytes(FileBytes(*options.saveFile)) << " (its write-ahead log "
        << Kibibytes(FileBytes(log)) << ")";
  }
  out << ", " << frameCost << " us of CPU a frame this hour";
  if (cost.instructions) {
    out << ", "
        << Grouped(static_cast<int64_t>(*cost.instructions) / std::max<int64_t>(cost.frames, 1))
        << " instructions a frame";
  }
  out << ", the game at " << speed << "x speed\n";
}

constexpr std::string_view kCsvHeader =
    "minute,stage,last_cleared_stage,kills,bosses_beaten,bosses_failed,boss_rewards,"
    "gold,reset_points,gems,level_ups,level_up_holds,boss_calls,buffs_switched_on,"
    "videos_watched,interstitials_closed,quests_claimed,attendance_claimed,rebirths,"
    "summons,party_changes,awakenings,treasures_bought,treasure_level_ups,"
    "lowest_level,highest_level,treasures,total_attack,monster_health,monster_max_health,"
    "boss_time_margin,boss_time_limit\n";

// One row of the CSV: the minute's progression and what the climb is balanced from.
void WriteCsvRow(std::ostream& csv, int64_t minute, const Tally& tally, const HeadlessBot* bot) {
  const StageMaster& stage = *StageMaster::instance;
  UserData& user = UserData::Instance();
  const PartyLevels levels = Levels();
  csv << minute << ',' << stage.stageNumber << ',' << user.LastClearedStage() << ',' << tally.kills
      << ',' << tally.bossesBeaten << ',' << tally.bossesFailed << ',' << tally.bossRewards << ','
      << user.Gold() << ',' << user.ResetPoint() << ',' << user.Gem() << ',';
  const HeadlessBot::Tally played = bot ? bot->tally() : HeadlessBot::Tally{};
  csv << played.levelUps << ',' << played.levelUpHolds << ',' << played.bossCalls << ','
      << played.buffsSwitchedOn << ',' << played.videosWatched << ',' << played.interstitialsClosed
      << ',' << played.questsClaimed << ',' << played.attendanceClaimed << ',' << played.rebirths
      << ',' << played.summons << ',' << played.partyChanges << ',' << played.awakenings << ','
      << played.treasuresBought << ',' << played.treasureLevelUps << ',' << levels.lowest << ','
      << levels.highest << ',' << OwnedTreasures() << ',' << std::lround(TotalAttack()) << ',';
  // Blank while the field is empty (between two monsters) and before any boss fight.
  if (const Monster* monster = stage.currentMonster) {
    // A finishing blow takes health below 0; what is left is nothing.
    csv << std::lround(std::max(monster->currentHealthPoint, 0.0f)) << ','
        << std::lround(monster->maxHealthPoint);
  } else {
    csv << ',';
  }
  csv << ',';
  if (tally.bossFightEnded) {
    csv << Fixed(tally.bossTimeMargin) << ',' << Fixed(tally.bossTimeLimit);
  } else {
    csv << ',';
  }
  csv << '\n';
}

// What the bot did, for the summary.
void WriteBotTally(std::ostream& out, const HeadlessBot::Tally& played) {
  out << "  the bot: " << Grouped(played.levelUps) << " level-ups (" << played.levelUpHolds
      << " holds), " << played.bossCalls << " boss calls, " << played.buffsSwitchedOn
      << " buffs switched on, " << played.videosWatched << " videos watched, "
      << played.interstitialsClosed << " interstitials closed, " << played.questsClaimed
      << " quests and " << played.attendanceClaimed << " attendance days claimed, "
      << played.rebirths << " rebirths, " << played.summons << " summons, " << played.partyChanges
      << " party changes, " << played.awakenings << " awakenings, " << played.treasuresBought
      << " treasures bought and " << played.treasureLevelUps << " levelled";
}

// Where the run began.
struct Start {
  int32_t stage = 0;
  int32_t gold = 0;
};

void Announce(std::ostream& out, const HeadlessRunner::Options& options, int32_t startStage) {
  out << "Headless run: ";
  if (!std::isfinite(options.minutes)) {
    out << "until stopped (Ctrl-C)";
  } else {
    out << options.minutes << " simulated minute(s)";
  }
  out << (options.realTime ? " in real time" : "") << " from stage " << startStage
      << (options.bot ? ", with the bot" : "") << '\n';
  // Whoever watches the run (an operator's tail, a test awaiting the start) sees each line as
  // it comes, not when a buffer fills.
  out.flush();
}

void Summarize(std::ostream& out, const HeadlessRunner::Options& options, int64_t frames,
               bool stoppedEarly, double cpu, double wall, const Start& start, const Tally& tally,
               const HeadlessBot* bot) {
  const double simulated = static_cast<double>(frames) * HeadlessRunner::frameSeconds;
  const StageMaster& stage = *StageMaster::instance;
  UserData& user = UserData::Instance();
  const PartyLevels levels = Levels();
  out << (stoppedEarly ? "Stopped early" : "Done") << ": " << Grouped(frames) << " frames, "
      << simulated / 60.0 << " simulated minute(s) in ";
  // Paced to the wall clock, the speed that matters is whether it kept up; flat out, what
  // a second of CPU buys.
  if (options.realTime) {
    out << wall << " s wall, " << Speed(simulated, wall) << " wall time (" << cpu << " s of CPU)\n";
  } else {
    out << cpu << " s of CPU (" << wall << " s wall), "
        << Grouped(static_cast<int64_t>(simulated / cpu)) << "x real time\n";
  }
  out << "  stage " << start.stage << " -> " << stage.stageNumber << " (best "
      << user.LastClearedStage() << "), kills " << Grouped(tally.kills) << ", bosses "
      << tally.bossesBeaten << " beaten / " << tally.bossesFailed << " failed, boss rewards "
      << tally.bossRewards << '\n'
      << "  gold " << Grouped(start.gold) << " -> " << Grouped(user.Gold());
  if (bot) {
    out << ", party levels " << levels.lowest << " to " << levels.highest << '\n';
    WriteBotTally(out, bot->tally());
  }
  out << '\n';
}

}  // namespace

HeadlessRunner::HeadlessRunner(Options options, ManualClock& clock, std::ostream& out)
    : options_(std::move(options)), clock_(clock), out_(out) {}

int HeadlessRunner::Run() {
  try {
    return Play();
  } catch (...) {
    return FatalError::Report(std::cerr);
  }
}

int HeadlessRunner::Play() {
  std::ofstream csv;
  if (options_.csvFile) {
    csv.open(*options_.csvFile, std::ios::out | std::ios::trunc);
    if (!csv) {
      out_ << "error: cannot write " << options_.csvFile->string() << '\n';
      return 2;
    }
    csv << kCsvHeader;
  }

  // Diagnostics of the battle (rewards with no screen, no backend) would drown the
  // progress lines; warnings and errors still reach standard error.
  const Debug::Sink previousSink = Debug::SetSink([](LogLevel level, std::string_view line) {
    if (level != LogLevel::Info)
      std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  });
  interrupted = false;
  auto previousHandler = std::signal(SIGINT, OnInterrupt);

  World world;
  world.SetPresented(false);
  ClimbReport report;
  Tally tally;
  tally.Listen();
  std::unique_ptr<HeadlessBot> bot = options_.bot ? std::make_unique<HeadlessBot>() : nullptr;
  GameStartup::Begin(world, options_.adverts);
  const Start start{UserData::Instance().LastPlayingStage(), UserData::Instance().Gold()};
  Announce(out_, options_, start.stage);

  const bool endless = !std::isfinite(options_.minutes);
  const int64_t framesPerMinute = static_cast<int64_t>(std::lround(60.0 / frameSeconds));
  const int64_t totalFrames =
      endless ? std::numeric_limits<int64_t>::max()
              : static_cast<int64_t>(
                    std::llround(options_.minutes * static_cast<double>(framesPerMinute)));
  const double cpuStart = CpuSeconds();
  const auto wallStart = std::chrono::steady_clock::now();
  const int64_t framesPerHour = framesPerMinute * 60;
  double cpuAtHour = cpuStart;
  const InstructionCounter counter;
  std::optional<uint64_t> instructionsAtHour = counter.Read();
  double gameTimeAtHour = world.time().time;
  int64_t frame = 0;
  for (; frame < totalFrames; ++frame) {
    if (interrupted || Platform::GetDevice().QuitRequested()) break;
    world.Step(frameSeconds);
    clock_.Advance(static_cast<double>(world.time().unscaledDeltaTime));
    if (bot) bot->Step(world.time().unscaledDeltaTime);
    if (options_.realTime) {
      std::this_thread::sleep_until(
          wallStart + std::chrono::duration<double>(static_cast<double>(frame + 1) * frameSeconds));
    }
    if ((frame + 1) % framesPerMinute != 0) continue;

    const int64_t minute = (frame + 1) / framesPerMinute;
    out_ << "minute " << minute << ": stage " << StageMaster::instance->stageNumber << ", kills "
         << Grouped(tally.kills) << ", bosses " << tally.bossesBeaten << " beaten / "
         << tally.bossesFailed << " failed, gold " << Grouped(UserData::Instance().Gold());
    if (options_.realTime) {
      out_ << ", " << Speed(static_cast<double>(minute) * 60.0, WallSecondsSince(wallStart))
           << " wall time";
    }
    out_ << '\n';
    out_.flush();
    if ((frame + 1) % framesPerHour == 0) {
      const double cpuNow = CpuSeconds();
      const std::optional<uint64_t> instructionsNow = counter.Read();
      HourCost cost{framesPerHour, cpuNow - cpuAtHour, {}, world.time().time - gameTimeAtHour};
      if (instructionsNow && instructionsAtHour) {
        cost.instructions = *instructionsNow - *instructionsAtHour;
      }
      WriteHourLine(out_, (frame + 1) / framesPerHour, options_, cost);
      cpuAtHour = cpuNow;
      instructionsAtHour = instructionsNow;
      gameTimeAtHour = world.time().time;
    }
    if (csv) WriteCsvRow(csv, minute, tally, bot.get());
    if (bot || options_.reportFile) {
      report.Add({minute, StageMaster::instance->stageNumber,
                  UserData::Instance().LastClearedStage(), UserData::Instance().Gold(),
                  bot ? bot->tally().rebirths : 0});
    }
  }
  const double cpu = std::max(CpuSeconds() - cpuStart, 1e-9);
  const double wall = WallSecondsSince(wallStart);
  Summarize(out_, options_, frame, frame < totalFrames, cpu, wall, start, tally, bot.get());
  if (bot) {
    // Against the pacing the content is tuned for: the bot's climbs and what misses.
    const ClimbReport::Pacing pacing = report.Assess();
    out_ << "  pacing: " << pacing.Describe() << '\n';
    const std::vector<std::string> faults = pacing.Faults();
    for (const std::string& fault : faults) out_ << "  pacing misses: " << fault << '\n';
    if (faults.empty()) out_ << "  pacing: every target met\n";
  }

  std::signal(SIGINT, previousHandler);
  Debug::SetSink(previousSink);
  if (options_.reportFile) {
    try {
      report.WritePng(*options_.reportFile);
    } catch (const std::runtime_error& error) {
      out_ << "error: " << error.what() << '\n';
      return 2;
    }
  }
  return 0;
}

}  // namespace vanguard
