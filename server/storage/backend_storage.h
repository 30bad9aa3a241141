#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vanguard::backend {

// A storage engine could not do what was asked (the file is unreadable, the disk is full,
// the database is from a newer server). The core answers such a request with a 500.
class StorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The storage cannot serve this request now, through no fault of the request (its database
// was deleted or replaced under the running server); the core answers 503, and nothing of
// the request was kept.
class StorageUnavailable final : public StorageError {
 public:
  using StorageError::StorageError;
};

// The database is held by someone else (another process writing to it) for longer than the
// engine waits: nothing was done, and the same request may succeed a moment later. The core
// answers it with a 503 and Retry-After.
class StorageBusy final : public StorageError {
 public:
  using StorageError::StorageError;
};

struct Account {
  std::string open_id;
  std::string nickname;
  std::string language;
  int64_t created_at = 0;  // Unix seconds
  bool banned = false;     // kept out of the ranking and the chat by the operator
};

// One row of a ranking table, with its player's current nickname. Equal scores share a
// rank: 1 + the number of records with a higher score.
struct RankingRecord {
  int64_t rank = 0;
  std::string open_id;
  std::string nickname;
  int32_t score = 0;
  std::string data;
  int64_t recorded_at = 0;  // when the account first reached this score, Unix seconds
};

struct RankingStanding {
  Account account;
  std::optional<RankingRecord> record;
};

struct Coupon {
  std::string code;
  std::string item_code;
  int32_t item_count = 0;
  std::optional<int32_t> use_limit;   // accounts that may redeem it; none: unlimited
  std::optional<int64_t> expires_at;  // Unix seconds from which it no longer redeems
};

// kRequestReused: the request id was already spent on another request of the account.
enum class CouponOutcome { kRedeemed, kUnknown, kExpired, kUsedUp, kAlreadyUsed, kRequestReused };

struct CouponRedemption {
  CouponOutcome outcome = CouponOutcome::kUnknown;
  std::string item_code;
  int32_t item_count = 0;
};

struct MailItem {
  std::string uid;
  std::string message;
  std::string item_code;
  int32_t item_count = 0;
  int64_t expires_at = 0;  // Unix seconds
};

enum class MailUseOutcome { kUsed, kUnknown, kAlreadyUsed, kExpired, kRequestReused };

enum class SaveOutcome { kSaved, kTooManyKeys, kTooManyBytes };

enum class TransferCreateOutcome { kCreated, kTooMany };

// A transfer code taken: the save it carries, once, until it expires.
struct TransferRedemption {
  enum class Outcome { kRedeemed, kUnknown, kUsed, kExpired } outcome = Outcome::kUnknown;
  std::string save;
};

// Everything the backend keeps. The core validates what it hands over; an engine stores
// it verbatim, keeps each operation atomic, and may be called from several threads at once.
// A change is durable when its call returns. Failures are reported as StorageError (a
// database held elsewhere for too long as StorageBusy). Times are Unix seconds chosen by
// the caller, so that tests can run on a clock of their own.
//
// Rewarding operations take the client's id for the request (empty: none). Its success is
// kept with the account for a day, in the same transaction as the reward, and a retry with
// the same id and the same arguments answers that success again without granting anything:
// a client whose answer was lost can ask again and be credited exactly once.
class BackendStorage {
 public:
  virtual ~BackendStorage() = default;

  // The account of a device (identified by a digest, never the identifier itself); a new
  // device gets `new_open_id`. Either way the account takes the nickname and language given.
  virtual Account LoginDevice(std::string_view device_key, std::string_view new_open_id,
                              std::string_view nickname, std::string_view language,
                              int64_t now) = 0;
  virtual std::optional<Account> FindAccount(std::string_view open_id) = 0;
  // Whether a device (by its digest) has an account already.
  virtual bool DeviceKnown(std::string_view device_key) = 0;
  // Also renames the account in every ranking table it appears in.
  virtual void SetNickname(std::string_view open_id, std::string_view nickname) = 0;

  // Sessions are kept by the digest of their token. Adding one also drops the account's
  // sessions that have expired by `now`, and its oldest beyond the newest `keep`.
  virtual void AddSession(std::string_view token_key, std::string_view open_id, int64_t expires_at,
                          int64_t now, int64_t keep) = 0;
  virtual std::optional<std::string> SessionAccount(std::string_view token_key, int64_t now) = 0;

  // Replaces the account's record in that table unless the record's score is higher: a
  // ranking is of the best each player did. The same score again keeps its recording time.
  virtual void RecordScore(std::string_view table, std::string_view open_id, int32_t score,
                           std::string_view data, int64_t now) = 0;
  // What a report of the account to that table is judged by, in one read: the account and
  // its record there (rank left 0), banned or not; none when there is no such account.
  virtual std::optional<RankingStanding> StandingOf(std::string_view table,
                                                    std::string_view open_id) = 0;
  // False when the account had no record there.
  virtual bool RemoveScore(std::string_view table, std::string_view open_id) = 0;
  // Highest score first; equal scores in the order they were recorded. Banned accounts'
  // records are kept but left out, here and in RankOf, as if they were not there.
  virtual std::vector<RankingRecord> TopScores(std::string_view table, int32_t count) = 0;
  // 1 + the number of records in that table with a higher score; none without a record (or
  // for a banned account). It must not slow down as the table grows.
  virtual std::optional<int64_t> RankOf(std::string_view table, std::string_view open_id) = 0;
  virtual std::vector<std::string> RankingTables() = 0;

  // Bans or lifts the ban of an account; false when there is no such account.
  virtual bool SetBanned(std::string_view open_id, bool banned, int64_t now) = 0;

  // False when a coupon with that code exists already (it is left as it was).
  virtual bool AddCoupon(const Coupon& coupon, int64_t now) = 0;
  virtual CouponRedemption RedeemCoupon(std::string_view code, std::string_view open_id,
                                        int64_t now, std::string_view request_id) = 0;

  // The new item's uid; none when there is no such account.
  virtual std::optional<std::string> SendMail(std::string_view open_id, std::string_view message,
                                              std::string_view item_code, int32_t item_count,
                                              int64_t expires_at) = 0;
  // One item for each account that exists now; answers how many were sent.
  virtual int64_t SendMailToAll(std::string_view message, std::string_view item_code,
                                int32_t item_count, int64_t expires_at) = 0;
  // Items neither used nor expired by `now`, oldest first.
  virtual std::vector<MailItem> ListMail(std::string_view open_id, int64_t now) = 0;
  virtual int64_t CountMail(std::string_view open_id, int64_t now) = 0;
  virtual MailUseOutcome UseMail(std::string_view open_id, std::string_view uid, int64_t now,
                                 std::string_view request_id) = 0;

  // Stores the value unless the account's values would then pass `max_keys` keys or
  // `max_bytes` bytes of keys and values together; a save that grows neither is always
  // stored, so that lowered quotas never keep a player from rewriting what they have.
  virtual SaveOutcome SaveValue(std::string_view open_id, std::string_view key,
                                std::string_view value, int64_t max_keys, int64_t max_bytes) = 0;
  virtual std::optional<std::string> LoadValue(std::string_view open_id, std::string_view key) = 0;

  // A save uploaded for another device, kept under its code's digest until `expires_at`.
  // An account makes at most `max_per_hour` codes in any hour; making one forgets the
  // account's codes that can no longer be taken.
  virtual TransferCreateOutcome CreateTransfer(std::string_view code_key, std::string_view open_id,
                                               std::string_view save, int64_t now,
                                               int64_t expires_at, int64_t max_per_hour) = 0;
  // Taking a code marks it used in the same step, so two devices never both get it. Without
  // `take` the save is only looked at (for the player to compare before confirming) and the
  // code stays as it was.
  virtual TransferRedemption RedeemTransfer(std::string_view code_key, int64_t now,
                                            bool take = true) = 0;

  // The latest time served by a backend whose clock must never run backwards (the game's
  // own, on a device whose clock the player sets): raised to `moment` when that is later,
  // and answered. A server on its wall clock has no use for it.
  virtual int64_t RaiseServedTime(int64_t moment) = 0;

  // Why the storage cannot be trusted with writes now (its database is gone from where it
  // was opened); none while it is sound. Writes meanwhile throw StorageUnavailable. Cheap:
  // made for every health check.
  virtual std::optional<std::string> Fault() = 0;

  // A cheap read that throws StorageError when the storage could not serve a request now;
  // the server's health check asks it after Fault.
  virtual void Check() = 0;
};

}  // namespace vanguard::backend
