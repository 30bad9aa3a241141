/*
 * Stands between the game and a backend client: it sends login, ranking, coupon, mailbox, storage
 * and transfer requests and reads the answers into its own members or the caller's callback. Each
 * request wraps its callback in a completion, asks RequireClient for the client, and hands the
 * completion over; without a client the same completion is answered with a network error by the
 * next Update. Update therefore has to run every frame. The object also registers as the game's
 * server clock and holds the server's time as an offset from the device clock, set by a login or a
 * time request.
 */
#include "online/server_master.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "battle/character.h"
#include "battle/stage_master.h"
#include "definitions/convert_type.h"
#include "engine/application.h"
#include "engine/debug_log.h"
#include "engine/device.h"
#include "engine/device_clock.h"
#include "engine/platform.h"
#include "engine/preferences_store.h"
#include "progress/character_info.h"
#include "progress/save_keys.h"
#include "progress/user_data.h"

namespace vanguard {
namespace {

// Accepts the whole text or nothing: "-15" gives -15, while "12x", " 12", "+12", an empty text and
// a number beyond 64 bits all give no value.
std::optional<int64_t> ParseInt64(std::string_view text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || text.empty()) return std::nullopt;
  return value;
}

std::optional<int32_t> IntegerField(const nlohmann::json& answer, const char* key) {
  const auto found = answer.find(key);
  if (found == answer.end() || !found->is_number_integer()) return std::nullopt;
  // Non-negative numbers are parsed as unsigned. They are compared as such, because
  // 18446744073709551615 read as a signed value would turn into -1 and pass the range check below.
  if (found->is_number_unsigned()) {
    const uint64_t value = found->get<uint64_t>();
    if (value > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
    return static_cast<int32_t>(value);
  }
  const int64_t value = found->get<int64_t>();
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

std::optional<int32_t> ParseInt32(std::string_view text) {
  const std::optional<int64_t> value = ParseInt64(text);
  if (!value || *value < std::numeric_limits<int32_t>::min() ||
      *value > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(*value);
}

// The text of a response key. The backend sends numbers as texts; a number sent as a
// number is read the same way rather than taken for a missing key.
std::optional<std::string> TextOf(const nlohmann::json& dictionary, const char* key) {
  if (!dictionary.is_object()) return std::nullopt;
  const auto found = dictionary.find(key);
  if (found == dictionary.end()) return std::nullopt;
  if (found->is_string()) return found->get<std::string>();
  if (found->is_number_integer()) return found->dump();
  return std::nullopt;
}

// No value for a missing key, for text that isn't a whole number, and for one outside 32 bits,
// such as "3000000000".
std::optional<int32_t> Int32Of(const nlohmann::json& dictionary, const char* key) {
  const std::optional<std::string> text = TextOf(dictionary, key);
  return text ? ParseInt32(*text) : std::nullopt;
}

// Lets callers loop without checking for a missing or mistyped list. The reference points into
// `dictionary` or to the static empty array, so it holds as long as `dictionary` does.
const nlohmann::json& ArrayOf(const nlohmann::json& dictionary, const char* key) {
  static const nlohmann::json empty = nlohmann::json::array();
  if (!dictionary.is_object()) return empty;
  const auto found = dictionary.find(key);
  return found != dictionary.end() && found->is_array() ? *found : empty;
}

// `now` plus a number of seconds, held at the calendar's ends rather than overflowing.
DateTime AddSecondsClamped(DateTime now, int64_t seconds) {
  int64_t ticks = 0;
  // Seconds too large to express in ticks skip the addition, and a sum outside the calendar
  // throws; both end at the return below, where the sign picks the end. Zero seconds never get
  // that far, since `now` itself is a valid date.
  if (!__builtin_mul_overflow(seconds, TimeSpan::TicksPerSecond, &ticks)) {
    try {
      return now + TimeSpan(ticks);
    } catch (const std::out_of_range&) {
    }
  }
  return seconds > 0 ? DateTime::MaxValue : DateTime::MinValue;
}

// Searches again from the cut, where the following text has moved up, so adjacent parts all go:
// "_isad__isad_gift" becomes "gift". `part` must not be empty, as an empty text is found
// everywhere and the loop would never end.
void RemoveAll(std::string& text, std::string_view part) {
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) {
    text.erase(at, part.size());
  }
}

// A static inside the function exists from its first use, so the factory can be set however early
// the program does it.
ServerMaster::ClientFactory& RegisteredClientFactory() {
  static ServerMaster::ClientFactory factory;
  return factory;
}

// The six fields of the server-time answer's second form, read as a UTC date-time.
std::optional<DateTime> DateFields(const nlohmann::json& answer) {
  const auto year = IntegerField(answer, "year");
  const auto month = IntegerField(answer, "month");
  const auto day = IntegerField(answer, "day");
  const auto hour = IntegerField(answer, "hour");
  const auto minutes = IntegerField(answer, "minutes");
  const auto seconds = IntegerField(answer, "seconds");
  // All six fields are needed; a partial date isn't filled up with defaults. The result may still
  // be empty when they form no date.
  if (!year || !month || !day || !hour || !minutes || !seconds) return std::nullopt;
  return DateTime::TryCreate(*year, *month, *day, *hour, *minutes, *seconds);
}

}  // namespace

ServerMaster::ServerMaster() {
  ServerTime::Register(this);
  pauseChanged_ =
      Application::PauseChanged.Subscribe([this](bool paused) { OnApplicationPause(paused); });
}

// Repeats what OnDestroy does, for an object that goes without it. Doing both is harmless, since
// each step first checks that this object is still the registered one.
ServerMaster::~ServerMaster() {
  StopBeingTheClock();
  StopReportingTheRanking();
}

void ServerMaster::OnDestroy() {
  StopBeingTheClock();
  StopReportingTheRanking();
  // The handler holds `this`, so it must not be called once the component is destroyed.
  pauseChanged_.Reset();
  SingletonComponent::OnDestroy();
}

// Gives up the role only while holding it, so that a reporter registered later isn't removed by
// the end of an older one.
void ServerMaster::StopReportingTheRanking() {
  if (RankingReporter::Registered() == this) RankingReporter::Register(nullptr);
}

void ServerMaster::SetClientFactory(ClientFactory factory) {
  RegisteredClientFactory() = std::move(factory);
}

// Passing null takes the game offline. The reporter role follows the client: this object is
// registered as reporter only when it has been given one.
void ServerMaster::Initialize(std::unique_ptr<BackendClient> client) {
  client_ = std::move(client);
  if (client_) {
    RankingReporter::Register(this);
  } else {
    StopReportingTheRanking();
  }
}

void ServerMaster::Initialize() {
  // Every start of the title scene asks again; a second client would drop the first
  // one's answers, and their callers would wait for ever.
  if (client_) return;
  // No client is stored here, so a later call tries again once a factory has been set.
  if (!RegisteredClientFactory()) {
    Debug::LogWarning("no backend client is configured; the game stays offline");
    return;
  }
  try {
    Initialize(RegisteredClientFactory()());
  } catch (const std::exception& error) {
    // A backend that cannot start (its file unreadable, say) leaves the game offline:
    // every request then fails through its completion, as without a network.
    Debug::LogError(std::string("the backend client could not start: ") + error.what());
    Initialize(nullptr);
  }
}

void ServerMaster::Update() {
  // Swapped out first: a completion may make another request, answered next frame.
  std::vector<std::function<void()>> answers;
  answers.swap(offlineAnswers_);
  // Offline answers are given before the client is served, and outside the request that caused
  // them, so a caller has always returned before its callback runs.
  for (const auto& answer : answers) answer();
  if (client_) client_->Service();
}

// Returns the client, or null after queueing a failed answer for the next Update. It copies
// `done`, so callers must ask here first and move the completion into the client's call
// afterwards; moved earlier, the queued copy would be empty and the caller would never hear back.
BackendClient* ServerMaster::RequireClient(const BackendClient::Completion& done) {
  if (client_) return client_.get();
  offlineAnswers_.push_back([done] {
    if (done) {
      done(std::string(BackendClient::networkErrorState), "no backend client", "",
           nlohmann::json::object());
    }
  });
  return nullptr;
}

// Logs in and takes over what the answer brings. Keys that are missing or unreadable leave their
// members as they were, and the login still counts as a success. `refresh` asks for the new server
// time to be compared with the known offset instead of simply replacing it.
void ServerMaster::AccessEvent(std::function<void(bool, const std::string&)> taskDone,
                               bool refresh) {
  BackendClient::Completion done = [this, taskDone, refresh](
                                       const std::string& state, const std::string& message,
                                       const std::string&, const nlohmann::json& answer) {
    if (!BackendClient::IsSuccess(state)) {
      Debug::LogWarning("login failed: " + message);
      if (taskDone) taskDone(false, message);
      return;
    }
    if (const auto openId = TextOf(answer, "open_id")) openid = *openId;
    // Both counters start from the same number, but using an item lowers only PostWaiting.
    // PostboxItem relies on PostCount staying put.
    if (const auto count = Int32Of(answer, "postbox_count")) PostCount = PostWaiting = *count;
    if (const auto timestamp = TextOf(answer, "server_timestamp")) {
      ApplyServerTimestamp(*timestamp, refresh);
    }
    isInitialize = true;
    if (taskDone) taskDone(true, "");
  };
  BackendClient* client = RequireClient(done);
  if (client == nullptr) return;
  client->SetIdentity(uuid);
  client->SetNickname(nickname);
  client->SetLanguage(Platform::GetDevice().SystemLanguageName());
  client->Access(std::move(done));
}

// Logs in again on the return from a pause. `IsFocusState` is false between a pause and the resume
// after it, so a second resume in a row does nothing.
void ServerMaster::OnApplicationPause(bool paused) {
  if (!client_) return;
  if (!paused && !IsFocusState) {
    // The clock check compares against the offset a login has set. Before the first one
    // (back from the background on the title screen) there is none, and a device clock
    // a little off must not end the game.
    AccessEvent([](bool, const std::string&) { FocusStageEvent.Invoke(); }, isInitialize);
  }
  IsFocusState = !paused;
}

// A banned player's score, or one above the limit, isn't sent, yet the callback hears true and
// hears it at once instead of in a later Update.
void ServerMaster::UpdateTotalRank(int32_t score, std::function<void(bool)> taskDone) {
  const bool banned =
      Platform::HasPreferences() && Platform::Preferences().GetInt(SaveKeys::banned) == 1;
  if (banned || score > maximumReportedScore) {
    if (taskDone) taskDone(true);
    return;
  }
  // Taken now, so the record shows the party at the time of the report even if the stage changes
  // before the answer.
  const RankingData party = RankingData::OfCurrentParty();
  BackendClient::Completion done = [taskDone](const std::string& state, const std::string& message,
                                              const std::string&, const nlohmann::json&) {
    if (!BackendClient::IsSuccess(state)) Debug::LogWarning("ranking report failed: " + message);
    if (taskDone) taskDone(BackendClient::IsSuccess(state));
  };
  if (BackendClient* client = RequireClient(done)) {
    client->RankingRecord(totalRank, score, party.ToJson(), std::move(done));
  }
}

// Fetches the list and then the player's own rank, one after the other, and the callback hears
// true only if both came. Within a minute of the last fetch it answers true at once and leaves
// `rankers` and `myRank` as they stand.
void ServerMaster::GetRankingData(std::function<void(bool)> taskDone) {
  // Strictly more than a minute must have passed: after a fetch at 12:00:00, a call at 12:01:00
  // still uses the old data and one at 12:01:01 asks again.
  if (!(lastRankingCheckTime + TimeSpan::FromMinutes(1) < Time())) {
    if (taskDone) taskDone(true);
    return;
  }
  GetTotalRank([this, taskDone](bool listed) {
    if (!listed) {
      if (taskDone) taskDone(false);
      return;
    }
    GetMyTotalRank([this, taskDone](bool ranked) {
      // Set whether or not a rank came back. A failed list returns before this, so the next call
      // may ask again without waiting.
      lastRankingCheckTime = Time();
      if (taskDone) taskDone(ranked);
    });
  });
}

void ServerMaster::GetTotalRank(std::function<void(bool)> taskDone) {
  BackendClient::Completion done = [this, taskDone](const std::string& state,
                                                    const std::string& message, const std::string&,
                                                    const nlohmann::json& answer) {
    if (!BackendClient::IsSuccess(state)) {
      Debug::LogWarning("ranking list failed: " + message);
      if (taskDone) taskDone(false);
      return;
    }
    // Cleared only once the answer is known to be good, so a failed request leaves the previous
    // list on display.
    rankers.clear();
    for (const nlohmann::json& entry : ArrayOf(answer, "list")) {
      if (!entry.is_object()) continue;
      RankingInfo info;
      info.nickname = TextOf(entry, "nickname").value_or("");
      info.score = Int32Of(entry, "score").value_or(0);
      // The party arrives as JSON text inside the entry. A missing or broken one gives an empty
      // party and the entry is kept.
      info.data = RankingData::FromJson(TextOf(entry, "data").value_or(""));
      rankers.push_back(std::move(info));
    }
    // Highest score first, and equal scores keep the backend's order: 80, 120, 80 becomes 120,
    // then the first 80, then the second.
    std::stable_sort(rankers.begin(), rankers.end(),
                     [](const RankingInfo& a, const RankingInfo& b) { return a.score > b.score; });
    if (taskDone) taskDone(true);
  };
  if (BackendClient* client = RequireClient(done)) {
    client->RankingList(totalRank, totalRankerCount, std::move(done));
  }
}

// A successful answer without a readable "ranking" counts as a failure to the caller, and `myRank`
// then keeps its former value.
void ServerMaster::GetMyTotalRank(std::function<void(bool)> taskDone) {
  BackendClient::Completion done = [this, taskDone](const std::string& state,
                                                    const std::string& message, const std::string&,
                                                    const nlohmann::json& answer) {
    std::optional<int32_t> rank;
    if (BackendClient::IsSuccess(state)) {
      rank = Int32Of(answer, "ranking");
    } else {
      Debug::LogWarning("personal ranking failed: " + message);
    }
    if (rank) myRank = *rank;
    if (taskDone) taskDone(rank.has_value());
  };
  if (BackendClient* client = RequireClient(done)) {
    client->PersonalRanking(totalRank, std::move(done));
  }
}

// Compares exactly, including case. Any other code, among them the empty text used for a missing
// one, gives Gold.
RewardType ServerMaster::GetRewardType(std::string_view rewardCode) {
  if (rewardCode == "resetpoint") return RewardType::ResetPoint;
  if (rewardCode == "gem") return RewardType::Gem;
  if (rewardCode == "ncoupon") return RewardType::NCoupon;
  if (rewardCode == "pcoupon") return RewardType::PCoupon;
  if (rewardCode == "treasure") return RewardType::Treasure;
  if (rewardCode == "adskip") return RewardType::ADSkip;
  return RewardType::Gold;
}

void ServerMaster::UseCoupon(std::string code,
                             std::function<void(bool, CostType, int32_t)> taskDone) {
  BackendClient::Completion done = [taskDone](const std::string& state, const std::string& message,
                                              const std::string&, const nlohmann::json& answer) {
    if (!BackendClient::IsSuccess(state)) {
      Debug::LogWarning("coupon failed: " + message);
      // After a failure the cost type and the count of 1 are fillers; callers should go by the
      // flag.
      if (taskDone) taskDone(false, CostType::Gold, 1);
      return;
    }
    const RewardType rewardType = GetRewardType(TextOf(answer, "item_code").value_or(""));
    const int32_t count = Int32Of(answer, "item_count").value_or(0);
    const CostType costType = ConvertType::GetCostType(rewardType);
    // Credited before the callback, so a caller that redraws the balance there finds the new
    // amount. A count of zero or less credits nothing and is reported as a failure.
    if (count > 0) UserData::Instance().AddCost(costType, count);
    if (taskDone) taskDone(count > 0, costType, count);
  };
  if (BackendClient* client = RequireClient(done)) client->Coupon(std::move(code), std::move(done));
}

// Fills the mailbox cache. It asks the backend only when the number of cached items differs from
// PostCount, so an empty mailbox with a count of 0 needs no request. Using an item shortens the
// cache but not PostCount, which makes the next call fetch the list again.
void ServerMaster::PostboxItem(std::function<void(bool)> taskDone) {
  // The sign is checked first because a negative count converted to `size_t` would become a huge
  // number.
  if (PostCount >= 0 && static_cast<std::size_t>(PostCount) == PostInfo.size()) {
    if (taskDone) taskDone(true);
    return;
  }
  BackendClient::Completion done = [this, taskDone](const std::string& state,
                                                    const std::string& message, const std::string&,
                                                    const nlohmann::json& answer) {
    if (!BackendClient::IsSuccess(state)) {
      Debug::LogWarning("mailbox list failed: " + message);
      if (taskDone) taskDone(false);
      return;
    }
    PostInfo.clear();
    // Read once, so that the expiry of every item in the answer counts from the same moment.
    const DateTime now = Time();
    for (const nlohmann::json& entry : ArrayOf(answer, "item")) {
      if (!entry.is_object()) continue;
      // Qualified because inside this class the plain name means the member list, which hides the
      // type.
      vanguard::PostInfo info;
      info.uid = TextOf(entry, "uid").value_or("");
      info.message = TextOf(entry, "message").value_or("");
      // The marker has to be looked for before it is removed from the text. "_isad_postkey.gift"
      // sets isAD, leaves "postkey.gift" as the message and then sets isKey.
      info.isAD = info.message.find("_isad_") != std::string::npos;
      RemoveAll(info.message, "_isad_");
      info.isKey = info.message.find("postkey.") != std::string::npos;
      info.rewardType = GetRewardType(TextOf(entry, "item_code").value_or(""));
      info.rewardCount = Int32Of(entry, "item_count").value_or(0);
      const std::optional<std::string> expiry = TextOf(entry, "expire_sec");
      const std::optional<int64_t> seconds = expiry ? ParseInt64(*expiry) : std::nullopt;
      // "3600" expires one hour from `now`. A missing or unreadable expiry gives `now` itself, so
      // such an item doesn't stay valid for ever.
      info.expiredTime = seconds ? AddSecondsClamped(now, *seconds) : now;
      PostInfo.push_back(std::move(info));
    }
    if (taskDone) taskDone(true);
  };
  if (BackendClient* client = RequireClient(done)) client->MailboxList(std::move(done));
}

// The uid is copied into the completion, since `info` may refer to an entry of the cache that is
// gone when the answer comes. This method grants no reward; it only tells the callback that the
// backend accepted the use.
void ServerMaster::PostboxItemUse(const vanguard::PostInfo& info,
                                  std::function<void(bool)> taskDone) {
  // By uid: the cache may have been refreshed, and the entry moved, before the answer.
  BackendClient::Completion done = [this, taskDone, uid = info.uid](
                                       const std::string& state, const std::string& message,
                                       const std::string&, const nlohmann::json&) {
    if (!BackendClient::IsSuccess(state)) {
      Debug::LogWarning("mailbox item use failed: " + message);
      if (taskDone) taskDone(false);
      return;
    }
    std::erase_if(PostInfo, [&uid](const vanguard::PostInfo& item) { return item.uid == uid; });
    // Held at zero, as the count comes from the last login and may be lower than the number of
    // items used since.
    PostWaiting = std::max(0, PostWaiting - 1);
    if (taskDone) taskDone(true);
  };
  if (BackendClient* client = RequireClient(done))
    client->MailboxItemUse(info.uid, std::move(done));
}

// Has no callback: the outcome goes to the log alone, so a caller can't tell whether the value was
// stored.
void ServerMaster::Save(std::string key, std::string value) {
  BackendClient::Completion done = [key](const std::string& state, const std::string& message,
                                         const std::string& raw, const nlohmann::json&) {
    Debug::Log("storage save \"" + key + "\": " + state + " " + message + " " + raw);
  };
  if (BackendClient* client = RequireClient(done)) {
    client->StorageSave(std::move(key), std::move(value), false, std::move(done));
  }
}

// Nothing of the answer is kept or handed on; the loaded text appears only in the log.
void ServerMaster::Load(std::string key) {
  BackendClient::Completion done = [key](const std::string& state, const std::string& message,
                                         const std::string& raw, const nlohmann::json&) {
    Debug::Log("storage load \"" + key + "\": " + state + " " + message + " " + raw);
  };
  if (BackendClient* client = RequireClient(done))
    client->StorageLoad(std::move(key), std::move(done));
}

void ServerMaster::TransferCreate(std::string save, TransferCreated taskDone) {
  BackendClient::Completion done = [taskDone](const std::string& state, const std::string& message,
                                              const std::string&, const nlohmann::json& answer) {
    const std::optional<std::string> code = TextOf(answer, "code");
    // An answer marked as a success but without a code is of no use to the player and is reported
    // as a failure, along with the backend's state.
    if (!BackendClient::IsSuccess(state) || !code || code->empty()) {
      Debug::LogWarning("transfer code failed: " + state + " " + message);
      if (taskDone) taskDone(false, "", DateTime::MinValue, state);
      return;
    }
    const std::optional<std::string> expiry = TextOf(answer, "expires_at");
    const std::optional<int64_t> seconds = expiry ? ParseInt64(*expiry) : std::nullopt;
    // MinValue tells the caller that no expiry is known. A missing, unreadable or out-of-range
    // expiry doesn't spoil a good code, so the callback still hears success.
    DateTime expires = DateTime::MinValue;
    try {
      if (seconds) expires = DateTime::FromUnixSeconds(*seconds);
    } catch (const std::out_of_range&) {
      Debug::LogWarning("transfer code expiry " + *expiry + " is outside the calendar");
    }
    if (taskDone) taskDone(true, *code, expires, state);
  };
  if (BackendClient* client = RequireClient(done)) {
    client->TransferCreate(std::move(save), std::move(done));
  }
}

void ServerMaster::TransferRedeem(std::string code, TransferRedeemed taskDone) {
  BackendClient::Completion done = TransferAnswer(std::move(taskDone));
  if (BackendClient* client = RequireClient(done)) {
    client->TransferRedeem(std::move(code), std::move(done));
  }
}

// Takes the same arguments and reads the same answer as TransferRedeem; the two differ only in the
// request sent to the client.
void ServerMaster::TransferLook(std::string code, TransferRedeemed taskDone) {
  BackendClient::Completion done = TransferAnswer(std::move(taskDone));
  if (BackendClient* client = RequireClient(done)) {
    client->TransferLook(std::move(code), std::move(done));
  }
}

// Builds the completion for both requests that return a save. An empty save text still counts as a
// success, since only a missing one is refused. It holds just the callback and no pointer to this
// object.
BackendClient::Completion ServerMaster::TransferAnswer(TransferRedeemed taskDone) {
  return [taskDone = std::move(taskDone)](const std::string& state, const std::string& message,
                                          const std::string&, const nlohmann::json& answer) {
    const std::optional<std::string> save = TextOf(answer, "save");
    if (!BackendClient::IsSuccess(state) || !save) {
      Debug::LogWarning("transfer code failed: " + state + " " + message);
      if (taskDone) taskDone(false, "", state);
      return;
    }
    if (taskDone) taskDone(true, *save, state);
  };
}

// The answer goes to the overload below, which also logs a failed request, so this completion
// needs no handling of its own.
void ServerMaster::UpdateServerTime() {
  BackendClient::Completion done = [this](const std::string& state, const std::string&,
                                          const std::string&, const nlohmann::json& answer) {
    UpdateServerTime(BackendClient::IsSuccess(state), answer);
  };
  if (BackendClient* client = RequireClient(done)) client->ServerTime(std::move(done));
}

// Gives up the clock only while this object holds it, so that a clock registered later stays in
// place.
void ServerMaster::StopBeingTheClock() {
  if (&ServerTime::Current() == this) ServerTime::Register(nullptr);
}

// Returns false and keeps the old offset when the seconds lie outside the calendar; otherwise the
// result is that of ApplyServerTime.
bool ServerMaster::ApplyServerTimestamp(int64_t unixSeconds, bool refresh) {
  DateTime serverNow;
  try {
    serverNow = DateTime::FromUnixSeconds(unixSeconds);
  } catch (const std::out_of_range&) {
    Debug::LogWarning("server timestamp " + std::to_string(unixSeconds) +
                      " is outside the calendar; the server clock is unchanged");
    return false;
  }
  return ApplyServerTime(serverNow, refresh);
}

bool ServerMaster::ApplyServerTimestamp(std::string_view unixSecondsText, bool refresh) {
  const std::optional<int64_t> seconds = ParseInt64(unixSecondsText);
  if (!seconds) {
    Debug::LogWarning("server timestamp \"" + std::string(unixSecondsText) +
                      "\" is not a whole number of seconds; the server clock is unchanged");
    return false;
  }
  return ApplyServerTimestamp(*seconds, refresh);
}

// Stores how far the server is ahead of the device: 12:00:10 there and 12:00:00 here gives +10
// seconds. Returns false only when a refresh ends in quitting.
bool ServerMaster::ApplyServerTime(DateTime serverNow, bool refresh) {
  // Both moments lie in the calendar, so neither the span nor the drift can overflow.
  const TimeSpan span = serverNow - Platform::Clock().UtcNow();
  if (refresh) {
    // The drift is the change in the offset, not the offset itself. A device clock that is an hour
    // off throughout gives no drift, while one turned back an hour during the pause gives 3600
    // seconds. A drift exactly at the limit still passes, and one above it leaves the old offset
    // in place.
    const int64_t drift = std::llabs(span.Ticks() - serverTimeSpan.Ticks());
    if (drift > maximumRefreshDriftSeconds * TimeSpan::TicksPerSecond) {
      Debug::LogWarning("the server clock moved by " + TimeSpan(drift).ToString() +
                        " against the device's while in the background; quitting");
      Platform::GetDevice().Quit();
      return false;
    }
  }
  serverTimeSpan = span;
  return true;
}

// Reads either form of the answer, trying the timestamp first. Whenever neither can be used the
// offset stays unchanged.
void ServerMaster::UpdateServerTime(bool success, const nlohmann::json& answer) {
  if (!success) {
    Debug::LogWarning("the server time request failed; the server clock is unchanged");
    return;
  }
  if (!answer.is_object()) {
    Debug::LogWarning("the server time answer is not an object; the server clock is unchanged");
    return;
  }
  const auto timestamp = answer.find("timestamp");
  // Only a timestamp sent as text is read here. One sent as a number, or text that isn't a whole
  // number, falls through to the date fields.
  if (timestamp != answer.end() && timestamp->is_string()) {
    const std::optional<int64_t> seconds = ParseInt64(timestamp->get_ref<const std::string&>());
    if (seconds) {
      // Passes false for the refresh, so an answer to a plain time request replaces the offset
      // however far it moved and never quits the game. A timestamp outside the calendar also ends
      // here, without trying the date fields.
      ApplyServerTimestamp(*seconds, false);
      return;
    }
  }
  const std::optional<DateTime> serverNow = DateFields(answer);
  if (!serverNow) {
    Debug::LogWarning("the server time answer holds neither a timestamp nor a valid date");
    return;
  }
  ApplyServerTime(*serverNow, false);
}

}  // namespace vanguard
