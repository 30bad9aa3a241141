/*
 * Answers the backend's JSON requests over one storage. Handle passes a request to Impl::Answer,
 * which finds the route, reads the clock once, resolves the session token to an open id and calls
 * the matching route method; login is the exception, since it is what creates the session. Route
 * methods read their fields through helpers that throw a Refusal, and Handle turns that, or a
 * storage exception, into a status and an error text. The routes share the storage, the account
 * rules, the rate limiters and the metrics held in Impl. The chat service calls back into the core
 * to learn whose token it was given.
 */
#include "server/core/backend_core.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <fstream>
#include <limits>
#include <unordered_map>
#include <utility>

#include "engine/sha256.h"
#include "server/core/backend_limits.h"
#include "server/core/chat_service.h"
#include "server/core/metrics_registry.h"
#include "server/core/ranking_referee.h"
#include "server/core/rate_limiter.h"
#include "server/storage/backend_storage.h"

namespace vanguard::backend {
namespace {

using nlohmann::json;

// A session lasts a month; the game logs in again on every start and resume anyway.
constexpr int64_t kSessionSeconds = 30 * 24 * 3600;
// The tokens issued by Login are 64 characters long, so this leaves them ample room while keeping
// huge strings from being hashed.
constexpr size_t kMaxTokenBytes = 128;
constexpr int64_t kMaxRankingListCount = 100;
constexpr const char* kRequestReused = "this request id was already used for another request";

// Raised while a request is read or answered and turned into its reply in Handle; it
// never leaves the core.
struct Refusal {
  int status;
  std::string reason;
  // Seconds the client should wait. Plain refusals leave it at 0, while Limited gives at least 1.
  int64_t retry_after = 0;
};

// Being noreturn, it can close a switch case or a check without a break or return after it.
[[noreturn]] void Refuse(std::string reason, int status = 400) {
  throw Refusal{status, std::move(reason)};
}

// A storage that cannot serve now is given this long before it is asked again.
constexpr int64_t kStorageRetryAfterSeconds = 5;
// A database held by another program is most often free again within moments.
constexpr int64_t kBusyRetryAfterSeconds = 1;

// What a client's per-address limits are kept under: its address, or for IPv6 the /64 it
// lies in, since one subscriber is given a whole /64 and may use any address of it.
std::string ClientKey(std::string_view client) {
  std::array<unsigned char, 16> bytes{};
  const std::string text(client);
  // A text without a colon, or one that does not parse as IPv6, is its own key. The copy above is
  // needed because inet_pton wants a terminated string.
  if (client.find(':') == std::string_view::npos ||
      ::inet_pton(AF_INET6, text.c_str(), bytes.data()) != 1) {
    return text;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string prefix;
  // The first 8 of the 16 bytes are the /64. Working from the parsed bytes gives every spelling of
  // an address the same key: "2001:db8::1" becomes "20010db800000000::/64".
  for (size_t i = 0; i < 8; ++i) {
    prefix.push_back(kDigits[bytes[i] >> 4]);
    prefix.push_back(kDigits[bytes[i] & 0xf]);
  }
  return prefix + "::/64";
}

// The rate limiters are timed by the steady clock and not by the core's own clock, so setting the
// system time neither refills nor blocks them.
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The reference points into the body, so it is valid only as long as the body is.
const json& Field(const json& body, const char* name) {
  const auto found = body.find(name);
  if (found == body.end()) Refuse(std::string("missing field \"") + name + "\"");
  return *found;
}

// A text field of at most `max_code_points` code points of valid UTF-8; `min` 1 refuses
// an empty one.
std::string Text(const json& body, const char* name, size_t max_code_points, size_t min = 1) {
  const json& value = Field(body, name);
  // The type has to be settled first, because get_ref throws the library's own exception on a
  // mismatch and the client would get a bare internal error instead of this reason.
  if (!value.is_string()) Refuse(std::string("field \"") + name + "\" must be a text");
  const auto& text = value.get_ref<const std::string&>();
  const auto count = CodePointCount(text);
  if (!count) Refuse(std::string("field \"") + name + "\" is not valid UTF-8");
  if (*count < min) Refuse(std::string("field \"") + name + "\" must not be empty");
  if (*count > max_code_points) {
    Refuse(std::string("field \"") + name + "\" is longer than " + std::to_string(max_code_points) +
           " characters");
  }
  return text;
}

std::string Code(const json& body, const char* name) {
  return Text(body, name, kMaxCodeCodePoints);
}

// Nicknames follow the rules of NicknameProblem instead of a plain length limit, both at login and
// when renaming.
std::string Nickname(const json& body) {
  const json& value = Field(body, "nickname");
  if (!value.is_string()) Refuse("field \"nickname\" must be a text");
  const auto& nickname = value.get_ref<const std::string&>();
  if (const auto problem = NicknameProblem(nickname)) Refuse(*problem);
  return nickname;
}

// The client's name for a rewarding request, so that its retry is answered with the first
// outcome; empty when the client sends none.
std::string RequestId(const json& body) {
  // Leaving the field out is allowed, but sending it empty is not: Code refuses an empty text, so
  // an empty result here always means that no id was sent.
  return body.contains("request_id") ? Code(body, "request_id") : std::string();
}

int64_t Integer(const json& body, const char* name, int64_t min, int64_t max) {
  const json& value = Field(body, name);
  if (!value.is_number_integer()) Refuse(std::string("field \"") + name + "\" must be an integer");
  // The JSON library keeps large positive numbers as unsigned. Read as int64_t,
  // 18446744073709551615 would wrap to -1 and could pass a range that includes -1, so such numbers
  // are recognised before the conversion.
  const bool beyond_64_bits =
      value.is_number_unsigned() &&
      value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  // The maximum is only a filler for this case; the flag makes the next check refuse it.
  const int64_t number = beyond_64_bits ? max : value.get<int64_t>();
  if (beyond_64_bits || number < min || number > max) {
    Refuse(std::string("field \"") + name + "\" must be from " + std::to_string(min) + " to " +
           std::to_string(max));
  }
  return number;
}

// Twelve letters and digits without the look-alikes (0 and O, 1 and I): 60 bits, read
// off a screen and typed on another.
std::string TransferCode() {
  static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  // The size includes the terminating zero, hence the subtraction. The remainder taken below
  // depends on there being exactly 32 characters.
  static_assert(sizeof kAlphabet - 1 == 32);
  std::ifstream source("/dev/urandom", std::ios::binary);
  std::string code(12, '\0');
  // A short read stops the request, so a code is never built from the zero bytes the string starts
  // with.
  if (!source.read(code.data(), static_cast<std::streamsize>(code.size()))) {
    Refuse("no source of randomness", 500);
  }
  // 256 is a multiple of 32, so each character stands for exactly 8 byte values and none is
  // favoured. A byte of 200 gives 200 % 32 = 8, which is "J".
  for (char& c : code) c = kAlphabet[static_cast<unsigned char>(c) % 32];
  return code;
}

// The result has two digits for each byte asked for, so 16 bytes give 32 characters.
std::string RandomHex(size_t bytes) {
  std::ifstream source("/dev/urandom", std::ios::binary);
  std::string raw(bytes, '\0');
  if (!source.read(raw.data(), static_cast<std::streamsize>(bytes))) {
    Refuse("no source of randomness", 500);
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (char c : raw) {
    // Where char is signed, a byte above 127 would be negative and index outside the digits, so it
    // is made unsigned first.
    const auto byte = static_cast<unsigned char>(c);
    hex.push_back(kDigits[byte >> 4]);
    hex.push_back(kDigits[byte & 0xf]);
  }
  return hex;
}

}  // namespace

int64_t BackendCore::SystemSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The state behind the core and one method for each route. The route methods signal refusals by
// throwing and return only the body of a successful reply.
struct BackendCore::Impl {
  Impl(std::unique_ptr<BackendStorage> storage, Clock clock, BackendRules backend_rules)
      : storage(std::move(storage)),
        clock(std::move(clock)),
        rules(std::move(backend_rules.accounts)),
        logins(this->rules.logins),
        new_accounts(this->rules.new_accounts),
        transfer_tries(this->rules.transfer_tries),
        referee(std::move(backend_rules.ranking)) {}

  std::unique_ptr<BackendStorage> storage;
  Clock clock;
  // Has to be declared before the three limiters: members are initialised in the order of
  // declaration, and the limiters are built from these rules.
  AccountRules rules;
  RateLimiter logins;
  RateLimiter new_accounts;
  RateLimiter transfer_tries;
  // Empty until the BackendCore constructor fills it, because the service needs a callback into
  // the core and the metrics below.
  std::unique_ptr<ChatService> chat;
  MetricsRegistry metrics;
  RankingReferee referee;

  // Refuses with 429 and counts the refusal under the limit's name.
  [[noreturn]] void Limited(const char* limit, std::string reason, const Rate& rate) {
    metrics.Count("vanguard_rate_limit_refusals_total", {{"limit", limit}});
    // The wait is the time in which one try is regained, rounded to the nearest second and never
    // under 1: a rate of 1.0 / 60 gives 60, and 10 a second gives 1.
    throw Refusal{429, std::move(reason),
                  std::max<int64_t>(1, static_cast<int64_t>(1 / rate.per_second + 0.5))};
  }

  // Only the tables this backend keeps; any other name is a client's mistake or an attempt
  // to make tables without end.
  std::string Table(const json& body) {
    std::string table = Code(body, "table");
    if (!rules.ranking_tables.empty() &&
        std::find(rules.ranking_tables.begin(), rules.ranking_tables.end(), table) ==
            rules.ranking_tables.end()) {
      Refuse("unknown ranking table");
    }
    return table;
  }

  std::optional<std::string> SessionOpenId(std::string_view token, int64_t now) {
    // Tokens that cannot be valid are turned away without a hash or a storage lookup.
    if (token.empty() || token.size() > kMaxTokenBytes) return std::nullopt;
    // Sessions are filed under the hash of their token, so this must use the same hash as Login
    // does when it adds one.
    return storage->SessionAccount(Sha256::Hex(token), now);
  }

  using Route = json (Impl::*)(const json& body, const std::string& open_id, int64_t now);

  // Creates or finds the account of a device and opens a session for it. The limits come before
  // any write, so a refused login leaves no account or session behind.
  json Login(const json& body, int64_t now, std::string_view client) {
    const std::string device_id = Text(body, "device_id", kMaxDeviceIdCodePoints);
    const std::string nickname = Nickname(body);
    // A minimum of 0 lets the language be empty, unlike the other texts here.
    const std::string language = Text(body, "language", kMaxLanguageCodePoints, 0);
    const std::string device_key = Sha256::Hex(device_id);
    // An empty client marks a request from within the process, which skips both limits.
    if (!client.empty()) {
      const std::string key = ClientKey(client);
      const double moment = SteadySeconds();
      // Comes first so that an address over its limit costs no storage lookup. Each login draws on
      // this allowance, whether or not it goes on to create an account.
      if (!logins.Take(key, moment)) {
        Limited("login", "too many logins from this address; try again later", rules.logins);
      }
      // A new account is what a fresh device identity buys, so it is what one client may
      // not make without end (to redeem a limited coupon once per account, say).
      if (!storage->DeviceKnown(device_key) && !new_accounts.Take(key, moment)) {
        Limited("new_account", "too many new accounts from this address; try again later",
                rules.new_accounts);
      }
    }
    const Account account =
        storage->LoginDevice(device_key, RandomHex(16), nickname, language, now);
    // The storage is given only the hash. The token itself exists just in this reply, so it cannot
    // be read back later.
    const std::string token = RandomHex(32);
    storage->AddSession(Sha256::Hex(token), account.open_id, now + kSessionSeconds, now,
                        rules.sessions_per_account);
    // Numbers are sent as texts here, as in the other replies of this class.
    return {{"token", token},
            {"open_id", account.open_id},
            {"postbox_count", std::to_string(storage->CountMail(account.open_id, now))},
            {"server_timestamp", std::to_string(now)}};
  }

  // Uses neither the body nor the account, yet still needs a valid session, because Answer checks
  // the token before calling anything in the route table.
  json Time(const json&, const std::string&, int64_t now) {
    return {{"timestamp", std::to_string(now)}};
  }

  json SetNickname(const json& body, const std::string& open_id, int64_t) {
    storage->SetNickname(open_id, Nickname(body));
    return json::object();
  }

  // The checks run from the request itself to the party, the ban and finally the rise, and the
  // score is written only after all of them pass. The last three are counted by reason when they
  // refuse.
  json RecordRanking(const json& body, const std::string& open_id, int64_t now) {
    const std::string table = Table(body);
    const auto score = static_cast<int32_t>(Integer(body, "score", 0, kRankingScoreLimit - 1));
    const json& data = Field(body, "data");
    if (!data.is_string()) Refuse("field \"data\" must be a text");
    const auto& text = data.get_ref<const std::string&>();
    // Measured in bytes, unlike the limits of Text, which count code points.
    if (text.size() > kMaxRankingDataBytes) Refuse("field \"data\" is too long");
    // Other players' games show this party, so it must be one the game could have.
    if (const auto problem = referee.PartyProblem(text)) {
      metrics.Count("vanguard_ranking_refusals_total", {{"reason", "party"}});
      Refuse("field \"data\": " + *problem);
    }
    const std::optional<RankingStanding> standing = storage->StandingOf(table, open_id);
    // The session was valid a moment ago, but the storage has no standing for the account. The
    // client gets the same 401 as for a bad token.
    if (!standing) Refuse("invalid or expired session token", 401);
    if (standing->account.banned) {
      metrics.Count("vanguard_ranking_refusals_total", {{"reason", "banned"}});
      Refuse("this account is banned from the ranking", 403);
    }
    const std::optional<RankingRecord>& record = standing->record;
    // The allowed rise is measured from the last recorded score and its time, or, for a first
    // report, from 0 at the creation of the account. An empty answer means no bound applies.
    const std::optional<int64_t> highest =
        record ? referee.HighestAllowed(record->score, record->recorded_at, now)
               : referee.HighestAllowed(0, standing->account.created_at, now);
    // Reaching the bound exactly is allowed: with a highest of 500, a score of 500 is recorded and
    // 501 is refused.
    if (highest && score > *highest) {
      metrics.Count("vanguard_ranking_refusals_total", {{"reason", "rise"}});
      Refuse("the score rose faster than the game allows: at most " + std::to_string(*highest) +
             " now");
    }
    storage->RecordScore(table, open_id, score, text, now);
    return json::object();
  }

  json ListRanking(const json& body, const std::string&, int64_t) {
    const std::string table = Table(body);
    const auto count = static_cast<int32_t>(Integer(body, "count", 1, kMaxRankingListCount));
    json list = json::array();
    for (const RankingRecord& record : storage->TopScores(table, count)) {
      list.push_back({{"rank", std::to_string(record.rank)},
                      {"open_id", record.open_id},
                      {"nickname", record.nickname},
                      {"score", std::to_string(record.score)},
                      {"data", record.data}});
    }
    return {{"list", std::move(list)}};
  }

  json MyRanking(const json& body, const std::string& open_id, int64_t) {
    const auto rank = storage->RankOf(Table(body), open_id);
    // An account without a rank in the table is answered with "-1" and not with an error.
    return {{"ranking", std::to_string(rank.value_or(-1))}};
  }

  json UseCoupon(const json& body, const std::string& open_id, int64_t now) {
    // The request id goes to the storage together with the redemption, and an id that already
    // belongs to a different request comes back as kRequestReused, answered with 409 rather than
    // the 400 of the other refusals.
    const CouponRedemption redemption =
        storage->RedeemCoupon(Code(body, "code"), open_id, now, RequestId(body));
    switch (redemption.outcome) {
      case CouponOutcome::kRedeemed:
        return {{"item_code", redemption.item_code},
                {"item_count", std::to_string(redemption.item_count)}};
      case CouponOutcome::kUnknown:
        Refuse("unknown coupon code");
      case CouponOutcome::kExpired:
        Refuse("this coupon has expired");
      case CouponOutcome::kUsedUp:
        Refuse("this coupon has been used as often as it may be");
      case CouponOutcome::kAlreadyUsed:
        Refuse("this coupon has already been used on this account");
      case CouponOutcome::kRequestReused:
        Refuse(kRequestReused, 409);
    }
    // Each case above returns or throws, so this is reached only by a value outside the
    // enumerators.
    Refuse("unknown coupon code");
  }

  json ListPostbox(const json&, const std::string& open_id, int64_t now) {
    json items = json::array();
    // The reply carries the seconds left, not the moment of expiry: mail expiring at 1000 and
    // listed at 400 shows "600". The client therefore needs no clock in step with the server's.
    for (const MailItem& item : storage->ListMail(open_id, now)) {
      items.push_back({{"uid", item.uid},
                       {"message", item.message},
                       {"item_code", item.item_code},
                       {"item_count", std::to_string(item.item_count)},
                       {"expire_sec", std::to_string(item.expires_at - now)}});
    }
    return {{"item", std::move(items)}};
  }

  json UsePostbox(const json& body, const std::string& open_id, int64_t now) {
    // Works like a coupon: the storage decides the outcome, using the request id, and this only
    // words it. Success returns an empty object, as the client got the item's contents from
    // ListPostbox.
    switch (storage->UseMail(open_id, Code(body, "uid"), now, RequestId(body))) {
      case MailUseOutcome::kUsed:
        return json::object();
      case MailUseOutcome::kUnknown:
        Refuse("unknown mailbox item");
      case MailUseOutcome::kAlreadyUsed:
        Refuse("this mailbox item has already been collected");
      case MailUseOutcome::kExpired:
        Refuse("this mailbox item has expired");
      case MailUseOutcome::kRequestReused:
        Refuse(kRequestReused, 409);
    }
    Refuse("unknown mailbox item");
  }

  json SaveValue(const json& body, const std::string& open_id, int64_t) {
    const std::string key = Code(body, "key");
    const json& value = Field(body, "value");
    if (!value.is_string()) Refuse("field \"value\" must be a text");
    const auto& text = value.get_ref<const std::string&>();
    // Only validity matters here, so the count is dropped. An empty value is accepted, while an
    // empty key is refused by Code.
    if (!CodePointCount(text)) Refuse("field \"value\" is not valid UTF-8");
    if (text.size() > kMaxStoredValueBytes) Refuse("field \"value\" is too long");
    // The quotas are judged inside the storage call. What is left here is to count a refusal under
    // its quota and name the limit to the client.
    switch (storage->SaveValue(open_id, key, text, rules.stored_keys_per_account,
                               rules.stored_bytes_per_account)) {
      case SaveOutcome::kSaved:
        return json::object();
      case SaveOutcome::kTooManyKeys:
        metrics.Count("vanguard_quota_refusals_total", {{"quota", "keys"}});
        Refuse("this account's storage is full: at most " +
                   std::to_string(rules.stored_keys_per_account) + " keys",
               403);
      case SaveOutcome::kTooManyBytes:
        metrics.Count("vanguard_quota_refusals_total", {{"quota", "bytes"}});
        Refuse("this account's storage is full: at most " +
                   std::to_string(rules.stored_bytes_per_account) + " bytes of keys and values",
               403);
    }
    Refuse("the value could not be saved", 500);
  }

  // A key never saved loads as an empty value, as a fresh cloud storage would answer.
  json LoadValue(const json& body, const std::string& open_id, int64_t) {
    // A caller cannot tell a missing key from one that was saved with an empty value.
    return {{"value", storage->LoadValue(open_id, Code(body, "key")).value_or("")}};
  }

  // The save uploaded for another device, under a one-time code the player types there.
  json CreateTransfer(const json& body, const std::string& open_id, int64_t now) {
    const json& save = Field(body, "save");
    if (!save.is_string()) Refuse("field \"save\" must be a text");
    const auto& text = save.get_ref<const std::string&>();
    if (!CodePointCount(text)) Refuse("field \"save\" is not valid UTF-8");
    // The save may be as large as the account's whole storage allowance, counted in bytes, and
    // must not be empty.
    if (text.empty() || text.size() > static_cast<size_t>(rules.stored_bytes_per_account)) {
      Refuse("field \"save\" must be 1 to " + std::to_string(rules.stored_bytes_per_account) +
             " bytes");
    }
    const std::string code = TransferCode();
    const int64_t expires_at = now + rules.transfer_seconds;
    // The storage receives the hash of the code, so the readable code exists only in the reply to
    // the player.
    if (storage->CreateTransfer(Sha256::Hex(code), open_id, text, now, expires_at,
                                rules.transfers_per_hour) == TransferCreateOutcome::kTooMany) {
      metrics.Count("vanguard_rate_limit_refusals_total", {{"limit", "transfer_codes"}});
      // Thrown directly because this limit is a number per hour and not a Rate from which Limited
      // could work out the wait; after an hour the earlier codes no longer count.
      throw Refusal{429, "too many transfer codes made in the last hour", 3600};
    }
    return {{"code", code}, {"expires_at", std::to_string(expires_at)}};
  }

  json RedeemTransfer(const json& body, const std::string& open_id, int64_t now) {
    return TakeTransfer(body, open_id, now, true);
  }

  // The same answers as a redeem, the code left as it was: what the player compares first.
  json LookAtTransfer(const json& body, const std::string& open_id, int64_t now) {
    return TakeTransfer(body, open_id, now, false);
  }

  // Looking and redeeming draw on the same allowance of tries. Otherwise a look would be an
  // unlimited way to test guesses.
  json TakeTransfer(const json& body, const std::string& open_id, int64_t now, bool take) {
    // A burst of 0 or less switches this limit off.
    if (rules.transfer_tries.burst > 0 && !transfer_tries.Take(open_id, SteadySeconds())) {
      Limited("transfer_tries", "too many transfer codes tried; wait a minute",
              rules.transfer_tries);
    }
    // Typed by a player: any case, with or without spaces and dashes.
    std::string code;
    // The outcome must equal what TransferCode produced, or the hashes differ: "abcd-efgh jkmn"
    // becomes "ABCDEFGHJKMN". The length limit in Code applies before the separators are dropped.
    for (char c : Code(body, "code")) {
      if (c != ' ' && c != '-')
        code.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    using Outcome = TransferRedemption::Outcome;
    TransferRedemption taken = storage->RedeemTransfer(Sha256::Hex(code), now, take);
    switch (taken.outcome) {
      case Outcome::kRedeemed:
        return {{"save", std::move(taken.save)}};
      case Outcome::kUsed:
        Refuse("this transfer code has already been used", 410);
      case Outcome::kExpired:
        Refuse("this transfer code has expired", 410);
      case Outcome::kUnknown:
        // Leaves the switch for the 404 below, which also covers a value outside the enumerators.
        break;
    }
    Refuse("unknown transfer code", 404);
  }

  // Built on the first call and shared from then on. The keys are views of string literals, which
  // live as long as the program. "/login" is left out because Login takes the client address and
  // runs without a session; Answer and IsRoute handle it by name.
  static const std::unordered_map<std::string_view, Route>& Routes() {
    static const std::unordered_map<std::string_view, Route> routes = {
        {"/time", &Impl::Time},
        {"/nickname", &Impl::SetNickname},
        {"/ranking/record", &Impl::RecordRanking},
        {"/ranking/list", &Impl::ListRanking},
        {"/ranking/mine", &Impl::MyRanking},
        {"/coupon/use", &Impl::UseCoupon},
        {"/postbox/list", &Impl::ListPostbox},
        {"/postbox/use", &Impl::UsePostbox},
        {"/storage/save", &Impl::SaveValue},
        {"/storage/load", &Impl::LoadValue},
        {"/transfer/create", &Impl::CreateTransfer},
        {"/transfer/redeem", &Impl::RedeemTransfer},
        {"/transfer/look", &Impl::LookAtTransfer},
    };
    return routes;
  }

  json Answer(std::string_view route, const json& body, std::string_view token,
              std::string_view client) {
    const bool login = route == "/login";
    // For a login this is the end iterator, so it may be dereferenced only after the login branch
    // has returned.
    const auto found = Routes().find(route);
    if (!login && found == Routes().end()) Refuse("unknown route", 404);
    if (!body.is_object()) Refuse("the request body must be a JSON object");
    // One reading serves both the session check and the route, so a session cannot be valid for
    // one moment and the work be dated at another.
    const int64_t now = clock();
    if (login) return Login(body, now, client);
    if (token.empty()) Refuse("missing session token", 401);
    const std::optional<std::string> open_id = SessionOpenId(token, now);
    if (!open_id) Refuse("invalid or expired session token", 401);
    return (this->*(found->second))(body, *open_id, now);
  }
};

BackendCore::BackendCore(std::unique_ptr<BackendStorage> storage, Clock clock, BackendRules rules,
                         std::unique_ptr<ChatStorage> chat)
    : impl_(std::make_unique<Impl>(std::move(storage),
                                   clock ? std::move(clock) : Clock(&BackendCore::SystemSeconds),
                                   rules)) {
  // Made after Impl because it takes the address of the metrics there. The callback keeps this
  // pointer, so the core must stay at one address while the chat is in use. Impl received its own
  // copy of the rules, which is why the chat rules can still be read here.
  impl_->chat = std::make_unique<ChatService>(
      [this](std::string_view token) { return SessionAccount(token); }, rules.chat, &impl_->metrics,
      std::move(chat));
  impl_->metrics.Describe("vanguard_ranking_refusals_total",
                          "Ranking reports refused, by reason: party, rise or banned.");
}

// Defined here, where Impl is a complete type, as destroying it through the unique_ptr requires.
BackendCore::~BackendCore() = default;

BackendReply BackendCore::Handle(std::string_view route, const nlohmann::json& body,
                                 std::string_view token, std::string_view client) {
  try {
    return BackendReply{200, impl_->Answer(route, body, token, client)};
  } catch (const Refusal& refusal) {
    return BackendReply{refusal.status, {{"error", refusal.reason}}, refusal.retry_after};
  } catch (const StorageUnavailable&) {
    return BackendReply{503,
                        {{"error", "the backend's storage is unavailable; try again later"}},
                        kStorageRetryAfterSeconds};
  } catch (const StorageBusy&) {
    return BackendReply{
        503, {{"error", "the backend is busy; try again in a moment"}}, kBusyRetryAfterSeconds};
  } catch (const StorageError&) {
    // Only this branch is counted as a storage error; being unavailable or busy is not. The
    // exception's text is kept from the client.
    impl_->metrics.Count("vanguard_storage_errors_total");
    return BackendReply{500, {{"error", "the backend's storage failed"}}};
  } catch (const std::exception&) {
    return BackendReply{500, {{"error", "internal error"}}};
  }
}

BackendStorage& BackendCore::storage() {
  return *impl_->storage;
}

ChatService& BackendCore::chat() {
  return *impl_->chat;
}

MetricsRegistry& BackendCore::metrics() {
  return impl_->metrics;
}

bool BackendCore::IsRoute(std::string_view route) {
  return route == "/login" || Impl::Routes().contains(route);
}

// Gives the reason the storage cannot serve, or nothing when it can. A fault the storage already
// knows of is returned at once; only without one is Check run, which reports a problem by
// throwing.
std::optional<std::string> BackendCore::StorageProblem() {
  if (std::optional<std::string> fault = impl_->storage->Fault()) return fault;
  try {
    impl_->storage->Check();
    return std::nullopt;
  } catch (const StorageError& error) {
    return error.what();
  }
}

// Empty both for an invalid session and for a session whose account is not found. It runs outside
// Handle, so a storage exception reaches the caller, including the chat service that uses it as
// its callback.
std::optional<Account> BackendCore::SessionAccount(std::string_view token) {
  const std::optional<std::string> open_id = impl_->SessionOpenId(token, impl_->clock());
  return open_id ? impl_->storage->FindAccount(*open_id) : std::nullopt;
}

}  // namespace vanguard::backend
