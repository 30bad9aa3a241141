#include "app/headless_bot.h"

#include <string_view>

#include "battle/stage_master.h"
#include "definitions/character_data.h"
#include "engine/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "online/ad_master.h"
#include "online/house_advert_network.h"
#include "progress/server_time.h"
#include "progress/user_data.h"
#include "screens/play/timed_buff.h"
#include "screens/play/ui_attendance.h"
#include "screens/play/ui_attendance_cell.h"
#include "screens/play/ui_buff_button.h"
#include "screens/play/ui_buff_buttons.h"
#include "screens/play/ui_main.h"
#include "screens/play/ui_offline.h"
#include "screens/play/ui_quest.h"
#include "screens/play/ui_stage_boss_reward.h"
#include "screens/play/ui_stage_reset.h"

namespace vanguard {
namespace {

// Levels affordable at once before the bot holds the button instead of tapping it.
constexpr int32_t kHoldFromLevels = 3;
// A video longer than this on screen is taken for stuck and closed.
constexpr float kLongestVideoSeconds = 30.0f;

bool Shown(const Component* screen) {
  return screen != nullptr && screen->gameObject().activeInHierarchy();
}

}  // namespace

HeadlessBot::HeadlessBot() {
  levelledUp_ = UserData::CharacterLevelUpEvent.Subscribe([this] { ++tally_.levelUps; });
  killed_ = StageMaster::StageMonsterKillCountUpdated.Subscribe([this](int32_t count) {
    if (count > 0) ++kills_;
  });
  stageStarted_ = StageMaster::StageStarted.Subscribe([this](bool isBoss, Monster* /*boss*/) {
    const int32_t stage = StageMaster::instance->stageNumber;
    if (bossOnField_ && !isBoss && stage <= bossStage_) {
      failuresInRow_ = stage == failedStage_ ? failuresInRow_ + 1 : 1;
      failedStage_ = stage;
      farming_ = true;
      farmUntilKills_ = kills_ + farmKillsAfterFailure;
      levelsAtFailure_ = tally_.levelUps;
    } else if (bossOnField_ && !isBoss) {
      failuresInRow_ = 0;
    }
    bossOnField_ = isBoss;
    bossStage_ = stage;
  });
}

HeadlessBot::~HeadlessBot() = default;

void HeadlessBot::Step(float seconds) {
  UIMain* main = UIMain::Instance();
  if (main == nullptr || StageMaster::instance == nullptr) return;
  sinceThought_ += seconds;
  clock_ += seconds;
  if (sinceThought_ < thinkSeconds) return;
  overlaySeconds_ += sinceThought_;
  sinceThought_ = 0.0f;
  Think(*main);
}

void HeadlessBot::Think(UIMain& main) {
  if (&main != screen_) {
    screen_ = &main;
    attendanceButton_ = ButtonIn(main.gameObject(), "ButtonAttendance");
    resetButton_ = ButtonIn(main.gameObject(), "ButtonReset");
    reset_ = main.gameObject().GetComponentInChildren<UIStageReset>(true);
  }
  if (HandleOverlays()) return;
  overlaySeconds_ = 0.0f;
  if (HandlePopups(main)) return;
  LevelUp(main);
  if (holding_) return;  // one finger: the rest waits for the release
  SwitchBuffsOn(main);
  if (awaitingVideo_) return;
  ClaimQuest(main);
  if (ClaimAttendance(main)) return;
  if (Rebirth(main)) return;
  CallBoss(main);
}

bool HeadlessBot::Tap(Button* button) {
  // A greyed-out button would swallow the tap; the bot only taps what it may.
  return button != nullptr && button->IsInteractable() && EventSystem::Current().Click(*button);
}

Button* HeadlessBot::ButtonIn(GameObject& root, const char* name) {
  if (root.name() == name) return root.GetComponent<Button>();
  for (size_t i = 0; i < root.childCount(); ++i) {
    if (Button* found = ButtonIn(*root.GetChild(i), name)) return found;
  }
  return nullptr;
}

bool HeadlessBot::HandleOverlays() {
  // The house network puts its overlay under the advert controller's object.
  GameObject* overlay = ADMaster::Instance().gameObject().Find(HouseAdvertNetwork::overlayName);
  if (overlay == nullptr || !overlay->activeInHierarchy()) {
    if (awaitingVideo_ && videoOnScreen_) ++tally_.videosWatched;  // it ran to its end
    // None came (no fill, the daily limit, a back-off): ask again only after a while.
    if (awaitingVideo_ && !videoOnScreen_) nextVideoAt_ = clock_ + videoRetrySeconds;
    awaitingVideo_ = videoOnScreen_ = false;
    return false;
  }
  // Sitting through the video earns its reward; an interstitial is closed at once.
  if (awaitingVideo_ && overlaySeconds_ < kLongestVideoSeconds) {
    videoOnScreen_ = true;
    return true;
  }
  videoOnScreen_ = false;
  if (Tap(ButtonIn(*overlay, "Close")) && !awaitingVideo_) ++tally_.interstitialsClosed;
  awaitingVideo_ = false;
  return true;
}

bool HeadlessBot::HandlePopups(UIMain& main) {
  if (Shown(main.offline)) {
    Tap(ButtonIn(main.offline->gameObject(), "ButtonClose"));
    return true;
  }
  auto* reward = dynamic_cast<UIStageBossReward*>(main.uiStageBossReward);
  if (Shown(reward)) {
    // A second copy by video whenever one is offered.
    if (reward->objectADButton != nullptr && reward->objectADButton->activeInHierarchy() &&
        clock_ >= nextVideoAt_ && Tap(ButtonIn(reward->gameObject(), "ADButton"))) {
      awaitingVideo_ = true;
      overlaySeconds_ = 0.0f;
    } else {
      Tap(ButtonIn(reward->gameObject(), "CloseButton"));
    }
    return true;
  }
  if (Shown(main.attendance)) {
    for (UIAttendanceCell* cell : main.attendance->cells) {
      if (Shown(cell) && cell->button->interactable() && Tap(cell->button)) {
        ++tally_.attendanceClaimed;
        return true;
      }
    }
    Tap(ButtonIn(main.attendance->gameObject(), "ButtonClose"));
    return true;
  }
  return false;
}

void HeadlessBot::LevelUp(UIMain& main) {
  Button* button = main.imageLevelUp != nullptr
                       ? main.imageLevelUp->gameObject().GetComponent<Button>()
                       : nullptr;
  const CharacterInfo* target = main.targetLevelUpCharacterInfo;
  const int32_t gold = UserData::Instance().Gold();
  const int32_t price =
      target != nullptr ? CharacterData::GetLevelUpCost(target->level) : INT32_MAX;
  if (holding_) {
    // Let go once the next level is out of reach, or whenever the button went away.
    if (target == nullptr || gold < price || !Shown(main.imageLevelUp)) ReleaseLevelUp(main);
    return;
  }
  if (button == nullptr || target == nullptr || gold < price || !Shown(main.imageLevelUp)) return;
  if (gold / price >= kHoldFromLevels) {
    if (EventSystem::Current().PointerDown(*button)) {
      holding_ = true;
      ++tally_.levelUpHolds;
    }
    return;
  }
  Tap(button);
}

void HeadlessBot::ReleaseLevelUp(UIMain& main) {
  holding_ = false;
  if (main.imageLevelUp == nullptr) return;
  if (Button* button = main.imageLevelUp->gameObject().GetComponent<Button>()) {
    EventSystem::Current().PointerUp(*button);
  }
}

void HeadlessBot::SwitchBuffsOn(UIMain& main) {
  auto* buttons = dynamic_cast<UIBuffButtons*>(main.buff);
  if (buttons == nullptr) return;
  const DateTime now = ServerTime::Current().Time();
  for (UIBuffButton* button : {buttons->gameSpeed, buttons->autoBoss, buttons->power}) {
    if (button == nullptr || button->buff->IsActive(now)) continue;
    // Switched off with time left: a tap switches it on. Run out: a video starts it again.
    const bool byVideo = !button->buff->CanSwitch(now);
    if (byVideo && clock_ < nextVideoAt_) continue;
    if (!Tap(button->button)) continue;
    if (byVideo) {
      awaitingVideo_ = true;
      overlaySeconds_ = 0.0f;
      return;  // one video at a time
    }
    ++tally_.buffsSwitchedOn;
  }
}

void HeadlessBot::ClaimQuest(UIMain& main) {
  UIQuest* quest = main.quest;
  if (quest == nullptr || quest->objectQuest == nullptr || !quest->objectQuest->activeInHierarchy())
    return;
  if (quest->buttonGet->interactable() && Tap(quest->buttonGet)) ++tally_.questsClaimed;
}

bool HeadlessBot::ClaimAttendance(UIMain& main) {
  if (main.attendance == nullptr) return false;
  UserData& user = UserData::Instance();
  const bool claimableToday =
      user.LastAttendanceReceivedTime() < ServerTime::Current().BeforeResetTime() &&
      user.Attendance() < static_cast<int32_t>(main.attendance->cells.size());
  return claimableToday && Tap(attendanceButton_);
}

bool HeadlessBot::Rebirth(UIMain& /*main*/) {
  StageMaster& stage = *StageMaster::instance;
  if (failuresInRow_ < failuresBeforeRebirth || stage.stageNumber < UserData::canResetStageNumber)
    return false;
  UIStageReset* reset = reset_;
  if (reset == nullptr) return false;
  if (!Shown(reset)) return Tap(resetButton_);
  const bool pays = reset->rewardRP > 0 && reset->objectEnableButtons->activeInHierarchy();
  if (pays && Tap(ButtonIn(reset->gameObject(), "ResetButton"))) {
    ++tally_.rebirths;
    failuresInRow_ = 0;
    farming_ = false;
  } else {
    // Today's rebirths are used up (or it pays nothing): keep farming instead.
    Tap(ButtonIn(reset->gameObject(), "CloseButton"));
    failuresInRow_ = 0;
  }
  return true;
}

void HeadlessBot::CallBoss(UIMain& main) {
  StageMaster& stage = *StageMaster::instance;
  if (farming_ && tally_.levelUps == levelsAtFailure_ && kills_ < farmUntilKills_) return;
  farming_ = false;
  if (stage.isStageBoss || stage.currentStageData == nullptr ||
      stage.currentKillCount < stage.currentStageData->normalMonsterCount) {
    return;
  }
  if (Tap(main.buttonTryBoss)) ++tally_.bossCalls;
}

}  // namespace vanguard
