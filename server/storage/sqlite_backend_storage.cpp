#include "server/storage/sqlite_backend_storage.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <mutex>
#include <system_error>
#include <unordered_map>

namespace vanguard::backend {
namespace {

constexpr int kSchemaVersion = 2;

// Stored values are metered by value_usage (keys and bytes per account, kept by triggers as
// ranking_counts is), so a save checks its quota in one row.
//
// Ranks are answered from ranking_counts (players per score, kept by the triggers), so the
// own-rank lookup sums at most one row per distinct score above the player's, however many
// players there are. The triggers also keep it right for rows written by other tools.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts(
  open_id TEXT PRIMARY KEY,
  device_key TEXT NOT NULL UNIQUE,
  nickname TEXT NOT NULL,
  language TEXT NOT NULL,
  created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS sessions(
  token_key TEXT PRIMARY KEY,
  open_id TEXT NOT NULL REFERENCES accounts(open_id),
  expires_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS sessions_by_account ON sessions(open_id);
CREATE TABLE IF NOT EXISTS ranking(
  table_code TEXT NOT NULL,
  open_id TEXT NOT NULL REFERENCES accounts(open_id),
  score INTEGER NOT NULL,
  data TEXT NOT NULL,
  recorded_at INTEGER NOT NULL,
  PRIMARY KEY(table_code, open_id));
CREATE INDEX IF NOT EXISTS ranking_by_score ON ranking(table_code, score DESC, recorded_at, open_id);
CREATE TABLE IF NOT EXISTS ranking_counts(
  table_code TEXT NOT NULL,
  score INTEGER NOT NULL,
  players INTEGER NOT NULL,
  PRIMARY KEY(table_code, score)) WITHOUT ROWID;
CREATE TRIGGER IF NOT EXISTS ranking_counts_on_insert AFTER INSERT ON ranking BEGIN
  INSERT INTO ranking_counts(table_code, score, players) VALUES(NEW.table_code, NEW.score, 1)
    ON CONFLICT(table_code, score) DO UPDATE SET players = players + 1;
END;
CREATE TRIGGER IF NOT EXISTS ranking_counts_on_update AFTER UPDATE OF table_code, score ON ranking
BEGIN
  UPDATE ranking_counts SET players = players - 1
    WHERE table_code = OLD.table_code AND score = OLD.score;
  INSERT INTO ranking_counts(table_code, score, players) VALUES(NEW.table_code, NEW.score, 1)
    ON CONFLICT(table_code, score) DO UPDATE SET players = players + 1;
END;
CREATE TRIGGER IF NOT EXISTS ranking_counts_on_delete AFTER DELETE ON ranking BEGIN
  UPDATE ranking_counts SET players = players - 1
    WHERE table_code = OLD.table_code AND score = OLD.score;
END;
CREATE TABLE IF NOT EXISTS coupons(
  code TEXT PRIMARY KEY,
  item_code TEXT NOT NULL,
  item_count INTEGER NOT NULL,
  use_limit INTEGER,
  expires_at INTEGER,
  uses INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS coupon_uses(
  code TEXT NOT NULL REFERENCES coupons(code),
  open_id TEXT NOT NULL REFERENCES accounts(open_id),
  used_at INTEGER NOT NULL,
  PRIMARY KEY(code, open_id)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS mail(
  uid INTEGER PRIMARY KEY,
  open_id TEXT NOT NULL REFERENCES accounts(open_id),
  message TEXT NOT NULL,
  item_code TEXT NOT NULL,
  item_count INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  used_at INTEGER);
CREATE INDEX IF NOT EXISTS mail_by_account ON mail(open_id, uid);
CREATE TABLE IF NOT EXISTS account_values(
  open_id TEXT NOT NULL REFERENCES accounts(open_id),
  key TEXT NOT NULL,
  value TEXT NOT NULL,
  PRIMARY KEY(open_id, key)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS value_usage(
  open_id TEXT PRIMARY KEY,
  keys INTEGER NOT NULL,
  bytes INTEGER NOT NULL) WITHOUT ROWID;
CREATE TRIGGER IF NOT EXISTS value_usage_on_insert AFTER INSERT ON account_values BEGIN
  INSERT INTO value_usage(open_id, keys, bytes)
    VALUES(NEW.open_id, 1, length(CAST(NEW.key AS BLOB)) + length(CAST(NEW.value AS BLOB)))
    ON CONFLICT(open_id) DO UPDATE SET keys = keys + 1, bytes = bytes + excluded.bytes;
END;
CREATE TRIGGER IF NOT EXISTS value_usage_on_update AFTER UPDATE ON account_values BEGIN
  UPDATE value_usage SET keys = keys - 1,
    bytes = bytes - length(CAST(OLD.key AS BLOB)) - length(CAST(OLD.value AS BLOB))
    WHERE open_id = OLD.open_id;
  INSERT INTO value_usage(open_id, keys, bytes)
    VALUES(NEW.open_id, 1, length(CAST(NEW.key AS BLOB)) + length(CAST(NEW.value AS BLOB)))
    ON CONFLICT(open_id) DO UPDATE SET keys = keys + 1, bytes = bytes + excluded.bytes;
END;
CREATE TRIGGER IF NOT EXISTS value_usage_on_delete AFTER DELETE ON account_values BEGIN
  UPDATE value_usage SET keys = keys - 1,
    bytes = bytes - length(CAST(OLD.key AS BLOB)) - length(CAST(OLD.value AS BLOB))
    WHERE open_id = OLD.open_id;
END;
CREATE TABLE IF NOT EXISTS banned_accounts(
  open_id TEXT PRIMARY KEY REFERENCES accounts(open_id),
  banned_at INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS served_time(
  id INTEGER PRIMARY KEY CHECK(id = 1),
  latest INTEGER NOT NULL);
)sql";

[[noreturn]] void Fail(sqlite3* db, std::string_view what) {
  // The commit hook refuses every commit while the file is gone (FileWatch).
  if (sqlite3_extended_errcode(db) == SQLITE_CONSTRAINT_COMMITHOOK) {
    throw StorageUnavailable(std::string(what) + ": the database file is gone");
  }
  throw StorageError(std::string(what) + ": " + sqlite3_errmsg(db));
}

// Which file a path names now. SQLite goes on writing to a file deleted or replaced under
// it, through the descriptor it holds, and all of that would go with the descriptor; so the
// path is checked to still name the file that was opened.
class FileWatch final {
 public:
  explicit FileWatch(std::filesystem::path path) : path_(std::move(path)) {
    struct stat info {};
    if (::stat(path_.c_str(), &info) == 0) {
      device_ = info.st_dev;
      inode_ = info.st_ino;
    }
  }

  std::optional<std::string> Fault() const {
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0) {
      return "the database file " + path_.string() + " is gone (" +
             std::generic_category().message(errno) + ")";
    }
    if (info.st_dev != device_ || info.st_ino != inode_) {
      return "the database file " + path_.string() + " was replaced by another file";
    }
    return std::nullopt;
  }

  // Installed as the connection's commit hook: a commit while the file is gone becomes a
  // rollback, so that nothing is acknowledged that cannot last.
  static int VetoCommit(void* watch) { return static_cast<FileWatch*>(watch)->Fault() ? 1 : 0; }

 private:
  std::filesystem::path path_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// One use of a cached prepared statement; resetting it on the way out ends its read, so
// that a connection never sits on an old snapshot of the file between requests.
class Query final {
 public:
  Query(sqlite3* db, sqlite3_stmt* statement) : db_(db), statement_(statement) {}
  ~Query() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  Query& Bind(int index, std::string_view text) {
    Check(sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
    return *this;
  }
  Query& Bind(int index, int64_t value) {
    Check(sqlite3_bind_int64(statement_, index, value));
    return *this;
  }
  Query& Bind(int index, std::optional<int64_t> value) {
    Check(value ? sqlite3_bind_int64(statement_, index, *value)
                : sqlite3_bind_null(statement_, index));
    return *this;
  }

  // True while there is a row to read.
  bool Step() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    Fail(db_, "storage query failed");
  }
  void Run() {
    while (Step()) {
    }
  }

  int64_t Int(int column) const { return sqlite3_column_int64(statement_, column); }
  bool IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
  std::optional<int64_t> OptionalInt(int column) const {
    return IsNull(column) ? std::nullopt : std::optional<int64_t>(Int(column));
  }
  std::string Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement_, column)))
                : std::string();
  }

 private:
  void Check(int result) {
    if (result != SQLITE_OK) Fail(db_, "storage query failed");
  }

  sqlite3* db_;
  sqlite3_stmt* statement_;
};

// BEGIN IMMEDIATE takes the write lock up front, so two writers never both read and then
// find they cannot commit; a transaction left without Commit is rolled back.
class Transaction final {
 public:
  explicit Transaction(sqlite3* db) : db_(db) {
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
      Fail(db_, "storage transaction failed");
    }
  }
  ~Transaction() {
    if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void Commit() {
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      Fail(db_, "storage commit failed");
    }
    done_ = true;
  }

 private:
  sqlite3* db_;
  bool done_ = false;
};

}  // namespace

struct SqliteBackendStorage::Impl {
  sqlite3* db = nullptr;
  std::optional<FileWatch> watch;
  std::mutex mutex;
  std::unordered_map<const char*, sqlite3_stmt*> statements;

  ~Impl() {
    for (auto& [sql, statement] : statements) sqlite3_finalize(statement);
    sqlite3_close(db);
  }

  // Statements are prepared once per text; callers pass string literals, so the pointer
  // is a sound key.
  Query Use(const char* sql) {
    auto found = statements.find(sql);
    if (found == statements.end()) {
      sqlite3_stmt* statement = nullptr;
      if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
          SQLITE_OK) {
        Fail(db, "storage query could not be prepared");
      }
      found = statements.emplace(sql, statement).first;
    }
    return Query(db, found->second);
  }

  void Exec(const char* sql, std::string_view what) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(db, what);
  }
};

SqliteBackendStorage::SqliteBackendStorage(const std::filesystem::path& file, Open open)
    : impl_(std::make_unique<Impl>()) {
  const std::string where = "backend database " + file.string();
  const int flags =
      open == Open::kExisting ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  std::error_code missing;
  if (open == Open::kExisting && !std::filesystem::exists(file, missing)) {
    throw StorageError(where + " does not exist");
  }
  if (sqlite3_open_v2(file.c_str(), &impl_->db, flags, nullptr) != SQLITE_OK) {
    Fail(impl_->db, where + " could not be opened");
  }
  sqlite3_busy_timeout(impl_->db, 5000);
  sqlite3_extended_result_codes(impl_->db, 1);
  // The schema's version first: it is the first read of the file, so a file that is not a
  // database is refused here, before anything is written to it.
  int64_t version = 0;
  {
    Query read = impl_->Use("PRAGMA user_version");
    if (read.Step()) version = read.Int(0);
  }
  if (version > kSchemaVersion) {
    throw StorageError(where + " was written by a newer server (schema " + std::to_string(version) +
                       ")");
  }
  // An empty file or another program's database is no backend database, however it got
  // there: it is not quietly turned into a new one.
  if (open == Open::kExisting && version == 0) {
    throw StorageError(where + " holds no backend database");
  }
  {
    Query mode = impl_->Use("PRAGMA journal_mode=WAL");
    if (!mode.Step() || mode.Text(0) != "wal") Fail(impl_->db, where + " cannot use WAL");
  }
  impl_->watch.emplace(std::filesystem::absolute(file));
  sqlite3_commit_hook(impl_->db, &FileWatch::VetoCommit, &*impl_->watch);
  // FULL: a redeemed coupon or a used mail item must stay used after a power cut.
  impl_->Exec("PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON", where);
  Transaction transaction(impl_->db);
  impl_->Exec(kSchema, where + " could not be set up");
  // Schema 1 kept values without metering them.
  if (version < 2) {
    impl_->Exec(
        "INSERT INTO value_usage(open_id, keys, bytes) SELECT open_id, COUNT(*), "
        "SUM(length(CAST(key AS BLOB)) + length(CAST(value AS BLOB))) FROM account_values "
        "GROUP BY open_id",
        where + " could not be set up");
  }
  impl_->Exec("PRAGMA user_version=2", where + " could not be set up");
  transaction.Commit();
}

SqliteBackendStorage::~SqliteBackendStorage() = default;

Account SqliteBackendStorage::LoginDevice(std::string_view device_key, std::string_view new_open_id,
                                          std::string_view nickname, std::string_view language,
                                          int64_t now) {
  std::lock_guard lock(impl_->mutex);
  Transaction transaction(impl_->db);
  Account account{std::string(new_open_id), std::string(nickname), std::string(language)};
  bool known = false;
  {
    Query find = impl_->Use(
        "SELECT a.open_id, a.created_at, "
        "EXISTS(SELECT 1 FROM banned_accounts b WHERE b.open_id = a.open_id) "
        "FROM accounts a WHERE a.device_key = ?");
    find.Bind(1, device_key);
    known = find.Step();
    if (known) {
      account.open_id = find.Text(0);
      account.created_at = find.Int(1);
      account.banned = find.Int(2) != 0;
    } else {
      account.created_at = now;
    }
  }
  if (known) {
    impl_->Use("UPDATE accounts SET nickname = ?, language = ? WHERE open_id = ?")
        .Bind(1, nickname)
        .Bind(2, language)
        .Bind(3, account.open_id)
        .Run();
  } else {
    // A clash with another account's id fails here rather than taking that account over.
    impl_
        ->Use(
            "INSERT INTO accounts(open_id, device_key, nickname, language, created_at) "
            "VALUES(?, ?, ?, ?, ?)")
        .Bind(1, account.open_id)
        .Bind(2, device_key)
        .Bind(3, nickname)
        .Bind(4, language)
        .Bind(5, now)
        .Run();
  }
  transaction.Commit();
  return account;
}

std::optional<Account> SqliteBackendStorage::FindAccount(std::string_view open_id) {
  std::lock_guard lock(impl_->mutex);
  Query find = impl_->Use(
      "SELECT a.nickname, a.language, a.created_at, "
      "EXISTS(SELECT 1 FROM banned_accounts b WHERE b.open_id = a.open_id) "
      "FROM accounts a WHERE a.open_id = ?");
  find.Bind(1, open_id);
  if (!find.Step()) return std::nullopt;
  return Account{std::string(open_id), find.Text(0), find.Text(1), find.Int(2), find.Int(3) != 0};
}

bool SqliteBackendStorage::DeviceKnown(std::string_view device_key) {
  std::lock_guard lock(impl_->mutex);
  Query find = impl_->Use("SELECT 1 FROM accounts WHERE device_key = ?");
  find.Bind(1, device_key);
  return find.Step();
}

void SqliteBackendStorage::SetNickname(std::string_view open_id, std::string_view nickname) {
  std::lock_guard lock(impl_->mutex);
  impl_->Use("UPDATE accounts SET nickname = ? WHERE open_id = ?")
      .Bind(1, nickname)
      .Bind(2, open_id)
      .Run();
}

void SqliteBackendStorage::AddSession(std::string_view token_key, std::string_view open_id,
                                      int64_t expires_at, int64_t now, int64_t keep) {
  std::lock_guard lock(impl_->mutex);
  Transaction transaction(impl_->db);
  impl_->Use("DELETE FROM sessions WHERE open_id = ? AND expires_at <= ?")
      .Bind(1, open_id)
      .Bind(2, now)
      .Run();
  impl_->Use("INSERT INTO sessions(token_key, open_id, expires_at) VALUES(?, ?, ?)")
      .Bind(1, token_key)
      .Bind(2, open_id)
      .Bind(3, expires_at)
      .Run();
  impl_
      ->Use(
          "DELETE FROM sessions WHERE open_id = ? AND token_key NOT IN (SELECT token_key FROM "
          "sessions WHERE open_id = ? ORDER BY expires_at DESC, rowid DESC LIMIT ?)")
      .Bind(1, open_id)
      .Bind(2, open_id)
      .Bind(3, std::max<int64_t>(1, keep))
      .Run();
  transaction.Commit();
}

std::optional<std::string> SqliteBackendStorage::SessionAccount(std::string_view token_key,
                                                                int64_t now) {
  std::lock_guard lock(impl_->mutex);
  Query find = impl_->Use("SELECT open_id FROM sessions WHERE token_key = ? AND expires_at > ?");
  find.Bind(1, token_key).Bind(2, now);
  if (!find.Step()) return std::nullopt;
  return find.Text(0);
}

void SqliteBackendStorage::RecordScore(std::string_view table, std::string_view open_id,
                                       int32_t score, std::string_view data, int64_t now) {
  std::lock_guard lock(impl_->mutex);
  // Reporting the same score again keeps its recording time, so a player who reached a
  // score first stays ahead of those who tie with it later.
  impl_
      ->Use(
          "INSERT INTO ranking(table_code, open_id, score, data, recorded_at) "
          "VALUES(?, ?, ?, ?, ?) ON CONFLICT(table_code, open_id) DO UPDATE SET "
          "recorded_at = CASE WHEN score = excluded.score THEN recorded_at "
          "ELSE excluded.recorded_at END, score = excluded.score, data = excluded.data "
          "WHERE excluded.score >= score")
      .Bind(1, table)
      .Bind(2, open_id)
      .Bind(3, int64_t{score})
      .Bind(4, data)
      .Bind(5, now)
      .Run();
}

std::optional<RankingStanding> SqliteBackendStorage::StandingOf(std::string_view table,
                                                                std::string_view open_id) {
  std::lock_guard lock(impl_->mutex);
  Query find = impl_->Use(
      "SELECT a.nickname, a.language, a.created_at, "
      "EXISTS(SELECT 1 FROM banned_accounts b WHERE b.open_id = a.open_id), "
      "r.score, r.data, r.recorded_at FROM accounts a "
      "LEFT JOIN ranking r ON r.table_code = ? AND r.open_id = a.open_id WHERE a.open_id = ?");
  find.Bind(1, table).Bind(2, open_id);
  if (!find.Step()) return std::nullopt;
  RankingStanding standing{
      {std::string(open_id), find.Text(0), find.Text(1), find.Int(2), find.Int(3) != 0}, {}};
  if (!find.IsNull(4)) {
    standing.record = RankingRecord{0,
                                    standing.account.open_id,
                                    find.Text(0),
                                    static_cast<int32_t>(find.Int(4)),
                                    find.Text(5),
                                    find.Int(6)};
  }
  return standing;
}

bool SqliteBackendStorage::RemoveScore(std::string_view table, std::string_view open_id) {
  std::lock_guard lock(impl_->mutex);
  impl_->Use("DELETE FROM ranking WHERE table_code = ? AND open_id = ?")
      .Bind(1, table)
      .Bind(2, open_id)
      .Run();
  return sqlite3_changes(impl_->db) == 1;
}

std::vector<RankingRecord> SqliteBackendStorage::TopScores(std::string_view table, int32_t count) {
  std::lock_guard lock(impl_->mutex);
  Query top = impl_->Use(
      "SELECT r.open_id, a.nickname, r.score, r.data, r.recorded_at FROM ranking r "
      "JOIN accounts a ON a.open_id = r.open_id WHERE r.table_code = ? "
      "AND NOT EXISTS(SELECT 1 FROM banned_accounts b WHERE b.open_id = r.open_id) "
      "ORDER BY r.score DESC, r.recorded_at, r.open_id LIMIT ?");
  top.Bind(1, table).Bind(2, int64_t{count});
  std::vector<RankingRecord> records;
  while (top.Step()) {
    const auto score = static_cast<int32_t>(top.Int(2));
    // The rows are the top of the table, so a score's rank is the position of its first row.
    const int64_t rank = !records.empty() && records.back().score == score
                             ? records.back().rank
                             : static_cast<int64_t>(records.size()) + 1;
    records.push_back({rank, top.Text(0), top.Text(1), score, top.Text(3), top.Int(4)});
  }
  return records;
}

std::optional<int64_t> SqliteBackendStorage::RankOf(std::string_view table,
                                                    std::string_view open_id) {
  std::lock_guard lock(impl_->mutex);
  // The counts include banned accounts; the few of them above are taken off one by one.
  Query rank = impl_->Use(
      "SELECT 1 + COALESCE((SELECT SUM(c.players) FROM ranking_counts c "
      "WHERE c.table_code = r.table_code AND c.score > r.score), 0) "
      "- (SELECT COUNT(*) FROM banned_accounts b JOIN ranking h "
      "ON h.table_code = r.table_code AND h.open_id = b.open_id WHERE h.score > r.score) "
      "FROM ranking r WHERE r.table_code = ? AND r.open_id = ? "
      "AND NOT EXISTS(SELECT 1 FROM banned_accounts b WHERE b.open_id = r.open_id)");
  rank.Bind(1, table).Bind(2, open_id);
  if (!rank.Step()) return std::nullopt;
  return rank.Int(0);
}

std::vector<std::string> SqliteBackendStorage::RankingTables() {
  std::lock_guard lock(impl_->mutex);
  Query tables = impl_->Use(
      "SELECT DISTINCT table_code FROM ranking_counts WHERE players > 0 ORDER BY table_code");
  std::vector<std::string> codes;
  while (tables.Step()) codes.push_back(tables.Text(0));
  return codes;
}

bool SqliteBackendStorage::SetBanned(std::string_view open_id, bool banned, int64_t now) {
  std::lock_guard lock(impl_->mutex);
  Transaction transaction(impl_->db);
  {
    Query find = impl_->Use("SELECT 1 FROM accounts WHERE open_id = ?");
    find.Bind(1, open_id);
    if (!find.Step()) return false;
  }
  if (banned) {
    impl_
        ->Use(
            "INSERT INTO banned_accounts(open_id, banned_at) VALUES(?, ?) "
            "ON CONFLICT(open_id) DO NOTHING")
        .Bind(1, open_id)
        .Bind(2, now)
        .Run();
  } else {
    impl_->Use("DELETE FROM banned_accounts WHERE open_id = ?").Bind(1, open_id).Run();
  }
  transaction.Commit();
  return true;
}

bool SqliteBackendStorage::AddCoupon(const Coupon& coupon, int64_t now) {
  std::lock_guard lock(impl_->mutex);
  impl_
      ->Use(
          "INSERT INTO coupons(code, item_code, item_count, use_limit, expires_at, created_at) "
          "VALUES(?, ?, ?, ?, ?, ?) ON CONFLICT(code) DO NOTHING")
      .Bind(1, coupon.code)
      .Bind(2, coupon.item_code)
      .Bind(3, int64_t{coupon.item_count})
      .Bind(4, coupon.use_limit ? std::optional<int64_t>(*coupon.use_limit) : std::nullopt)
      .Bind(5, coupon.expires_at)
      .Bind(6, now)
      .Run();
  return sqlite3_changes(impl_->db) == 1;
}

CouponRedemption SqliteBackendStorage::RedeemCoupon(std::string_view code, std::string_view open_id,
                                                    int64_t now) {
  std::lock_guard lock(impl_->mutex);
  Transaction transaction(impl_->db);
  CouponRedemption redemption;
  std::optional<int64_t> use_limit;
  std::optional<int64_t> expires_at;
  int64_t uses = 0;
  {
    Query find = impl_->Use(
        "SELECT item_code, item_count, use_limit, expires_at, uses FROM coupons WHERE code = ?");
    find.Bind(1, code);
    if (!find.Step()) return redemption;
    redemption.item_code = find.Text(0);
    redemption.item_count = static_cast<int32_t>(find.Int(1));
    use_limit = find.OptionalInt(2);
    expires_at = find.OptionalInt(3);
    uses = find.Int(4);
  }
  bool used_before = false;
  {
    Query used = impl_->Use("SELECT 1 FROM coupon_uses WHERE code = ? AND open_id = ?");
    used.Bind(1, code).Bind(2, open_id);
    used_before = used.Step();
  }
  if (used_before) {
    redemption.outcome = CouponOutcome::kAlreadyUsed;
  } else if (expires_at && now >= *expires_at) {
    redemption.outcome = CouponOutcome::kExpired;
  } else if (use_limit && uses >= *use_limit) {
    redemption.outcome = CouponOutcome::kUsedUp;
  } else {
    impl_->Use("INSERT INTO coupon_uses(code, open_id, used_at) VALUES(?, ?, ?)")
        .Bind(1, code)
        .Bind(2, open_id)
        .Bind(3, now)
        .Run();
    impl_->Use("UPDATE coupons SET uses = uses + 1 WHERE code = ?").Bind(1, code).Run();
    transaction.Commit();
    redemption.outcome = CouponOutcome::kRedeemed;
  }
  return redemption;
}

std::optional<std::string> SqliteBackendStorage::SendMail(std::string_view open_id,
                                                          std::string_view message,
                                                          std::string_view item_code,
                                                          int32_t item_count, int64_t expires_at) {
  std::lock_guard lock(impl_->mutex);
  impl_
      ->Use(
          "INSERT INTO mail(open_id, message, item_code, item_count, expires_at) "
          "SELECT open_id, ?, ?, ?, ? FROM accounts WHERE open_id = ?")
      .Bind(1, message)
      .Bind(2, item_code)
      .Bind(3, int64_t{item_count})
      .Bind(4, expires_at)
      .Bind(5, open_id)
      .Run();
  if (sqlite3_changes(impl_->db) == 0) return std::nullopt;
  return std::to_string(sqlite3_last_insert_rowid(impl_->db));
}

int64_t SqliteBackendStorage::SendMailToAll(std::string_view message, std::string_view item_code,
                                            int32_t item_count, int64_t expires_at) {
  std::lock_guard lock(impl_->mutex);
  impl_
      ->Use(
          "INSERT INTO mail(open_id, message, item_code, item_count, expires_at) "
          "SELECT open_id, ?, ?, ?, ? FROM accounts ORDER BY open_id")
      .Bind(1, message)
      .Bind(2, item_code)
      .Bind(3, int64_t{item_count})
      .Bind(4, expires_at)
      .Run();
  return sqlite3_changes64(impl_->db);
}

std::vector<MailItem> SqliteBackendStorage::ListMail(std::string_view open_id, int64_t now) {
  std::lock_guard lock(impl_->mutex);
  Query list = impl_->Use(
      "SELECT uid, message, item_code, item_count, expires_at FROM mail "
      "WHERE open_id = ? AND used_at IS NULL AND expires_at > ? ORDER BY uid");
  list.Bind(1, open_id).Bind(2, now);
  std::vector<MailItem> items;
  while (list.Step()) {
    items.push_back({std::to_string(list.Int(0)), list.Text(1), list.Text(2),
                     static_cast<int32_t>(list.Int(3)), list.Int(4)});
  }
  return items;
}

int64_t SqliteBackendStorage::CountMail(std::string_view open_id, int64_t now) {
  std::lock_guard lock(impl_->mutex);
  Query count = impl_->Use(
      "SELECT COUNT(*) FROM mail WHERE open_id = ? AND used_at IS NULL AND expires_at > ?");
  count.Bind(1, open_id).Bind(2, now);
  return count.Step() ? count.Int(0) : 0;
}

MailUseOutcome SqliteBackendStorage::UseMail(std::string_view open_id, std::string_view uid,
                                             int64_t now) {
  int64_t id = 0;
  const auto [end, error] = std::from_chars(uid.data(), uid.data() + uid.size(), id);
  if (uid.empty() || error != std::errc() || end != uid.data() + uid.size()) {
    return MailUseOutcome::kUnknown;
  }
  std::lock_guard lock(impl_->mutex);
  Transaction transaction(impl_->db);
  {
    Query find = impl_->Use("SELECT used_at, expires_at FROM mail WHERE uid = ? AND open_id = ?");
    find.Bind(1, id).Bind(2, open_id);
    if (!find.Step()) return MailUseOutcome::kUnknown;
    if (!find.IsNull(0)) return MailUseOutcome::kAlreadyUsed;
    if (find.Int(1) <= now) return MailUseOutcome::kExpired;
  }
  impl_->Use("UPDATE mail SET used_at = ? WHERE uid = ?").Bind(1, now).Bind(2, id).Run();
  transaction.Commit();
  return MailUseOutcome::kUsed;
}

SaveOutcome SqliteBackendStorage::SaveValue(std::string_view open_id, std::string_view key,
                                            std::string_view value, int64_t max_keys,
                                            int64_t max_bytes) {
  std::lock_guard lock(impl_->mutex);
  Transaction transaction(impl_->db);
  int64_t keys = 0;
  int64_t bytes = 0;
  {
    Query usage = impl_->Use("SELECT keys, bytes FROM value_usage WHERE open_id = ?");
    usage.Bind(1, open_id);
    if (usage.Step()) {
      keys = usage.Int(0);
      bytes = usage.Int(1);
    }
  }
  std::optional<int64_t> replaced;
  {
    Query old = impl_->Use(
        "SELECT length(CAST(value AS BLOB)) FROM account_values WHERE open_id = ? AND key = ?");
    old.Bind(1, open_id).Bind(2, key);
    if (old.Step()) replaced = old.Int(0);
  }
  const auto size = static_cast<int64_t>(value.size());
  if (!replaced && keys + 1 > max_keys) return SaveOutcome::kTooManyKeys;
  const int64_t after =
      replaced ? bytes - *replaced + size : bytes + static_cast<int64_t>(key.size()) + size;
  if (after > max_bytes && after > bytes) return SaveOutcome::kTooManyBytes;
  impl_
      ->Use(
          "INSERT INTO account_values(open_id, key, value) VALUES(?, ?, ?) "
          "ON CONFLICT(open_id, key) DO UPDATE SET value = excluded.value")
      .Bind(1, open_id)
      .Bind(2, key)
      .Bind(3, value)
      .Run();
  transaction.Commit();
  return SaveOutcome::kSaved;
}

std::optional<std::string> SqliteBackendStorage::LoadValue(std::string_view open_id,
                                                           std::string_view key) {
  std::lock_guard lock(impl_->mutex);
  Query find = impl_->Use("SELECT value FROM account_values WHERE open_id = ? AND key = ?");
  find.Bind(1, open_id).Bind(2, key);
  if (!find.Step()) return std::nullopt;
  return find.Text(0);
}

int64_t SqliteBackendStorage::RaiseServedTime(int64_t moment) {
  std::lock_guard lock(impl_->mutex);
  // Read first: most requests come within the second already kept, and a write here waits
  // for the disk.
  {
    Query latest = impl_->Use("SELECT latest FROM served_time WHERE id = 1");
    if (latest.Step() && latest.Int(0) >= moment) return latest.Int(0);
  }
  Query raise = impl_->Use(
      "INSERT INTO served_time(id, latest) VALUES(1, ?) "
      "ON CONFLICT(id) DO UPDATE SET latest = MAX(latest, excluded.latest) RETURNING latest");
  raise.Bind(1, moment);
  const int64_t latest = raise.Step() ? raise.Int(0) : moment;
  raise.Run();
  return latest;
}

std::optional<std::string> SqliteBackendStorage::Fault() {
  return impl_->watch->Fault();
}

void SqliteBackendStorage::Check() {
  std::lock_guard lock(impl_->mutex);
  // Read from the file rather than from the pages this connection keeps, which would go
  // on answering for a file that can no longer be read.
  sqlite3_db_release_memory(impl_->db);
  impl_->Use("SELECT count(*) FROM sqlite_master").Run();
}

}  // namespace vanguard::backend
