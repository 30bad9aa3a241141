#include "app/headless_bot.h"

#include <string_view>

#include "battle/stage_master.h"
#include "definitions/character_data.h"
#include "definitions/character_drop_data.h"
#include "definitions/treasure_data.h"
#include "engine/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "online/ad_master.h"
#include "online/house_advert_network.h"
#include "progress/character_info.h"
#include "progress/server_time.h"
#include "progress/treasure_info.h"
#include "progress/user_data.h"
#include "screens/collection/ui_character_details.h"
#include "screens/collection/ui_character_gacha.h"
#include "screens/collection/ui_character_gacha_cell.h"
#include "screens/collection/ui_character_gacha_result.h"
#include "screens/collection/ui_character_info.h"
#include "screens/collection/ui_character_info_cell.h"
#include "screens/collection/ui_treasure.h"
#include "screens/collection/ui_treasure_cell.h"
#include "screens/play/game_scene.h"
#include "screens/play/screen_openers.h"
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
#include "screens/shop/ui_shop.h"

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
    summons_ = main.gameObject().GetComponentInChildren<UICharacterGacha>(true);
    shop_ = main.gameObject().GetComponentInChildren<UIShop>(true);
    heroes_ = main.gameObject().GetComponentInChildren<UICharacterInfo>(true);
    treasures_ = main.gameObject().GetComponentInChildren<UITreasure>(true);
  }
  if (HandleOverlays()) return;
  overlaySeconds_ = 0.0f;
  if (HandlePopups(main)) return;
  if (FinishSummon(main)) return;
  LevelUp(main);
  if (holding_) return;  // one finger: the rest waits for the release
  SwitchBuffsOn(main);
  if (awaitingVideo_) return;
  ClaimQuest(main);
  if (ClaimAttendance(main)) return;
  if (Rebirth(main)) return;
  if (clock_ >= nextManageAt_) {
    nextManageAt_ = clock_ + manageSeconds;
    Manage(main);
    return;
  }
  CallBoss(main);
}

void HeadlessBot::Manage(UIMain& main) {
  Summon(main);
  StrengthenParty(main);
  Awaken(main);
  ImproveTreasures(main);
}

// A draw runs over several frames: the bot opens every cover and closes the result once
// the close button is there, as a player tapping through it would.
bool HeadlessBot::FinishSummon(UIMain& /*main*/) {
  UICharacterGacha* summons = summons_;
  UICharacterGachaResult* result = summons != nullptr ? summons->resultView : nullptr;
  if (!Shown(result)) return false;
  if (result->IsDrawing()) return true;
  result->OnClickAllOpenButton();
  result->OnClickClose();
  if (!Shown(result)) {
    if (UIShop* shop = shop_; Shown(shop)) {
      shop->OnClickClose();
    }
  }
  return true;
}

void HeadlessBot::Summon(UIMain& /*main*/) {
  UICharacterGacha* summons = summons_;
  UIShop* shop = shop_;
  if (summons == nullptr || shop == nullptr) return;
  UserData& user = UserData::Instance();
  // The offer that draws the most heroes among those it can pay for.
  UICharacterGachaCell* best = nullptr;
  for (UICharacterGachaCell* cell : summons->cells) {
    if (cell->data == nullptr || !user.IsEnoughCost(cell->data->costType, cell->data->price)) {
      continue;
    }
    if (best == nullptr || cell->data->count > best->data->count) best = cell;
  }
  if (best == nullptr) return;
  ScreenOpeners::Open(UIMain::shopScreen);
  shop->ChangeTab(UIShop::TabType::Character);
  best->OnClickGacha();
  ++tally_.summons;
}

namespace {

// What a hero brings to the fight, for choosing the party.
float Strength(const CharacterInfo& info, const CharacterData& data) {
  return data.GetBaseAttack(info.level) * (1.0f + 0.25f * static_cast<float>(info.awaken)) *
         static_cast<float>(data.grade);
}

}  // namespace

void HeadlessBot::StrengthenParty(UIMain& /*main*/) {
  UICharacterInfo* heroes = heroes_;
  if (heroes == nullptr) return;
  // The rows show the record once the list is open.
  ScreenOpeners::Open(UIMain::characterInfoScreen);
  UICharacterInfoCell* strongestOut = nullptr;
  UICharacterInfoCell* weakestIn = nullptr;
  int32_t joined = 0;
  for (UICharacterInfoCell* cell : heroes->cells) {
    if (cell->info == nullptr || cell->data == nullptr || !cell->info->IsOwned()) continue;
    const float strength = Strength(*cell->info, *cell->data);
    if (cell->isJoined) {
      ++joined;
      if (weakestIn == nullptr || strength < Strength(*weakestIn->info, *weakestIn->data)) {
        weakestIn = cell;
      }
    } else if (strongestOut == nullptr ||
               strength > Strength(*strongestOut->info, *strongestOut->data)) {
      strongestOut = cell;
    }
  }
  if (strongestOut == nullptr) {
    heroes->OnClickClose();
    return;
  }
  if (joined >= GameScene::partyAnchorCount) {
    if (weakestIn == nullptr || Strength(*strongestOut->info, *strongestOut->data) <=
                                    Strength(*weakestIn->info, *weakestIn->data)) {
      heroes->OnClickClose();
      return;
    }
    weakestIn->OnClickOut();
  }
  strongestOut->OnClickJoin();
  ++tally_.partyChanges;
  heroes->OnClickClose();
}

void HeadlessBot::Awaken(UIMain& /*main*/) {
  UICharacterInfo* heroes = heroes_;
  if (heroes == nullptr || heroes->details == nullptr) return;
  UserData& user = UserData::Instance();
  ScreenOpeners::Open(UIMain::characterInfoScreen);
  for (UICharacterInfoCell* cell : heroes->cells) {
    if (cell->info == nullptr || cell->data == nullptr || !cell->info->IsOwned() ||
        cell->info->awaken >= UserData::characterMaxiumAwaken) {
      continue;
    }
    const int32_t grade = cell->data->grade;
    const int32_t step = cell->info->awaken;
    if (CharacterData::GetCurrentCount(grade, step, cell->info->count) <
        CharacterData::AwakenRequiredCount(grade, step)) {
      continue;
    }
    const bool byPoints = user.IsEnoughCost(CostType::ResetPoint,
                                            CharacterData::AwakenPriceRebirthPoint(grade, step));
    const bool byGems =
        user.IsEnoughCost(CostType::Gem, CharacterData::AwakenPriceAmethyst(grade, step));
    if (!byPoints && !byGems) continue;
    heroes->details->SetCharacterInfo(*cell->info, *cell->data);
    heroes->details->gameObject().SetActive(true);
    byPoints ? heroes->details->OnClickAwakenRebirthPoint()
             : heroes->details->OnClickAwakenAmethyst();
    heroes->details->OnClickClose();
    if (cell->info->awaken > step) ++tally_.awakenings;
  }
  heroes->OnClickClose();
}

void HeadlessBot::ImproveTreasures(UIMain& /*main*/) {
  UITreasure* treasures = treasures_;
  if (treasures == nullptr) return;
  UserData& user = UserData::Instance();
  ScreenOpeners::Open(UIMain::treasureScreen);
  for (const auto tab : {UITreasure::TabType::RebirthPoint, UITreasure::TabType::Amethyst,
                         UITreasure::TabType::Gold}) {
    treasures->ChangeTab(tab);
    for (UITreasureCell* cell : treasures->cells) {
      if (!Shown(cell)) continue;
      cell->OnSelectCell();
      const TreasureInfo* info = treasures->selectedInfo;
      const TreasureData* data = treasures->selectedData;
      if (info == nullptr || data == nullptr || info->level >= data->maxLevel) continue;
      if (info->level == 0) {
        if (data->openCostType == TreasureOpenCost::Drop ||
            !user.IsEnoughCost(UITreasure::ConvertCostType(data->openCostType), data->openCost)) {
          continue;
        }
        treasures->OnClickPurchaseButton();
        if (info->level > 0) ++tally_.treasuresBought;
      } else if (user.IsEnoughCost(data->levelUpType, data->GetLevelUpCost(info->level))) {
        const int32_t before = info->level;
        treasures->OnClickLevelUpButton();
        if (info->level > before) ++tally_.treasureLevelUps;
      }
    }
  }
  treasures->OnClickClose();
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
