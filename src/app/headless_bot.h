#pragma once

#include <array>
#include <cstdint>

#include "engine/object_ref.h"
#include "engine/subscription.h"

namespace vanguard {

class Button;
class GameObject;
class ScrollView;
class TimedBuff;
class UIMain;
class UIStageReset;
class UICharacterGacha;
class UICharacterInfo;
class UIShop;
class UITreasure;
struct TreasureInfo;
struct TreasureData;

// The player of `--bot`: it plays the game scene through its screens, pressing, holding,
// releasing and scrolling through the event system as one finger would, so a covered or
// disabled button gets nothing; it reads the screens but never calls their handlers. It
// holds the level-up button while several levels are affordable (and lifts the finger once
// levels stop coming) and taps it for one, calls the boss when the kill counter is full
// (and farms a while after a lost fight), switches the timed buffs on (by video when they
// are off; the day's videos are kept for them, and only those to spare double a boss
// reward), claims quests and the day's attendance, closes the reward and offline popups,
// sits through rewarded videos and closes interstitials, and rebirths when it is stuck on a
// boss or its climb has slowed well past the best before it, and a rebirth pays, from the
// highest restart stage it has earned.
class HeadlessBot final {
 public:
  struct Tally {
    int64_t levelUps = 0;
    int64_t levelUpHolds = 0;
    int64_t bossCalls = 0;
    int64_t buffsSwitchedOn = 0;
    int64_t videosWatched = 0;
    int64_t interstitialsClosed = 0;
    int64_t questsClaimed = 0;
    int64_t attendanceClaimed = 0;
    int64_t rebirths = 0;
    int64_t summons = 0;
    int64_t partyChanges = 0;
    int64_t awakenings = 0;
    int64_t treasuresBought = 0;
    int64_t treasureLevelUps = 0;
  };

  // Simulated seconds between two looks at the screens: a player's pace, and cheap.
  static constexpr float thinkSeconds = 0.25f;
  // Simulated seconds between two visits to the collection screens and the shop.
  static constexpr double manageSeconds = 120.0;
  // Boss fights lost in a row at one stage before a rebirth is considered.
  static constexpr int32_t failuresBeforeRebirth = 3;
  // Kills to farm after a lost boss fight when no level was bought meanwhile.
  static constexpr int64_t farmKillsAfterFailure = 10;
  // After a video that never came, simulated seconds before the bot asks for another.
  static constexpr double videoRetrySeconds = 60.0;
  // A climb this far past the best before it that no longer sweeps (its last new stages
  // took this long) gains little more: a rebirth takes the player further sooner.
  static constexpr int32_t slowClimbPercent = 114;
  static constexpr int32_t slowClimbStages = 10;
  static constexpr double slowClimbSeconds = 40.0;
  // After a slow climb's rebirth was refused (today's are used up), seconds before the bot
  // asks again.
  static constexpr double slowRebirthRetrySeconds = 600.0;

  HeadlessBot();
  ~HeadlessBot();

  // Called once per frame after the world stepped by `seconds`.
  void Step(float seconds);

  const Tally& tally() const { return tally_; }

 private:
  void Think(UIMain& main);
  // While the finger is on the level-up button: keeps it there as long as levels keep
  // coming and the next one is affordable, else lifts it. Whether it still holds.
  bool KeepHolding(UIMain& main);
  bool HandleOverlays();
  // A video asked for a buff: counted as a switch-on once the buff runs.
  void SettleBuffVideo();
  bool HandlePopups(UIMain& main);
  void LevelUp(UIMain& main);
  void ReleaseLevelUp(UIMain& main);
  void SwitchBuffsOn(UIMain& main);
  void ClaimQuest(UIMain& main);
  bool ClaimAttendance(UIMain& main);
  void CallBoss(UIMain& main);
  bool Rebirth(UIMain& main);
  bool ClimbSlowed() const;
  bool ChooseRestartStage(UIStageReset& reset);
  // A visit begins with a summon with what it holds; once its draw is over, the rest:
  // the strongest heroes into the party, the awakenings it can pay, the treasures it can
  // buy or level.
  void Manage(UIMain& main);
  bool FinishSummon(UIMain& main);
  void Summon(UIMain& main);
  void StrengthenParty(UIMain& main);
  void Awaken();
  void ImproveTreasures(UIMain& main);
  // Whether the treasure can be bought or levelled now, from the treasure screen.
  static bool Improvable(const TreasureInfo* info, const TreasureData* data,
                         const UITreasure& treasures);
  bool Tap(Button* button);
  // A button in a scrolled list: the wheel over the list brings it into view first.
  bool TapIn(ScrollView* view, Button* button);
  static Button* ButtonIn(GameObject& root, const char* name);
  static Button* ButtonAt(GameObject& root, const char* path);
  static Button* LevelUpButton(UIMain& main);

  Tally tally_;
  // Looked up once per main screen: searching the scene by name on every look is costly.
  // Checked references, since a reloaded scene's main screen may sit where the old one was.
  ObjectRef<UIMain> screen_;
  ObjectRef<Button> attendanceButton_;
  ObjectRef<Button> resetButton_;
  ObjectRef<Button> shopButton_;
  ObjectRef<Button> heroesButton_;
  ObjectRef<Button> treasuresButton_;
  ObjectRef<UIStageReset> reset_;
  ObjectRef<UICharacterGacha> summons_;
  ObjectRef<UIShop> shop_;
  ObjectRef<UICharacterInfo> heroes_;
  ObjectRef<UITreasure> treasures_;
  float sinceThought_ = 0.0f;
  double clock_ = 0.0;  // simulated seconds of unscaled time since the bot began
  double nextVideoAt_ = 0.0;
  double nextManageAt_ = manageSeconds;
  bool restOfVisit_ = false;
  bool holding_ = false;
  double pressedAt_ = 0.0;
  int64_t levelsAtLastLook_ = 0;
  // The video the bot asked for is still on screen; anything else full-screen is closed.
  bool awaitingVideo_ = false;
  bool videoOnScreen_ = false;
  float overlaySeconds_ = 0.0f;
  // The buff whose video the bot asked for, until it runs or plainly will not.
  const TimedBuff* videoBuff_ = nullptr;
  int32_t looksSinceBuffVideo_ = 0;

  int64_t kills_ = 0;
  int32_t failuresInRow_ = 0;
  int32_t failedStage_ = 0;
  bool farming_ = false;
  int64_t farmUntilKills_ = 0;
  int64_t levelsAtFailure_ = 0;
  bool bossOnField_ = false;
  int32_t bossStage_ = 0;
  // The climb since the last rebirth: the best before it (0 before the first rebirth: the
  // first climb goes until it is stuck), its highest stage, and when each of its last new
  // stages came (a ring, oldest at newStageCount_ modulo its size).
  bool climbKnown_ = false;
  int32_t bestBeforeClimb_ = 0;
  int32_t climbPeak_ = 0;
  std::array<double, slowClimbStages> newStageAt_{};
  int64_t newStageCount_ = 0;
  double nextSlowRebirthAt_ = 0.0;

  Subscription levelledUp_;
  Subscription killed_;
  Subscription stageStarted_;
};

}  // namespace vanguard
