#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "definitions/character_data.h"
#include "definitions/enums.h"
#include "definitions/quest_list_data.h"
#include "definitions/treasure_data.h"
#include "engine/class_event.h"
#include "engine/component.h"
#include "engine/date_time.h"
#include "engine/time_span.h"
#include "progress/character_info.h"
#include "progress/save_keys.h"
#include "progress/server_time.h"
#include "progress/treasure_info.h"

namespace vanguard {

class GameDefinitions;

// The player record: every value of the player's progress, each loaded from the save on
// its first read and written back the moment it changes, so there is no save step and a
// killed process loses nothing. Screens never poll it; they subscribe to its events.
//
// An in-memory field starts at its "not read yet" sentinel (-1 for integers and flags,
// DateTime::MinValue for date-times, nothing for collections). Reading a fresh save writes
// nothing: keys appear only as values change.
//
// Main thread only.
class UserData final : public Component {
 public:
  // The party's ten slots of hero ids (0 = empty). The record and the stage controller
  // share one array: ChangePartyMember keeps the very array it is given.
  using PartySlots = std::array<int32_t, 10>;

  // ---- rules of the game --------------------------------------------------------------
  static constexpr int32_t characterMaxiumLevel = 100;
  static constexpr int32_t characterMaxiumAwaken = 6;
  static constexpr int32_t firstCharacterId = 51001;
  static constexpr int32_t secondCharacterId = 41002;
  static constexpr int32_t thirdCharacterId = 33002;
  static constexpr int32_t freeSlotCount = 5;
  static constexpr int32_t stageMaxiumRewardGold = 600;
  static constexpr float damageTargetScope = 0.8f;
  static constexpr int32_t canResetStageNumber = 10;
  static constexpr int32_t canDailyResetCount = 5;
  static constexpr int32_t dailyResetHour = ServerTime::dailyResetHour;
  static constexpr int32_t defaultBuffSeconds = 1800;
  static constexpr int32_t canBuffSeconds = 10;
  static constexpr float gameSpeedBuffValue = 0.3f;
  static constexpr int32_t canDailyADCount = 99;
  static constexpr int32_t interstitialCooltime = 200;
  static constexpr int32_t adGemAmount = 20;
  static constexpr int32_t adGemMaximumCount = 25;
  static constexpr int32_t adGemCooltime = 180;
  static constexpr int32_t adSkipInfinity = 10000;
  static constexpr float offlineLimitStageRate = 0.5f;
  static constexpr int32_t offlineStageSeconds = 120;
  static constexpr int32_t offlineMinimumStage = 5;
  static constexpr float autoLowEnableSeconds = 600.0f;
  static constexpr int32_t stageBossNCouponMinCount = 300;
  static constexpr int32_t stageBossNCouponMaxCount = 500;
  static constexpr int32_t stageBossPCouponMinCount = 300;
  static constexpr int32_t stageBossPCouponMaxCount = 500;
  static constexpr float stageBossCouponRate = 10.0f;
  static constexpr float stageBossPCouponRate = 30.0f;

  static constexpr std::string_view levelKey = SaveKeys::levelKey;
  static constexpr std::string_view awakenKey = SaveKeys::awakenKey;
  static constexpr std::string_view countKey = SaveKeys::countKey;
  static constexpr std::string_view treaureLevelKey = SaveKeys::treaureLevelKey;

  // Gold never leaves this range in memory or in the save.
  static constexpr int32_t minimumGold = -1;
  static constexpr int32_t maximumGold = 1'000'000;
  // Quest counters stop 1000 short of the largest 32-bit value.
  static constexpr int32_t maximumQuestCount = 2'147'482'647;

  // ---- change events ------------------------------------------------------------------
  // Balance events carry the value given to the setter minus the one held before; a
  // subscriber that shows the balance reads it again.
  using BalanceEvent = ClassEvent<UserData, int32_t>;
  static inline BalanceEvent GoldChanged;
  static inline BalanceEvent GemChanged;
  static inline BalanceEvent ResetPointChanged;
  static inline BalanceEvent ADSkipChanged;
  static inline BalanceEvent PremiumTicketChanged;
  static inline BalanceEvent NCouponChanged;
  static inline BalanceEvent PCouponChanged;
  static inline ClassEvent<UserData> GameSpeedPassChanged;
  static inline ClassEvent<UserData> AutoBossPassChanged;
  static inline ClassEvent<UserData> PowerPassChanged;
  static inline ClassEvent<UserData, QuestType> QuestCountChanged;
  static inline ClassEvent<UserData> CharacterPartyMemberChanged;
  static inline ClassEvent<UserData> CharacterLevelUpEvent;
  static inline ClassEvent<UserData, const CharacterInfo&> CharacterAwakenEvent;
  // The balance event of a currency; null for one without a balance (AD).
  static BalanceEvent* BalanceChanged(CostType type);

  // The one record. The first call creates a persistent object "UserData" in the current
  // World holding it; destroying that object (or the World) forgets it, so the next call
  // starts a fresh record.
  static UserData& Instance();

  UserData() = default;
  ~UserData() override;

  // Forgets every value read from the save, so the next reads load them again: after the
  // whole save was replaced underneath (a save from another device). The hero and
  // treasure entries stay where they are and take their new values.
  void Reload();
  // The three heroes a new save owns from the start.
  static bool IsStarter(int32_t id);

  // Chat announcements sent by summons in this process; never saved.
  int32_t sendMessageCount = 0;

  // ---- balances -----------------------------------------------------------------------
  int32_t Gold();
  // Kept within minimumGold..maximumGold; the event still carries the unclamped change.
  void SetGold(int32_t value);
  int32_t Gem();
  // Above 9999 the player is marked "banned" from the ranking upload, for good.
  void SetGem(int32_t value);
  int32_t ResetPoint();
  void SetResetPoint(int32_t value);
  int32_t ADSkip();
  // Above 9999 the tickets count as unlimited: the advert-skip pass is granted and stays.
  void SetADSkip(int32_t value);
  int32_t PremiumTicket();
  void SetPremiumTicket(int32_t value);
  int32_t NCoupon();
  void SetNCoupon(int32_t value);
  int32_t PCoupon();
  void SetPCoupon(int32_t value);

  // ---- flags: true exactly when the saved integer is 1 ---------------------------------
  bool ADSkipPass();
  void SetADSkipPass(bool value);
  bool GameSpeedPass();
  void SetGameSpeedPass(bool value);
  bool AutoBossPass();
  void SetAutoBossPass(bool value);
  bool PowerPass();
  void SetPowerPass(bool value);
  bool EnableGameSpeed();
  void SetEnableGameSpeed(bool value);
  bool EnableAutoBoss();
  void SetEnableAutoBoss(bool value);
  bool EnablePower();
  void SetEnablePower(bool value);

  // ---- counters -----------------------------------------------------------------------
  int32_t ResetCount();
  void SetResetCount(int32_t value);
  int32_t Attendance();
  void SetAttendance(int32_t value);
  int32_t ClearedQuestCount();
  void SetClearedQuestCount(int32_t value);
  int32_t LastPlayingStage();
  void SetLastPlayingStage(int32_t value);
  int32_t LastClearedStage();
  void SetLastClearedStage(int32_t value);

  // Daily counters: the first read after 00:00 of the server day finds their date-time
  // (LastResetTime, LastADTime, LastADGemTime) in an earlier day and resets them to 0.
  int32_t TodayResetCount();
  void SetTodayResetCount(int32_t value);
  int32_t TodayADCount();
  void SetTodayADCount(int32_t value);
  int32_t TodayADGemCount();
  void SetTodayADGemCount(int32_t value);

  // ---- date-times on the server clock --------------------------------------------------
  // Unset, they read as server now (LastADGemTime: a day earlier, LastAttendanceReceivedTime:
  // two days earlier, so a new player may claim both at once); that default is not saved.
  // A saved text that is not a tick count throws SaveError naming the key.
  DateTime LastADGemTime();
  void SetLastADGemTime(DateTime value);
  DateTime LastResetTime();
  void SetLastResetTime(DateTime value);
  DateTime LastADTime();
  void SetLastADTime(DateTime value);
  DateTime LastPlayingTime();
  void SetLastPlayingTime(DateTime value);
  DateTime LastAttendanceReceivedTime();
  void SetLastAttendanceReceivedTime(DateTime value);
  DateTime EnableGameSpeedBuffTime();
  void SetEnableGameSpeedBuffTime(DateTime value);
  DateTime EnableAutoBossBuffTime();
  void SetEnableAutoBossBuffTime(DateTime value);
  DateTime EnablePowerBuffTime();
  void SetEnablePowerBuffTime(DateTime value);

  // ---- collections --------------------------------------------------------------------
  // The definitions are GameDefinitions::Shared(), taken on first use and kept.
  const std::vector<const CharacterData*>& CharacterDataList();
  const std::map<int32_t, const CharacterData*>& CharacterDataDict();
  // One entry per hero definition, re-sorted in place on every read: owned first, then
  // higher grade, then lower id. The entries never move; keep pointers, not indices.
  const std::vector<CharacterInfo*>& Characters();
  const std::vector<const TreasureData*>& TreasureDataList();
  const std::map<int32_t, const TreasureData*>& TreasureDataDict();
  // All five ways of opening are keys, each list in TreasureDataList order.
  const std::map<TreasureOpenCost, std::vector<const TreasureData*>>& TreasureDataCostDict();
  // One entry per treasure definition, in TreasureDataList order; the entries never move.
  const std::vector<TreasureInfo*>& Treasures();
  const std::map<int32_t, TreasureInfo*>& TreasureInfoDict();
  const vanguard::QuestListData& QuestListData();
  const std::map<QuestType, int32_t>& QuestCount();
  // The shared slots; change them only through ChangePartyMember.
  std::shared_ptr<PartySlots> PartyMember();

  // ---- costs --------------------------------------------------------------------------
  // Gold, ResetPoint, Gem, NCoupon, PCoupon and PremiumTicket compare their balance;
  // advert-skip tickets, adverts and anything else are always enough.
  bool IsEnoughCost(CostType type, int32_t amount);
  // Takes the amount from one of the six balances above; ADSkip and AD pay nothing here.
  void UseCost(CostType type, int32_t amount);
  // Adds to the six balances and ADSkip; AD is ignored.
  void AddCost(CostType type, int32_t amount);
  // The purchase pattern: pays and answers true when the balance is enough, otherwise
  // shows "not enough {currency}" as a normal toast and pays nothing.
  bool TryPay(CostType type, int32_t price);

  // ---- progression --------------------------------------------------------------------
  // None of these checks a price or an upper limit (AddTreasure excepted): the screens pay
  // first and refuse at the limit.
  void LevelUpCharacter(CharacterInfo& info, int32_t addedValue);
  void AwakenCharacter(CharacterInfo& info, int32_t addedValue);
  void AddCharacter(CharacterInfo& info, int32_t addedValue);
  bool IsPartyMember(int32_t id);
  // Keeps this very array as the party (shared with the caller), saves its ten slots and
  // raises CharacterPartyMemberChanged. A null array throws std::invalid_argument.
  void ChangePartyMember(std::shared_ptr<PartySlots> partyMember);

  // Raises the level and re-registers the treasure's bonus under "t_<asset name>". Without
  // a passive registry (no battle scene) the registration is skipped: UpdatePassive
  // registers every owned treasure when the stage controller starts.
  void LevelUpTreasure(TreasureInfo& info, int32_t addedValue);
  // One level and one GetTreasure quest count, unless the treasure is at its maxLevel,
  // where nothing at all happens.
  void AddTreasure(TreasureInfo& info);
  void UpdatePassive();

  int32_t GetQuestCount(QuestType type);
  // Kept within 0..maximumQuestCount; an amount of 0 only raises QuestCountChanged.
  void AddQuestCount(QuestType type, int32_t amount);
  void AddADCount();

  // ---- rebirth ------------------------------------------------------------------------
  // The record's part of a rebirth: every hero back to level 1 (saved), gold replaced by
  // the payout and rebirth points added to, each raised by its passive bonus (GoldBonus,
  // ResetPointBonus, fractions dropped), the rebirth counted, and the Reset quest counted.
  // Awakening, copies, treasures and the party stay. A rebirth is more than this (the
  // battle restarts, the main screen re-targets): Rebirth::ResetStage makes it whole.
  void ResetStage(int32_t rewardGold, int32_t rewardRP);
  // Counts a rebirth in ResetCount and in today's count (restarting at 1 on a new server
  // day) and stamps LastResetTime. The third rebirth ever asks the store for a review,
  // once per installation (StoreReview::AskOnce); answers whether it asked.
  bool AddResetCount();

  // Logs a named event with the analytics client. No failure reaches the caller: a
  // missing client or one that throws is written to the debug log.
  void SendAnalyticsLog(std::string_view name);

 private:
  struct BalanceAccess {
    int32_t (UserData::*get)();
    void (UserData::*set)(int32_t);
    BalanceEvent* changed;
  };
  static std::optional<BalanceAccess> BalanceOf(CostType type);

  const GameDefinitions& Definitions();
  const TreasureData& DefinitionOf(const TreasureInfo& info);
  void RegisterPassive(const TreasureInfo& info);
  void BuildCharacters();
  void LoadEntry(CharacterInfo& info);
  void LoadEntry(TreasureInfo& info);

  int32_t LoadInt(int32_t& field, std::string_view key, int32_t defaultValue);
  void StoreInt(int32_t& field, std::string_view key, int32_t value);
  bool LoadFlag(int32_t& field, std::string_view key, bool defaultValue);
  void StoreFlag(int32_t& field, std::string_view key, bool value);
  // Order of a balance change: remember the old value, keep `kept` in memory, raise the
  // event with given - old, write to the save.
  void StoreBalance(int32_t& field, std::string_view key, int32_t given, int32_t kept,
                    BalanceEvent& changed);
  int32_t LoadDaily(int32_t& field, std::string_view key, DateTime lastTime);
  DateTime LoadDateTime(DateTime& field, std::string_view key, TimeSpan defaultBeforeNow);
  void StoreDateTime(DateTime& field, std::string_view key, DateTime value);

  static inline UserData* instance_ = nullptr;

  int32_t gold = -1;
  int32_t gem = -1;
  int32_t resetPoint = -1;
  int32_t adSkipPass = -1;
  int32_t adSkip = -1;
  int32_t resetCount = -1;
  int32_t todayADGemCount = -1;
  DateTime lastADGemTime;
  DateTime lastResetTime;
  int32_t todayADCount = -1;
  DateTime lastADTime;
  DateTime lastPlayingTime;
  DateTime lastAttendanceReceivedTime;
  int32_t premiumTicket = -1;
  int32_t attendance = -1;
  DateTime enableGameSpeedBuffTime;
  int32_t gameSpeedPass = -1;
  int32_t enableGameSpeed = -1;
  int32_t autoBossPass = -1;
  int32_t enableAutoBoss = -1;
  DateTime enableAutoBossBuffTime;
  DateTime enablePowerBuffTime;
  int32_t powerPass = -1;
  int32_t enablePower = -1;
  int32_t todayResetCount = -1;
  int32_t clearedQuestCount = -1;
  int32_t nCoupon = -1;
  int32_t pCoupon = -1;
  std::optional<std::map<QuestType, int32_t>> questCount;
  // The save key of the last quest count written, kept for its room (see AddQuestCount).
  std::string questKey_;
  std::shared_ptr<PartySlots> partyMember;
  std::optional<std::vector<CharacterInfo*>> characters;
  std::optional<std::vector<TreasureInfo*>> treasures;
  std::optional<std::map<int32_t, TreasureInfo*>> treasureInfoDict;
  int32_t lastPlayingStage = -1;
  int32_t lastClearedStage = -1;

  // The entries themselves; a deque never moves what it holds when it grows.
  std::deque<CharacterInfo> characterEntries_;
  std::deque<TreasureInfo> treasureEntries_;
  const GameDefinitions* definitions_ = nullptr;
};

}  // namespace vanguard
