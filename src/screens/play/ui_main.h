#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "battle/boss_reward_sink.h"
#include "definitions/stage_boss_reward.h"
#include "engine/component.h"
#include "engine/routine.h"
#include "engine/subscription.h"
#include "engine/subscription_set.h"

namespace vanguard {

class BossRewardPopup;
class Button;
class GameObject;
class Image;
class LastPlayingClock;
class MainScreenBuffs;
class Monster;
class ParticleEffect;
class Text;
class UIAlertPopup;
class UIAttendance;
class UIBuff;
class UIChat;
class UICurrencyFlight;
class UIOffline;
class UIPost;
class UIQuest;
class UIRanking;
struct ChatData;
struct CharacterData;
struct CharacterInfo;

// The main screen over the battle view: the currencies, the stage's kill counter and boss
// call, the one-button level-up of the cheapest party hero with hold-to-repeat, the queue
// of boss rewards shown one at a time, and the hub every other screen opens from.
//
// It builds the screens that live on it (quest panel, buff summary, attendance, rebirth,
// boss reward, offline earnings, last-played clock). The buff buttons plug in through
// their interface, every other screen through ScreenOpeners under its ScreenNames name.
class UIMain final : public Component, public BossRewardSink {
 public:
  // The hold: the first repeat comes after both waits, then one per repeat wait.
  static constexpr float levelUpHoldSeconds = 0.5f;
  static constexpr float levelUpRepeatSeconds = 0.1f;
  static constexpr float levelUpFaceSize = 150.0f;
  static constexpr float levelUpEffectSeconds = 1.0f;
  static constexpr int32_t offlineCheckFrames = 2;
  static constexpr int32_t sortingOrder = 10;

  // The main screen of the scene; set on creation, cleared when it goes.
  static inline UIMain* instance = nullptr;
  static UIMain* Instance() { return instance; }

  // The screens of the other screen folders (hero list, treasures, shop, settings, chat,
  // mailbox, ranking). Only the scene builder knows them all; it makes them under `root`
  // while the main screen is built, after the screen's own popups and before its alert,
  // which covers every one of them.
  using OtherScreens = std::function<void(UIMain& main, GameObject& root)>;

  // Builds the screen on its own canvas as a root of the active scene, with the other
  // screens, and answers its component, which is then `instance`.
  static UIMain& Create(const OtherScreens& otherScreens);

  UIMain();
  ~UIMain() override;

  // ---- boss rewards -------------------------------------------------------------------
  void AddBossReward(const StageBossReward& bossReward) override;
  int32_t RemainingBossRewards() const;

  // ---- level-up -----------------------------------------------------------------------
  // The party hero cheapest to level next, picked again after every level-up, party
  // change and rebirth.
  void UpdateLevelUpButton();
  bool TryLevelUp();
  void OnPointDownLevelUp();
  void OnClickLevelUp();

  // ---- buffs (the buttons in the buff slot) -------------------------------------------
  void InitializeBuffs();
  void UpdateGameSpeedBuff();
  void UpdateAutoBossBuff();
  void UpdatePowerBuff();
  void OnClickGameSpeedBuff();
  void OnClickAutoBossBuff();
  void OnClickPowerBuff();

  void CheckOfflineReward();
  void PlayLastPlayingTimeRoutine();
  void StopLastPlayingTimeRoutine();

  // ---- buttons ------------------------------------------------------------------------
  void OnClickTryBoss();
  void OnClickBuff();
  void OnClickChat();
  void OnClickAttendance();
  void OnClickCharacterInfo();
  void OnClickSetting();
  void OnClickShop();
  void OnClickTresure();
  void OnClickLow();
  void OnClickPost();
  void OnClickRanking();
  void OnClickResetButton();

  // ---- events -------------------------------------------------------------------------
  void StageMonsterKillCountUpdated(int32_t count);
  void StageStarted(bool isBossStage, Monster* monster);
  void GoldChanged(int32_t value);
  void RebirthPointChanged(int32_t value);
  void AmethystChanged(int32_t value);
  void ADSkipChanged(int32_t value);
  void PremiumTicketChanged(int32_t value);
  void NCouponChanged(int32_t value);
  void PCouponChanged(int32_t value);
  // A new line on the chat channel; only special lines reach the ticker.
  void NewChatUpdated(const ChatData& data);
  void CharacterLevelUpEvent();
  void CharacterPartyMemberChanged();
  // After the backend has reconnected on a return to the foreground.
  void FocusStageEvent();

  // ---- screens ------------------------------------------------------------------------
  UIAlertPopup* alertPopup = nullptr;
  BossRewardPopup* uiStageBossReward = nullptr;
  UIOffline* offline = nullptr;
  // The buff buttons in objectBuffSlot.
  MainScreenBuffs* buff = nullptr;
  UIBuff* buffSummary = nullptr;
  UIAttendance* attendance = nullptr;
  UIQuest* quest = nullptr;
  UIChat* chat = nullptr;
  UIPost* post = nullptr;
  UIRanking* ranking = nullptr;
  LastPlayingClock* lastPlayingClock = nullptr;
  // Where claimed currencies fly to their counters.
  UICurrencyFlight* currencyFlight = nullptr;

  // ---- widgets ------------------------------------------------------------------------
  Button* buttonTryBoss = nullptr;
  ParticleEffect* effectButtonTryBoss = nullptr;
  Text* textMonsterKillCount = nullptr;
  Text* textNickname = nullptr;
  Image* imageLevelUpCharacterFace = nullptr;
  Text* textLevelUpButtonPrice = nullptr;
  Image* imageLevelUp = nullptr;
  // Laid over the button while the gold falls short of the price; the press tint stays free.
  GameObject* objectLevelUpShortfall = nullptr;
  Text* textGold = nullptr;
  Text* textRebirthPoint = nullptr;
  Text* textAmethyst = nullptr;
  Text* textNCoupon = nullptr;
  Text* textPCoupon = nullptr;
  GameObject* objectADSkip = nullptr;
  Text* textADSkip = nullptr;
  GameObject* objectPremiumTicket = nullptr;
  Text* textPremiumTicket = nullptr;
  // Where the buff buttons are laid out.
  GameObject* objectBuffSlot = nullptr;
  // The effect played at a hero who gains a level; its copies come from the pools.
  GameObject* levelUpEffect = nullptr;

  // ---- state --------------------------------------------------------------------------
  std::deque<StageBossReward> stageBossRewards;
  CharacterInfo* targetLevelUpCharacterInfo = nullptr;
  const CharacterData* targetLevelUpCharacterData = nullptr;
  bool isAutoLevelUp = false;

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnDestroy() override;

 private:
  Routine LevelUpRepeat();
  Routine CheckOfflineRewardLater();
  // Ends a hold wherever the finger was lifted.
  void StopLevelUpRepeat();
  void RefreshLevelUpShortfall();
  bool IsKillCountFull() const;
  void RefreshCurrencies();
  static void OpenScreen(std::string_view name);

  RoutineHandle levelUpRoutine_;
  // The record's, the stage controller's, the rebirth's, the chat's and the backend's events.
  SubscriptionSet whileShown_;
  Subscription levelUpPressed_;
  Subscription levelUpReleased_;
  Subscription levelUpClicked_;
  std::vector<Subscription> buttonClicks_;
};

}  // namespace vanguard
