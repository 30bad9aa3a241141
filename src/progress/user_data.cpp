/*
 * Keeps the player's record in memory in front of the key-value save. A field is read from the
 * store on first use and then answered from memory, while a write changes the field and the store
 * together. The definitions decide which heroes and treasures exist; the save only supplies their
 * numbers. Costs and rebirth go through the balance setters, so limits, saving and events are
 * handled there. Because cached fields hide the store, a save replaced underneath a running game
 * shows only after Reload().
 */
#include "progress/user_data.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <filesystem>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>

#include "definitions/common_logic.h"
#include "definitions/game_definitions.h"
#include "engine/analytics_client.h"
#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/platform.h"
#include "engine/preferences_store.h"
#include "engine/save_error.h"
#include "engine/sqlite_preferences_store.h"
#include "engine/text_format.h"
#include "progress/passive_master.h"
#include "progress/store_review.h"
#include "progress/toasts.h"

namespace vanguard {
namespace {

// Marks an integer field as not loaded yet; date-time fields use DateTime::MinValue for the same
// purpose.
constexpr int32_t kNotRead = -1;

// Looked up at every use instead of being kept, so a replaced store is used at once for whatever
// is not cached.
PreferencesStore& Store() {
  return Platform::Preferences();
}

// Sums are made in 64 bits and then clamped: 2147483647 plus 1 stays 2147483647, where 32-bit
// signed arithmetic would overflow.
int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// The slots after the three starters are zero-initialised, so an unsaved slot there reads as 0.
constexpr UserData::PartySlots kDefaultParty = {
    UserData::firstCharacterId, UserData::secondCharacterId, UserData::thirdCharacterId};

}  // namespace

UserData& UserData::Instance() {
  if (instance_ == nullptr) {
    GameObject& object = GameObject::Create("UserData");
    // Without this the record would go away with the scene in which it was first asked for.
    GameObject::DontDestroyOnLoad(object);
    instance_ = &object.AddComponent<UserData>();
  }
  return *instance_;
}

UserData::~UserData() {
  // Only the current instance clears the pointer; after that, the next Instance() call creates a
  // new record.
  if (instance_ == this) instance_ = nullptr;
}

bool UserData::IsStarter(int32_t id) {
  return id == firstCharacterId || id == secondCharacterId || id == thirdCharacterId;
}

// Forgets what was cached so that the next reads go to the store. It raises no event, so whoever
// shows a value has to read it again.
void UserData::Reload() {
  for (int32_t* field : {&gold,
                         &gem,
                         &resetPoint,
                         &adSkipPass,
                         &adSkip,
                         &resetCount,
                         &todayADGemCount,
                         &todayADCount,
                         &premiumTicket,
                         &attendance,
                         &gameSpeedPass,
                         &enableGameSpeed,
                         &autoBossPass,
                         &enableAutoBoss,
                         &powerPass,
                         &enablePower,
                         &todayResetCount,
                         &clearedQuestCount,
                         &nCoupon,
                         &pCoupon,
                         &lastPlayingStage,
                         &lastClearedStage}) {
    *field = kNotRead;
  }
  for (DateTime* field :
       {&lastADGemTime, &lastResetTime, &lastADTime, &lastPlayingTime, &lastAttendanceReceivedTime,
        &enableGameSpeedBuffTime, &enableAutoBossBuffTime, &enablePowerBuffTime}) {
    *field = DateTime::MinValue;
  }
  // This destroys the map, so a reference taken earlier from QuestCount() must not be used
  // afterwards.
  questCount.reset();
  // The stage controller of the scene being left keeps its slots; the next one asks again.
  partyMember.reset();
  // Entries are refilled in place rather than rebuilt, because the lists and their users hold
  // pointers to them.
  for (CharacterInfo& info : characterEntries_) LoadEntry(info);
  for (TreasureInfo& info : treasureEntries_) LoadEntry(info);
}

void UserData::LoadEntry(CharacterInfo& info) {
  const PreferencesStore& store = Store();
  info.level = store.GetInt(SaveKeys::Of(levelKey, info.id), 1);
  info.awaken = store.GetInt(SaveKeys::Of(awakenKey, info.id), 0);
  // With no saved count a starter has one copy and any other hero none, so a fresh save owns
  // exactly the three starters.
  info.count = store.GetInt(SaveKeys::Of(countKey, info.id), IsStarter(info.id) ? 1 : 0);
}

void UserData::LoadEntry(TreasureInfo& info) {
  info.level = Store().GetInt(SaveKeys::Of(treaureLevelKey, info.id), 0);
}

// ---- storage helpers ----------------------------------------------------------------

int32_t UserData::LoadInt(int32_t& field, std::string_view key, int32_t defaultValue) {
  if (field == kNotRead) field = Store().GetInt(key, defaultValue);
  return field;
}

void UserData::StoreInt(int32_t& field, std::string_view key, int32_t value) {
  // Memory and store change together, which is why later reads can skip the store.
  field = value;
  Store().SetInt(key, value);
}

bool UserData::LoadFlag(int32_t& field, std::string_view key, bool defaultValue) {
  // Anything but 1 is false, even where the default is true: a stored 2 reads as off.
  return LoadInt(field, key, defaultValue ? 1 : 0) == 1;
}

void UserData::StoreFlag(int32_t& field, std::string_view key, bool value) {
  StoreInt(field, key, value ? 1 : 0);
}

// Reports the requested change, `given` minus the old balance, and keeps `kept`, which differs
// from `given` only when the caller limited it. Going from 100 to 70 reports -30. The field is set
// before the event so that a subscriber reading the balance finds the new one.
void UserData::StoreBalance(int32_t& field, std::string_view key, int32_t given, int32_t kept,
                            BalanceEvent& changed) {
  // Loading first: a setter called before any read must not report the sentinel's change.
  const int32_t old = LoadInt(field, key, 0);
  field = kept;
  changed.Invoke(Saturate(static_cast<int64_t>(given) - old));
  Store().SetInt(key, kept);
}

int32_t UserData::LoadDaily(int32_t& field, std::string_view key, DateTime lastTime) {
  const int32_t count = LoadInt(field, key, 0);
  // A time exactly at the rollover counts as today. With the last use at 23:50 and the read at
  // 00:10, the latest rollover is 00:00, so yesterday's count is dropped and 0 returned.
  if (lastTime >= ServerTime::Current().BeforeResetTime()) return count;
  // A count of 0 is already what the new day starts with; rewriting it would only put
  // keys into a save that has not changed.
  if (count != 0) StoreInt(field, key, 0);
  return 0;
}

DateTime UserData::LoadDateTime(DateTime& field, std::string_view key, TimeSpan defaultBeforeNow) {
  // A default is cached just like a stored time, so an unset time stays at the moment of its first
  // read until it is set or Reload() runs.
  if (field != DateTime::MinValue) return field;
  const std::string text = Store().GetString(key, SaveKeys::notSetTime);
  const std::optional<DateTime> stored = DateTime::TryParseTicksText(text);
  if (!stored) {
    // Only the SQLite store has a file to name in the error; for another kind the cast gives null
    // and a placeholder is used.
    const auto* file = dynamic_cast<const SqlitePreferencesStore*>(&Store());
    throw SaveError(file != nullptr ? file->File() : std::filesystem::path("(in-memory save)"),
                    "key \"" + std::string(key) + "\" holds \"" + text +
                        "\", which is not a decimal tick count");
  }
  // Tick 0 is "not set"; its default follows the clock and stays out of the save.
  field = *stored != DateTime::MinValue ? *stored : ServerTime::Current().Time() - defaultBeforeNow;
  return field;
}

void UserData::StoreDateTime(DateTime& field, std::string_view key, DateTime value) {
  // Storing DateTime::MinValue amounts to clearing: it is saved as "not set", and the field counts
  // as unread, so the next read applies the default.
  field = value;
  // Formatted in place: the tick count is too long for a string's own buffer, and the
  // last-played time is written every few seconds of play.
  char text[24];
  // A 64-bit integer needs at most 20 characters with its sign, so the buffer suffices and the
  // error code can go unchecked. The text has no terminator, hence the explicit length below.
  const auto written = std::to_chars(std::begin(text), std::end(text), value.Ticks());
  Store().SetString(key, std::string_view(text, static_cast<size_t>(written.ptr - text)));
}

// ---- balances -----------------------------------------------------------------------

int32_t UserData::Gold() {
  return LoadInt(gold, SaveKeys::gold, 0);
}
void UserData::SetGold(int32_t value) {
  // The only balance with limits: what is kept and saved lies between minimumGold and maximumGold,
  // whatever the caller passes.
  StoreBalance(gold, SaveKeys::gold, value, std::clamp(value, minimumGold, maximumGold),
               GoldChanged);
}

int32_t UserData::Gem() {
  return LoadInt(gem, SaveKeys::gem, 0);
}
void UserData::SetGem(int32_t value) {
  StoreBalance(gem, SaveKeys::gem, value, value, GemChanged);
  // The mark is one-way: spending back down to 9999 or less does not remove it.
  if (value > 9999) Store().SetInt(SaveKeys::banned, 1);
}

int32_t UserData::ResetPoint() {
  return LoadInt(resetPoint, SaveKeys::resetPoint, 0);
}
void UserData::SetResetPoint(int32_t value) {
  StoreBalance(resetPoint, SaveKeys::resetPoint, value, value, ResetPointChanged);
}

int32_t UserData::ADSkip() {
  return LoadInt(adSkip, SaveKeys::adSkip, 0);
}
// Reaching adSkipInfinity switches the pass on; a later, lower ticket count does not switch it off
// again.
void UserData::SetADSkip(int32_t value) {
  // Granted before the tickets' own event, so its subscribers already see the pass.
  if (value >= adSkipInfinity) SetADSkipPass(true);
  StoreBalance(adSkip, SaveKeys::adSkip, value, value, ADSkipChanged);
}

int32_t UserData::PremiumTicket() {
  return LoadInt(premiumTicket, SaveKeys::premiumTicket, 0);
}
void UserData::SetPremiumTicket(int32_t value) {
  StoreBalance(premiumTicket, SaveKeys::premiumTicket, value, value, PremiumTicketChanged);
}

int32_t UserData::NCoupon() {
  return LoadInt(nCoupon, SaveKeys::nCoupon, 0);
}
void UserData::SetNCoupon(int32_t value) {
  StoreBalance(nCoupon, SaveKeys::nCoupon, value, value, NCouponChanged);
}

int32_t UserData::PCoupon() {
  return LoadInt(pCoupon, SaveKeys::pCoupon, 0);
}
void UserData::SetPCoupon(int32_t value) {
  StoreBalance(pCoupon, SaveKeys::pCoupon, value, value, PCouponChanged);
}

// ---- flags --------------------------------------------------------------------------

bool UserData::ADSkipPass() {
  return LoadFlag(adSkipPass, SaveKeys::adSkipPass, false);
}
// Unlike the three passes below, this one raises no event.
void UserData::SetADSkipPass(bool value) {
  StoreFlag(adSkipPass, SaveKeys::adSkipPass, value);
}

bool UserData::GameSpeedPass() {
  return LoadFlag(gameSpeedPass, SaveKeys::gameSpeedPass, false);
}
// The event carries no value and fires even when nothing changed. The pass is stored first, so a
// subscriber that reads it back gets the new state.
void UserData::SetGameSpeedPass(bool value) {
  StoreFlag(gameSpeedPass, SaveKeys::gameSpeedPass, value);
  GameSpeedPassChanged.Invoke();
}

bool UserData::AutoBossPass() {
  return LoadFlag(autoBossPass, SaveKeys::autoBossPass, false);
}
void UserData::SetAutoBossPass(bool value) {
  StoreFlag(autoBossPass, SaveKeys::autoBossPass, value);
  AutoBossPassChanged.Invoke();
}

bool UserData::PowerPass() {
  return LoadFlag(powerPass, SaveKeys::powerPass, false);
}
void UserData::SetPowerPass(bool value) {
  StoreFlag(powerPass, SaveKeys::powerPass, value);
  PowerPassChanged.Invoke();
}

bool UserData::EnableGameSpeed() {
  return LoadFlag(enableGameSpeed, SaveKeys::enableGameSpeed, true);
}
void UserData::SetEnableGameSpeed(bool value) {
  StoreFlag(enableGameSpeed, SaveKeys::enableGameSpeed, value);
}

bool UserData::EnableAutoBoss() {
  return LoadFlag(enableAutoBoss, SaveKeys::enableAutoBoss, true);
}
void UserData::SetEnableAutoBoss(bool value) {
  StoreFlag(enableAutoBoss, SaveKeys::enableAutoBoss, value);
}

bool UserData::EnablePower() {
  return LoadFlag(enablePower, SaveKeys::enablePower, true);
}
void UserData::SetEnablePower(bool value) {
  StoreFlag(enablePower, SaveKeys::enablePower, value);
}

// ---- counters -----------------------------------------------------------------------

int32_t UserData::ResetCount() {
  return LoadInt(resetCount, SaveKeys::resetCount, 0);
}
void UserData::SetResetCount(int32_t value) {
  StoreInt(resetCount, SaveKeys::resetCount, value);
}

int32_t UserData::Attendance() {
  return LoadInt(attendance, SaveKeys::attendance, 0);
}
void UserData::SetAttendance(int32_t value) {
  StoreInt(attendance, SaveKeys::attendance, value);
}

int32_t UserData::ClearedQuestCount() {
  return LoadInt(clearedQuestCount, SaveKeys::clearedQuestCount, 0);
}
void UserData::SetClearedQuestCount(int32_t value) {
  StoreInt(clearedQuestCount, SaveKeys::clearedQuestCount, value);
}

int32_t UserData::LastPlayingStage() {
  // Keep this default equal to the one in SaveSummary::Of, which reads the same key directly from
  // a store.
  return LoadInt(lastPlayingStage, SaveKeys::lastPlayingStage, 1);
}
void UserData::SetLastPlayingStage(int32_t value) {
  StoreInt(lastPlayingStage, SaveKeys::lastPlayingStage, value);
}

int32_t UserData::LastClearedStage() {
  return LoadInt(lastClearedStage, SaveKeys::lastClearedStage, 1);
}
void UserData::SetLastClearedStage(int32_t value) {
  StoreInt(lastClearedStage, SaveKeys::lastClearedStage, value);
}

int32_t UserData::TodayResetCount() {
  return LoadDaily(todayResetCount, SaveKeys::todayResetCount, LastResetTime());
}
// Sets the count alone. While LastResetTime() still lies before the latest rollover, the next read
// puts the count back to 0, so the time has to be moved as well.
void UserData::SetTodayResetCount(int32_t value) {
  StoreInt(todayResetCount, SaveKeys::todayResetCount, value);
}

int32_t UserData::TodayADCount() {
  return LoadDaily(todayADCount, SaveKeys::todayADCount, LastADTime());
}
void UserData::SetTodayADCount(int32_t value) {
  StoreInt(todayADCount, SaveKeys::todayADCount, value);
}

int32_t UserData::TodayADGemCount() {
  return LoadDaily(todayADGemCount, SaveKeys::todayADGemCount, LastADGemTime());
}
void UserData::SetTodayADGemCount(int32_t value) {
  StoreInt(todayADGemCount, SaveKeys::todayADGemCount, value);
}

// ---- date-times ---------------------------------------------------------------------

DateTime UserData::LastADGemTime() {
  // An unset time reads as this hour yesterday, which is before today's rollover, so the daily
  // count starts at 0.
  return LoadDateTime(lastADGemTime, SaveKeys::lastADGemTime, TimeSpan::FromDays(1));
}
void UserData::SetLastADGemTime(DateTime value) {
  StoreDateTime(lastADGemTime, SaveKeys::lastADGemTime, value);
}

DateTime UserData::LastResetTime() {
  // An unset time reads as now, which falls in the current day, so LoadDaily returns the saved
  // count as it is.
  return LoadDateTime(lastResetTime, SaveKeys::lastResetTime, TimeSpan::Zero);
}
void UserData::SetLastResetTime(DateTime value) {
  StoreDateTime(lastResetTime, SaveKeys::lastResetTime, value);
}

DateTime UserData::LastADTime() {
  return LoadDateTime(lastADTime, SaveKeys::lastADTime, TimeSpan::Zero);
}
void UserData::SetLastADTime(DateTime value) {
  StoreDateTime(lastADTime, SaveKeys::lastADTime, value);
}

DateTime UserData::LastPlayingTime() {
  return LoadDateTime(lastPlayingTime, SaveKeys::lastPlayingTime, TimeSpan::Zero);
}
void UserData::SetLastPlayingTime(DateTime value) {
  StoreDateTime(lastPlayingTime, SaveKeys::lastPlayingTime, value);
}

DateTime UserData::LastAttendanceReceivedTime() {
  // Two days back puts an unset time before yesterday's rollover as well as today's.
  return LoadDateTime(lastAttendanceReceivedTime, SaveKeys::lastAttendanceReceivedTime,
                      TimeSpan::FromDays(2));
}
void UserData::SetLastAttendanceReceivedTime(DateTime value) {
  StoreDateTime(lastAttendanceReceivedTime, SaveKeys::lastAttendanceReceivedTime, value);
}

DateTime UserData::EnableGameSpeedBuffTime() {
  return LoadDateTime(enableGameSpeedBuffTime, SaveKeys::enableGameSpeedBuffTime, TimeSpan::Zero);
}
void UserData::SetEnableGameSpeedBuffTime(DateTime value) {
  StoreDateTime(enableGameSpeedBuffTime, SaveKeys::enableGameSpeedBuffTime, value);
}

DateTime UserData::EnableAutoBossBuffTime() {
  return LoadDateTime(enableAutoBossBuffTime, SaveKeys::enableAutoBossBuffTime, TimeSpan::Zero);
}
void UserData::SetEnableAutoBossBuffTime(DateTime value) {
  StoreDateTime(enableAutoBossBuffTime, SaveKeys::enableAutoBossBuffTime, value);
}

DateTime UserData::EnablePowerBuffTime() {
  return LoadDateTime(enablePowerBuffTime, SaveKeys::enablePowerBuffTime, TimeSpan::Zero);
}
void UserData::SetEnablePowerBuffTime(DateTime value) {
  StoreDateTime(enablePowerBuffTime, SaveKeys::enablePowerBuffTime, value);
}

// ---- collections --------------------------------------------------------------------

const GameDefinitions& UserData::Definitions() {
  // Fetched on first use and kept as a plain pointer, so the shared definitions must outlive this
  // record.
  if (definitions_ == nullptr) definitions_ = &GameDefinitions::Shared();
  return *definitions_;
}

const std::vector<const CharacterData*>& UserData::CharacterDataList() {
  return Definitions().CharacterDataList();
}

const std::map<int32_t, const CharacterData*>& UserData::CharacterDataDict() {
  return Definitions().CharacterDataDict();
}

// Builds one entry per definition, in definition order, and only once. Sorting is left to
// Characters(), so PartyMember() can call this without reordering the list.
void UserData::BuildCharacters() {
  if (characters) return;
  std::vector<CharacterInfo*> list;
  for (const CharacterData* data : CharacterDataList()) {
    // The list points at this element, so characterEntries_ must not move its elements as it
    // grows.
    CharacterInfo& info = characterEntries_.emplace_back();
    info.id = data->id;
    LoadEntry(info);
    list.push_back(&info);
  }
  characters = std::move(list);
}

// Sorts at every call, because receiving a first copy changes a hero's place. The sort works on
// the kept list, so the order seen through an earlier reference changes too.
const std::vector<CharacterInfo*>& UserData::Characters() {
  BuildCharacters();
  const auto& dict = CharacterDataDict();
  const auto gradeOf = [&dict](const CharacterInfo* info) { return dict.at(info->id)->grade; };
  std::sort(characters->begin(), characters->end(),
            [&gradeOf](const CharacterInfo* a, const CharacterInfo* b) {
              // Owned heroes come first, then higher grades, then lower ids: an owned grade 1 hero
              // stands before an unowned grade 3 one. The id settles ties, so the order does not
              // depend on the previous one.
              if (a->IsOwned() != b->IsOwned()) return a->IsOwned();
              const int32_t gradeA = gradeOf(a);
              const int32_t gradeB = gradeOf(b);
              if (gradeA != gradeB) return gradeA > gradeB;
              return a->id < b->id;
            });
  return *characters;
}

const std::vector<const TreasureData*>& UserData::TreasureDataList() {
  return Definitions().TreasureDataList();
}

const std::map<int32_t, const TreasureData*>& UserData::TreasureDataDict() {
  return Definitions().TreasureDataDict();
}

const std::map<TreasureOpenCost, std::vector<const TreasureData*>>&
UserData::TreasureDataCostDict() {
  return Definitions().TreasureDataCostDict();
}

const std::vector<TreasureInfo*>& UserData::Treasures() {
  // The list and the dictionary are built together over the same entries, so a level changed
  // through one is seen through the other.
  if (!treasures) {
    std::vector<TreasureInfo*> list;
    std::map<int32_t, TreasureInfo*> dict;
    for (const TreasureData* data : TreasureDataList()) {
      TreasureInfo& info = treasureEntries_.emplace_back();
      info.id = data->id;
      LoadEntry(info);
      list.push_back(&info);
      dict.emplace(info.id, &info);
    }
    treasures = std::move(list);
    treasureInfoDict = std::move(dict);
  }
  return *treasures;
}

const std::map<int32_t, TreasureInfo*>& UserData::TreasureInfoDict() {
  // Called for its side effect: it fills the dictionary returned below.
  Treasures();
  return *treasureInfoDict;
}

const vanguard::QuestListData& UserData::QuestListData() {
  return Definitions().Quests();
}

const std::map<QuestType, int32_t>& UserData::QuestCount() {
  if (!questCount) {
    std::map<QuestType, int32_t> counts;
    // Every kind gets an entry, even at 0, so that AddQuestCount can rely on at(). The cast needs
    // the enumerators to run from 0 without gaps.
    for (size_t i = 0; i < EnumNames(QuestType{}).size(); ++i) {
      const auto type = static_cast<QuestType>(i);
      counts.emplace(type, GetQuestCount(type));
    }
    questCount = std::move(counts);
  }
  return *questCount;
}

// Hands out the shared array itself, not a copy. Writing through the pointer would change the
// party without saving it or raising the event; ChangePartyMember does both.
std::shared_ptr<UserData::PartySlots> UserData::PartyMember() {
  if (!partyMember) {
    BuildCharacters();
    auto slots = std::make_shared<PartySlots>();
    for (int32_t i = 0; i < static_cast<int32_t>(slots->size()); ++i) {
      (*slots)[i] = Store().GetInt(SaveKeys::PartyMember(i), kDefaultParty[i]);
    }
    partyMember = std::move(slots);
  }
  return partyMember;
}

// ---- costs --------------------------------------------------------------------------

std::optional<UserData::BalanceAccess> UserData::BalanceOf(CostType type) {
  switch (type) {
    case CostType::Gold:
      return BalanceAccess{&UserData::Gold, &UserData::SetGold, &GoldChanged};
    case CostType::ResetPoint:
      return BalanceAccess{&UserData::ResetPoint, &UserData::SetResetPoint, &ResetPointChanged};
    case CostType::Gem:
      return BalanceAccess{&UserData::Gem, &UserData::SetGem, &GemChanged};
    case CostType::NCoupon:
      return BalanceAccess{&UserData::NCoupon, &UserData::SetNCoupon, &NCouponChanged};
    case CostType::PCoupon:
      return BalanceAccess{&UserData::PCoupon, &UserData::SetPCoupon, &PCouponChanged};
    case CostType::ADSkip:
      return BalanceAccess{&UserData::ADSkip, &UserData::SetADSkip, &ADSkipChanged};
    case CostType::PremiumTicket:
      return BalanceAccess{&UserData::PremiumTicket, &UserData::SetPremiumTicket,
                           &PremiumTicketChanged};
    // Watching an advert has no stored balance. With no default label, a compiler that checks enum
    // switches can point out a kind left out here.
    case CostType::AD:
      break;
  }
  return std::nullopt;
}

UserData::BalanceEvent* UserData::BalanceChanged(CostType type) {
  const auto balance = BalanceOf(type);
  return balance ? balance->changed : nullptr;
}

bool UserData::IsEnoughCost(CostType type, int32_t amount) {
  // Advert-skip tickets are spent by the advert controller, never as a price.
  const auto balance = type == CostType::ADSkip ? std::nullopt : BalanceOf(type);
  // A cost without a balance is always affordable, so AD and ADSkip answer true for every amount.
  return !balance || (this->*balance->get)() >= amount;
}

// Does not check the balance first; that is TryPay's part. Called directly with 30 gems held and
// an amount of 50, it leaves -20, whereas gold stops at minimumGold.
void UserData::UseCost(CostType type, int32_t amount) {
  const auto balance = type == CostType::ADSkip ? std::nullopt : BalanceOf(type);
  if (!balance) return;
  (this->*balance->set)(Saturate(static_cast<int64_t>((this->*balance->get)()) - amount));
}

// Accepts ADSkip, unlike the two methods above, so tickets can be granted this way. Going through
// the setter keeps its side effects, such as turning on the advert-skip pass.
void UserData::AddCost(CostType type, int32_t amount) {
  const auto balance = BalanceOf(type);
  if (!balance) return;
  (this->*balance->set)(Saturate(static_cast<int64_t>(amount) + (this->*balance->get)()));
}

// Either takes the whole price or takes nothing and shows a toast. True for AD or ADSkip means
// only that nothing was charged; the advert or ticket is left to the caller.
bool UserData::TryPay(CostType type, int32_t price) {
  if (!IsEnoughCost(type, price)) {
    Toasts::Normal(TextFormat::Format(Localize("message.notenoughcosttype"),
                                      {CommonLogic::GetCostString(type)}));
    return false;
  }
  UseCost(type, price);
  return true;
}

// ---- progression --------------------------------------------------------------------

void UserData::LevelUpCharacter(CharacterInfo& info, int32_t addedValue) {
  info.level += addedValue;
  Store().SetInt(SaveKeys::Of(levelKey, info.id), info.level);
  AddQuestCount(QuestType::LevelUpCharacter, 1);
  CharacterLevelUpEvent.Invoke();
}

// Like a level-up, this counts once for the quest whatever the number of steps, and the limit is
// again the caller's to keep.
void UserData::AwakenCharacter(CharacterInfo& info, int32_t addedValue) {
  info.awaken += addedValue;
  Store().SetInt(SaveKeys::Of(awakenKey, info.id), info.awaken);
  AddQuestCount(QuestType::AwakenCharacter, 1);
  CharacterAwakenEvent.Invoke(info);
}

void UserData::AddCharacter(CharacterInfo& info, int32_t addedValue) {
  info.count += addedValue;
  Store().SetInt(SaveKeys::Of(countKey, info.id), info.count);
  // Here the quest counts copies, not calls: receiving ten copies at once adds ten.
  AddQuestCount(QuestType::GetCharacter, addedValue);
}

// Expects a real hero id: 0 would match a slot that holds 0.
bool UserData::IsPartyMember(int32_t id) {
  const auto slots = PartyMember();
  return std::find(slots->begin(), slots->end(), id) != slots->end();
}

// Adopts the caller's array without copying it, so later writes through the caller's pointer still
// reach the party. The event comes last, when memory and store both hold the new slots.
void UserData::ChangePartyMember(std::shared_ptr<PartySlots> slots) {
  // Checked before anything changes, so the old party survives a null argument.
  if (!slots) throw std::invalid_argument("ChangePartyMember needs the ten party slots");
  partyMember = std::move(slots);
  for (int32_t i = 0; i < static_cast<int32_t>(partyMember->size()); ++i) {
    Store().SetInt(SaveKeys::PartyMember(i), (*partyMember)[i]);
  }
  CharacterPartyMemberChanged.Invoke();
}

const TreasureData& UserData::DefinitionOf(const TreasureInfo& info) {
  const TreasureData* data = Definitions().FindTreasureData(info.id);
  if (data == nullptr) {
    throw std::invalid_argument("no treasure definition has the id " + std::to_string(info.id));
  }
  return *data;
}

// Does nothing while no registry exists; UpdatePassive registers the obtained treasures once there
// is one.
void UserData::RegisterPassive(const TreasureInfo& info) {
  if (PassiveMaster::instance == nullptr) return;
  const TreasureData& data = DefinitionOf(info);
  // The source id stays the same at every level, so the registry replaces the earlier amount:
  // going from level 2 to 3 leaves only level 3's value.
  PassiveMaster::instance->AddPassive("t_" + data.assetName, data.type, data.GetValue(info.level));
}

// Leaves the level uncapped; AddTreasure is the one that checks maxLevel.
void UserData::LevelUpTreasure(TreasureInfo& info, int32_t addedValue) {
  info.level += addedValue;
  Store().SetInt(SaveKeys::Of(treaureLevelKey, info.id), info.level);
  RegisterPassive(info);
}

void UserData::AddTreasure(TreasureInfo& info) {
  // A treasure at its highest level gains nothing, and the quest does not advance either.
  if (info.level >= DefinitionOf(info).maxLevel) return;
  LevelUpTreasure(info, 1);
  AddQuestCount(QuestType::GetTreasure, 1);
}

// Needs an existing registry to have any effect. It can be repeated, since each treasure replaces
// its own entry.
void UserData::UpdatePassive() {
  for (const TreasureInfo* info : Treasures()) {
    if (info->level > 0) RegisterPassive(*info);
  }
}

// Reads the store, not the cached map, because QuestCount() uses it to build that map.
int32_t UserData::GetQuestCount(QuestType type) {
  return Store().GetInt(SaveKeys::Of(SaveKeys::questTypeKey, ToString(type)), 0);
}

void UserData::AddQuestCount(QuestType type, int32_t amount) {
  // Makes sure the map exists before the reference into it is taken.
  QuestCount();
  int32_t& count = questCount->at(type);
  // Added in 64 bits and held between 0 and maximumQuestCount: a count of 3 with an amount of -5
  // ends at 0.
  count = static_cast<int32_t>(
      std::clamp<int64_t>(static_cast<int64_t>(count) + amount, 0, maximumQuestCount));
  SaveKeys::Into(questKey_, SaveKeys::questTypeKey, ToString(type));
  Store().SetInt(questKey_, count);
  QuestCountChanged.Invoke(type);
}

void UserData::AddADCount() {
  const ServerTime& clock = ServerTime::Current();
  // The count must be settled before the time moves. With 4 adverts yesterday this gives 1; had
  // the time been set first, the old 4 would pass as today's and give 5.
  SetTodayADCount(LastADTime() < clock.BeforeResetTime() ? 1 : TodayADCount() + 1);
  SetLastADTime(clock.Time());
}

// ---- rebirth ------------------------------------------------------------------------

void UserData::ResetStage(int32_t rewardGold, int32_t rewardRP) {
  // Every hero goes back to level 1, owned or not, while awakening and copies stay. No level-up
  // event is raised for this.
  for (CharacterInfo* info : Characters()) {
    info->level = 1;
    Store().SetInt(SaveKeys::Of(levelKey, info->id), 1);
  }
  const auto bonus = [](PassiveType type) {
    return PassiveMaster::instance == nullptr ? 0.0f : PassiveMaster::instance->GetBuffValue(type);
  };
  // The bonus is cut to a whole number before it is added: 10 at a rate of 0.25 gives 10 + 2 = 12.
  // Working in double keeps 32-bit amounts exact, which float cannot do for large ones.
  const auto raised = [](int32_t amount, float rate) {
    return static_cast<int64_t>(amount) + static_cast<int64_t>(static_cast<double>(rate) * amount);
  };
  // Set, not added: the gold held before the rebirth is gone.
  SetGold(Saturate(raised(rewardGold, bonus(PassiveType::GoldBonus))));
  // Added to the points already held, unlike the gold above.
  SetResetPoint(Saturate(ResetPoint() + raised(rewardRP, bonus(PassiveType::ResetPointBonus))));
  AddResetCount();
  AddQuestCount(QuestType::Reset, 1);
}

bool UserData::AddResetCount() {
  SetResetCount(ResetCount() + 1);
  const ServerTime& clock = ServerTime::Current();
  // Same order as in AddADCount: the daily count is decided from the old time, which the next
  // statement replaces.
  SetTodayResetCount(LastResetTime() < clock.BeforeResetTime() ? 1 : TodayResetCount() + 1);
  SetLastResetTime(clock.Time());
  // The review is asked for only when the total has just become 3; at any other count AskOnce is
  // not even called. The result tells whether the question was put.
  return ResetCount() == 3 && StoreReview::AskOnce();
}

void UserData::SendAnalyticsLog(std::string_view name) {
  const std::string event(name);
  if (!Platform::HasAnalytics()) {
    Debug::LogWarning("analytics: no client registered; event \"" + event + "\" not sent");
    return;
  }
  // Reporting must not interrupt play, so whatever the client throws is logged and goes no
  // further; the caller is not told.
  try {
    Platform::Analytics().LogEvent(name);
  } catch (const std::exception& error) {
    Debug::LogError("analytics: event \"" + event + "\" failed: " + error.what());
  } catch (...) {
    Debug::LogError("analytics: event \"" + event + "\" failed");
  }
}

}  // namespace vanguard
