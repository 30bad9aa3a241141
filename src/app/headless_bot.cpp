#include "app/headless_bot.h"

#include <cmath>
#include <string>
#include <string_view>

#include "app/game_scene.h"
#include "battle/stage_master.h"
#include "definitions/character_data.h"
#include "definitions/character_drop_data.h"
#include "definitions/treasure_data.h"
#include "engine/game_object.h"
#include "engine/rect_transform.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_view.h"
#include "online/ad_master.h"
#include "online/house_advert_network.h"
#include "progress/character_info.h"
#include "progress/passive_master.h"
#include "progress/server_time.h"
#include "progress/treasure_info.h"
#include "progress/user_data.h"
#include "screens/collection/ui_character_details.h"
#include "screens/collection/ui_character_gacha.h"
#include "screens/collection/ui_character_gacha_cell.h"
#include "screens/collection/ui_character_gacha_result.h"
#include "screens/collection/ui_character_gacha_result_cell.h"
#include "screens/collection/ui_character_info.h"
#include "screens/collection/ui_character_info_cell.h"
#include "screens/collection/ui_treasure.h"
#include "screens/collection/ui_treasure_cell.h"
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

// A day allows only so many videos, and the buffs are what a player keeps them for: while
// today's videos left are more than the buffs will use before the day rolls over, one may
// go on a second copy of a boss reward. Buffs held by a pass need none.
bool VideoToSpare() {
  const ServerTime& clock = ServerTime::Current();
  const double bonus = PassiveMaster::instance != nullptr
                           ? PassiveMaster::instance->GetBuffValue(PassiveType::BuffDuration)
                           : 0.0;
  const double buffSeconds = UserData::defaultBuffSeconds + bonus;
  const double dayLeft = (clock.NextResetTime() - clock.Time()).TotalSeconds();
  int32_t buffsByVideo = 0;
  for (const TimedBuff* buff :
       {&TimedBuff::GameSpeed(), &TimedBuff::AutoBoss(), &TimedBuff::Power()}) {
    if (!buff->HasPass()) ++buffsByVideo;
  }
  const auto needed = static_cast<int32_t>(buffsByVideo * std::ceil(dayLeft / buffSeconds));
  return UserData::canDailyADCount - UserData::Instance().TodayADCount() > needed;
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
    if (stage > climbPeak_) {
      climbPeak_ = stage;
      newStageAt_[static_cast<size_t>(newStageCount_++ % slowClimbStages)] = clock_;
    }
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
  if (screen_.Get() != &main) {
    screen_ = &main;
    attendanceButton_ = ButtonIn(main.gameObject(), "ButtonAttendance");
    resetButton_ = ButtonIn(main.gameObject(), "ButtonReset");
    shopButton_ = ButtonIn(main.gameObject(), "ButtonShop");
    heroesButton_ = ButtonIn(main.gameObject(), "ButtonCharacterInfo");
    treasuresButton_ = ButtonIn(main.gameObject(), "ButtonTreasure");
    reset_ = main.gameObject().GetComponentInChildren<UIStageReset>(true);
    summons_ = main.gameObject().GetComponentInChildren<UICharacterGacha>(true);
    shop_ = main.gameObject().GetComponentInChildren<UIShop>(true);
    heroes_ = main.gameObject().GetComponentInChildren<UICharacterInfo>(true);
    treasures_ = main.gameObject().GetComponentInChildren<UITreasure>(true);
  }
  if (!climbKnown_) {
    // A save with rebirths behind it: its best is what this climb has to beat.
    climbKnown_ = true;
    UserData& user = UserData::Instance();
    if (user.ResetCount() > 0) bestBeforeClimb_ = user.LastClearedStage();
  }
  // One finger: while it holds the level-up button nothing else is touched. Once the
  // finger is lifted the bot looks at everything again in the same moment.
  if (holding_ && KeepHolding(main)) return;
  if (HandleOverlays()) return;
  overlaySeconds_ = 0.0f;
  SettleBuffVideo();
  if (FinishSummon(main)) return;  // its result lies over every other screen
  if (HandlePopups(main)) return;
  LevelUp(main);
  if (holding_) return;
  SwitchBuffsOn(main);
  if (awaitingVideo_) return;
  ClaimQuest(main);
  if (ClaimAttendance(main)) return;
  if (Rebirth(main)) return;
  if (clock_ >= nextManageAt_) {
    nextManageAt_ = clock_ + manageSeconds;
    Summon(main);
    restOfVisit_ = true;
    return;
  }
  if (restOfVisit_) {
    restOfVisit_ = false;
    Manage(main);
    return;
  }
  CallBoss(main);
}

// After the summon's draw has played and the shop is closed: the other screens, one after
// another from the main screen, each closed before the next is opened.
void HeadlessBot::Manage(UIMain& main) {
  StrengthenParty(main);
  ImproveTreasures(main);
}

// A draw runs over several frames: the bot opens every cover and closes the result once
// the close button is there, as a player tapping through it would (the shop beneath is
// closed with the other popups).
bool HeadlessBot::FinishSummon(UIMain& /*main*/) {
  UICharacterGacha* summons = summons_.Get();
  UICharacterGachaResult* result = summons != nullptr ? summons->resultView : nullptr;
  if (!Shown(result)) return false;
  if (result->IsDrawing()) return true;
  GameObject* openAll = result->objectAllOpenButton;
  if (openAll != nullptr && openAll->activeInHierarchy()) {
    Tap(openAll->GetComponent<Button>());
  } else if (Shown(result->cell)) {
    Tap(result->cell->button);  // a single draw opens with a tap on its one cover
  }
  if (result->closeButton != nullptr && result->closeButton->activeInHierarchy()) {
    Tap(result->closeButton->GetComponent<Button>());
  }
  return true;
}

void HeadlessBot::Summon(UIMain& /*main*/) {
  UICharacterGacha* summons = summons_.Get();
  UIShop* shop = shop_.Get();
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
  if (best == nullptr || !Tap(shopButton_.Get())) return;
  Tap(ButtonIn(shop->gameObject(), "TabCharacter"));
  // The shop stays open under the draw; it is closed once the result has gone.
  if (TapIn(summons->scrollView, ButtonIn(best->gameObject(), "ButtonGacha")) &&
      Shown(summons->resultView)) {
    ++tally_.summons;
  }
}

namespace {

// What a hero brings to the fight, for choosing the party.
float Strength(const CharacterInfo& info, const CharacterData& data) {
  return data.GetBaseAttack(info.level) * (1.0f + 0.25f * static_cast<float>(info.awaken)) *
         static_cast<float>(data.grade);
}

// The row that shows hero `id` now: rows are drawn again, in a new order, when the party
// changes.
UICharacterInfoCell* RowOf(const UICharacterInfo& heroes, int32_t id) {
  for (UICharacterInfoCell* cell : heroes.cells) {
    if (cell->info != nullptr && cell->info->id == id && Shown(cell)) return cell;
  }
  return nullptr;
}

}  // namespace

// Also awakens whoever can be, while the hero list is open.
void HeadlessBot::StrengthenParty(UIMain& /*main*/) {
  UICharacterInfo* heroes = heroes_.Get();
  if (heroes == nullptr || !Tap(heroesButton_.Get()) || !Shown(heroes)) return;
  const UICharacterInfoCell* strongestOut = nullptr;
  const UICharacterInfoCell* weakestIn = nullptr;
  int32_t joined = 0;
  for (const UICharacterInfoCell* cell : heroes->cells) {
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
  const bool full = joined >= GameScene::partyAnchorCount;
  if (strongestOut != nullptr &&
      (!full || (weakestIn != nullptr && Strength(*strongestOut->info, *strongestOut->data) >
                                             Strength(*weakestIn->info, *weakestIn->data)))) {
    const int32_t in = strongestOut->info->id;
    bool room = !full;
    if (full) {
      const UICharacterInfoCell* out = RowOf(*heroes, weakestIn->info->id);
      room = out != nullptr && TapIn(heroes->scrollView, out->buttonOutGame);
    }
    const UICharacterInfoCell* row = RowOf(*heroes, in);
    if (room && row != nullptr && TapIn(heroes->scrollView, row->buttonJoin)) {
      ++tally_.partyChanges;
    }
  }
  Awaken();
  Tap(ButtonAt(heroes->gameObject(), "Box/ButtonClose"));
}

void HeadlessBot::Awaken() {
  UICharacterInfo* heroes = heroes_.Get();
  UICharacterDetails* details = heroes != nullptr ? heroes->details : nullptr;
  if (details == nullptr) return;
  UserData& user = UserData::Instance();
  for (UICharacterInfoCell* cell : heroes->cells) {
    if (!Shown(cell) || cell->info == nullptr || cell->data == nullptr || !cell->info->IsOwned() ||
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
    if ((!byPoints && !byGems) || !TapIn(heroes->scrollView, cell->buttonInfo) || !Shown(details)) {
      continue;
    }
    Tap(byPoints ? details->buttonRebirthPoint : details->buttonAmethyst);
    if (cell->info->awaken > step) ++tally_.awakenings;
    Tap(ButtonAt(details->gameObject(), "Box/ButtonClose"));
  }
}

bool HeadlessBot::Improvable(const TreasureInfo* info, const TreasureData* data,
                             const UITreasure& treasures) {
  if (info == nullptr || data == nullptr || info->level >= data->maxLevel) return false;
  UserData& user = UserData::Instance();
  if (info->level == 0) {
    return data->openCostType != TreasureOpenCost::Drop &&
           user.IsEnoughCost(UITreasure::ConvertCostType(data->openCostType), data->openCost) &&
           treasures.objectOpen != nullptr;
  }
  return user.IsEnoughCost(data->levelUpType, data->GetLevelUpCost(info->level)) &&
         treasures.objectPrice != nullptr;
}

void HeadlessBot::ImproveTreasures(UIMain& /*main*/) {
  UITreasure* treasures = treasures_.Get();
  if (treasures == nullptr || !Tap(treasuresButton_.Get()) || !Shown(treasures)) return;
  for (const char* tab : {"Box/TabRebirthPoint", "Box/TabAmethyst", "Box/TabGold"}) {
    Tap(ButtonAt(treasures->gameObject(), tab));
    for (UITreasureCell* cell : treasures->cells) {
      // The cell shows what the bot would learn by selecting it; one it could not buy or
      // level is not worth the tap (selecting changes nothing but the detail panel).
      if (!Shown(cell) || !Improvable(cell->info, cell->data, *treasures) ||
          !TapIn(treasures->scrollView, cell->button)) {
        continue;
      }
      TreasureInfo* info = treasures->selectedInfo;
      if (!Improvable(info, treasures->selectedData, *treasures)) continue;
      const int32_t before = info->level;
      if (before == 0) {
        Tap(treasures->objectOpen->GetComponent<Button>());
        if (info->level > 0) ++tally_.treasuresBought;
      } else {
        Tap(treasures->objectPrice->GetComponent<Button>());
        if (info->level > before) ++tally_.treasureLevelUps;
      }
    }
  }
  Tap(ButtonAt(treasures->gameObject(), "Box/ButtonClose"));
}

bool HeadlessBot::Tap(Button* button) {
  // A greyed-out button would swallow the tap; the bot only taps what it may.
  return button != nullptr && button->IsInteractable() && EventSystem::Current().Click(*button);
}

bool HeadlessBot::TapIn(ScrollView* view, Button* button) {
  if (button == nullptr) return false;
  const RectTransform* window = view != nullptr ? view->viewRect() : nullptr;
  const RectTransform* place = button->gameObject().rectTransform();
  if (window != nullptr && place != nullptr && view->scrollSensitivity() > 0.0f) {
    const CanvasRect shown = RectInCanvas(*window);
    const Vector2 centre = RectInCanvas(*place).center();
    if (!shown.Contains(centre)) {
      // Turned away from the player the wheel shows what lies above: the button's offset
      // from the middle of the window, in wheel steps, brings it to the middle.
      const float steps = (centre.y - shown.center().y) / view->scrollSensitivity();
      EventSystem::Current().Scroll(shown.center(), {0.0f, steps});
    }
  }
  return Tap(button);
}

Button* HeadlessBot::ButtonIn(GameObject& root, const char* name) {
  if (root.name() == name) return root.GetComponent<Button>();
  for (size_t i = 0; i < root.childCount(); ++i) {
    if (Button* found = ButtonIn(*root.GetChild(i), name)) return found;
  }
  return nullptr;
}

Button* HeadlessBot::ButtonAt(GameObject& root, const char* path) {
  GameObject* found = root.Find(path);
  return found != nullptr ? found->GetComponent<Button>() : nullptr;
}

Button* HeadlessBot::LevelUpButton(UIMain& main) {
  return main.imageLevelUp != nullptr ? main.imageLevelUp->gameObject().GetComponent<Button>()
                                      : nullptr;
}

bool HeadlessBot::HandleOverlays() {
  // The house network puts its overlay under the advert controller's object.
  GameObject* overlay = ADMaster::Instance().gameObject().Find(HouseAdvertNetwork::overlayName);
  if (overlay == nullptr || !overlay->activeInHierarchy()) {
    if (awaitingVideo_ && videoOnScreen_) ++tally_.videosWatched;  // it ran to its end
    // None came (no fill, the daily limit, a back-off): ask again only after a while. An
    // advert-skip ticket or pass pays at once with no video at all.
    const bool paidWithout =
        videoBuff_ != nullptr && videoBuff_->IsActive(ServerTime::Current().Time());
    if (awaitingVideo_ && !videoOnScreen_ && !paidWithout) {
      nextVideoAt_ = clock_ + videoRetrySeconds;
    }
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

void HeadlessBot::SettleBuffVideo() {
  if (videoBuff_ == nullptr || awaitingVideo_) return;
  // The reward comes a frame after the video closes, so one look may still miss it.
  if (videoBuff_->IsActive(ServerTime::Current().Time())) {
    ++tally_.buffsSwitchedOn;
    videoBuff_ = nullptr;
  } else if (++looksSinceBuffVideo_ > 1) {
    videoBuff_ = nullptr;  // cut short or refused: nothing was switched on
  }
}

// Each popup is dealt with only when its buttons can be reached: something drawn over it
// (a summon's result) goes first.
bool HeadlessBot::HandlePopups(UIMain& main) {
  if (Shown(main.offline) && Tap(ButtonIn(main.offline->gameObject(), "ButtonClose"))) {
    return true;
  }
  auto* reward = dynamic_cast<UIStageBossReward*>(main.uiStageBossReward);
  if (Shown(reward)) {
    // A second copy by video when one is offered and the buffs can spare it.
    if (reward->objectADButton != nullptr && reward->objectADButton->activeInHierarchy() &&
        clock_ >= nextVideoAt_ && VideoToSpare() &&
        Tap(ButtonIn(reward->gameObject(), "ADButton"))) {
      awaitingVideo_ = true;
      overlaySeconds_ = 0.0f;
      return true;
    }
    if (Tap(ButtonIn(reward->gameObject(), "CloseButton"))) return true;
  }
  if (Shown(main.attendance)) {
    for (UIAttendanceCell* cell : main.attendance->cells) {
      if (Shown(cell) && cell->button->interactable() && Tap(cell->button)) {
        ++tally_.attendanceClaimed;
        return true;
      }
    }
    if (Tap(ButtonIn(main.attendance->gameObject(), "ButtonClose"))) return true;
  }
  // A screen the bot opened and left: the shop after a summon, or one whose closing tap
  // was kept from it.
  const Component* shop = shop_.Get();
  for (const Component* screen : {shop, static_cast<const Component*>(heroes_.Get()),
                                  static_cast<const Component*>(treasures_.Get())}) {
    if (!Shown(screen)) continue;
    Button* close = screen == shop ? ButtonIn(screen->gameObject(), "CloseButton")
                                   : ButtonAt(screen->gameObject(), "Box/ButtonClose");
    if (Tap(close)) return true;
  }
  return false;
}

namespace {

// Whether the level-up button offers a level the player can pay for now.
bool NextLevelAffordable(const UIMain& main) {
  const CharacterInfo* target = main.targetLevelUpCharacterInfo;
  return target != nullptr && Shown(main.imageLevelUp) &&
         UserData::Instance().Gold() >= CharacterData::GetLevelUpCost(target->level);
}

}  // namespace

void HeadlessBot::LevelUp(UIMain& main) {
  Button* button = LevelUpButton(main);
  if (button == nullptr || !NextLevelAffordable(main)) return;
  const int32_t price = CharacterData::GetLevelUpCost(main.targetLevelUpCharacterInfo->level);
  if (UserData::Instance().Gold() / price >= kHoldFromLevels) {
    if (EventSystem::Current().PointerDown(*button)) {
      holding_ = true;
      pressedAt_ = clock_;
      levelsAtLastLook_ = tally_.levelUps;
      ++tally_.levelUpHolds;
    }
    return;
  }
  Tap(button);
}

bool HeadlessBot::KeepHolding(UIMain& main) {
  const int64_t levelsSinceLastLook = tally_.levelUps - levelsAtLastLook_;
  levelsAtLastLook_ = tally_.levelUps;
  EventSystem& events = EventSystem::Current();
  Button* button = LevelUpButton(main);
  const bool pressed = button != nullptr && events.isPointerDown() &&
                       events.pressTarget() == static_cast<PointerHandler*>(button);
  // The game never runs slower than real time: the first repeat comes within both waits of
  // the press and then one per repeat wait, several per look. Once a repeat wait has
  // passed beyond the first, a look that saw no level means the hold has ended: it stops
  // at the first level it could not pay for, even when gold came in right after.
  const bool firstRepeatDue =
      clock_ - pressedAt_ >= UIMain::levelUpHoldSeconds + 2.0f * UIMain::levelUpRepeatSeconds;
  const bool levelsStopped = firstRepeatDue && levelsSinceLastLook == 0;
  if (pressed && !levelsStopped && NextLevelAffordable(main)) return true;
  ReleaseLevelUp(main);
  return false;
}

void HeadlessBot::ReleaseLevelUp(UIMain& main) {
  holding_ = false;
  if (Button* button = LevelUpButton(main)) EventSystem::Current().PointerUp(*button);
}

void HeadlessBot::SwitchBuffsOn(UIMain& main) {
  auto* buttons = dynamic_cast<UIBuffButtons*>(main.buff);
  // A video's reward comes a frame after it closes: until the last one is settled its buff
  // still looks expired, and a second request now would take that reward for itself and
  // leave its own video unpaid, two of the day's videos for one buff.
  if (buttons == nullptr || videoBuff_ != nullptr) return;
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
      videoBuff_ = button->buff;
      looksSinceBuffVideo_ = 0;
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
  return claimableToday && Tap(attendanceButton_.Get());
}

bool HeadlessBot::Rebirth(UIMain& /*main*/) {
  StageMaster& stage = *StageMaster::instance;
  const bool stuck = (failuresInRow_ >= failuresBeforeRebirth || ClimbSlowed()) &&
                     stage.stageNumber >= UserData::canResetStageNumber;
  UIStageReset* reset = reset_.Get();
  if (reset == nullptr) return false;
  if (!Shown(reset)) return stuck && Tap(resetButton_.Get());
  // The battle goes on beneath the popup, and at game speed a boss can fall between the
  // look that opened it and the next: no longer stuck, the bot closes it again. Left open,
  // it would cover every button of the main screen for the rest of the run.
  if (!stuck) return Tap(ButtonIn(reset->gameObject(), "CloseButton"));
  if (ChooseRestartStage(*reset)) return true;
  const bool pays = reset->rewardRP > 0 && reset->objectEnableButtons->activeInHierarchy();
  if (pays && Tap(ButtonIn(reset->gameObject(), "ResetButton"))) {
    ++tally_.rebirths;
    failuresInRow_ = 0;
    farming_ = false;
    bestBeforeClimb_ = UserData::Instance().LastClearedStage();
    climbPeak_ = 0;
    newStageCount_ = 0;
  } else {
    // Today's rebirths are used up (or it pays nothing): keep farming instead.
    Tap(ButtonIn(reset->gameObject(), "CloseButton"));
    failuresInRow_ = 0;
    nextSlowRebirthAt_ = clock_ + slowRebirthRetrySeconds;
  }
  return true;
}

// Well past the best before it, a climb that no longer sweeps gains little more: the
// rebirth's lasting gain brings the party back past this best sooner than the climb would
// go much further.
bool HeadlessBot::ClimbSlowed() const {
  if (bestBeforeClimb_ == 0 || newStageCount_ < slowClimbStages || clock_ < nextSlowRebirthAt_ ||
      static_cast<int64_t>(climbPeak_) * 100 <
          static_cast<int64_t>(bestBeforeClimb_) * slowClimbPercent) {
    return false;
  }
  const double oldest = newStageAt_[static_cast<size_t>(newStageCount_ % slowClimbStages)];
  return clock_ - oldest >= slowClimbSeconds;
}

// The rebirth pays the same from any restart stage (the skipped stages' kill gold comes
// with it), so a player starts from the highest one the best stage has earned: a tap opens
// the list, a tap on its row chooses it. Whether it tapped.
bool HeadlessBot::ChooseRestartStage(UIStageReset& reset) {
  Dropdown* dropdown = reset.dropdown;
  if (dropdown == nullptr) return false;
  int32_t earned = 0;
  const int32_t cleared = UserData::Instance().LastClearedStage();
  for (size_t i = 0; i < UIStageReset::neededClearedStage.size(); ++i) {
    if (cleared >= UIStageReset::neededClearedStage[i]) earned = static_cast<int32_t>(i);
  }
  if (reset.optionSeleced >= earned) return false;
  EventSystem& events = EventSystem::Current();
  const Vector2 centre = RectInCanvas(*dropdown->gameObject().rectTransform()).center();
  events.PointerDown(centre);
  events.PointerUp(centre);
  GameObject* list = dropdown->listObject();
  GameObject* row = list != nullptr ? list->Find("Item " + std::to_string(earned)) : nullptr;
  return Tap(row != nullptr ? row->GetComponent<Button>() : nullptr);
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
