#include "server/storage/sqlite_backend_storage.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vanguard::backend {
namespace {

constexpr int kSchemaVersion = 3;
// A retry comes within seconds of the request it repeats; a day is ample.
constexpr int64_t kRequestOutcomeSeconds = 24 * 3600;
// Writes beyond this wait for the next transaction, so that one commit never grows huge.
constexpr size_t kMostWritesPerCommit = 512;
// Readers beyond this wait for one of them to be free.
constexpr size_t kMostReaders = 64;
// The journal's pages are copied into the file by a thread of their own once there are
// this many, so that no commit waits for that copy. Under a steady stream of writes that
// thread never copies the very last pages, and the journal can only start again from its
// beginning once all are copied, so the writer copies what is left itself when the journal
// has grown this many times over.
constexpr int kCheckpointPages = 2000;
constexpr int kCheckpointPagesBehind = 4;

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
CREATE TABLE IF NOT EXISTS request_outcomes(
  open_id TEXT NOT NULL REFERENCES accounts(open_id),
  request_id TEXT NOT NULL,
  request TEXT NOT NULL,
  item_code TEXT NOT NULL,
  item_count INTEGER NOT NULL,
  done_at INTEGER NOT NULL,
  PRIMARY KEY(open_id, request_id)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS served_time(
  id INTEGER PRIMARY KEY CHECK(id = 1),
  latest INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS transfer_codes(
  code_key TEXT PRIMARY KEY NOT NULL,
  open_id TEXT NOT NULL REFERENCES accounts(open_id),
  save TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  used_at INTEGER);
CREATE INDEX IF NOT EXISTS transfer_codes_by_account ON transfer_codes(open_id, created_at);
)sql";

bool IsBusy(int code) {
  code &= 0xff;
  return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

[[noreturn]] void Fail(sqlite3* db, std::string_view what) {
  // The commit hook refuses every commit while the file is gone (FileWatch).
  if (sqlite3_extended_errcode(db) == SQLITE_CONSTRAINT_COMMITHOOK) {
    throw StorageUnavailable(std::string(what) + ": the database file is gone");
  }
  std::string message = std::string(what) + ": " + sqlite3_errmsg(db);
  if (db != nullptr && IsBusy(sqlite3_errcode(db))) throw StorageBusy(std::move(message));
  throw StorageError(std::move(message));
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

// One connection to the file and its prepared statements; used by one thread at a time.
class Connection final {
 public:
  Connection() = default;
  ~Connection() {
    for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
    sqlite3_close(db_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  static std::unique_ptr<Connection> Open(const std::filesystem::path& file, int flags,
                                          std::chrono::milliseconds busy_timeout,
                                          const std::string& where) {
    auto connection = std::make_unique<Connection>();
    if (sqlite3_open_v2(file.c_str(), &connection->db_, flags | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
      Fail(connection->db_, where + " could not be opened");
    }
    sqlite3_busy_timeout(connection->db_, static_cast<int>(busy_timeout.count()));
    sqlite3_extended_result_codes(connection->db_, 1);
    return connection;
  }

  sqlite3* db() const { return db_; }

  // Statements are prepared once per text; callers pass string literals, so the pointer
  // is a sound key.
  Query Use(const char* sql) {
    auto found = statements_.find(sql);
    if (found == statements_.end()) {
      sqlite3_stmt* statement = nullptr;
      if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
          SQLITE_OK) {
        Fail(db_, "storage query could not be prepared");
      }
      found = statements_.emplace(sql, statement).first;
    }
    return Query(db_, found->second);
  }

  void Exec(const char* sql, std::string_view what) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(db_, what);
  }
  // For undoing, where a failure has nothing left to undo.
  void TryExec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

 private:
  sqlite3* db_ = nullptr;
  std::unordered_map<const char*, sqlite3_stmt*> statements_;
};

// What a request id of an account was first spent on, and what it got.
struct KeptOutcome {
  std::string request;
  std::string item_code;
  int32_t item_count = 0;
};

std::optional<KeptOutcome> FindOutcome(Connection& c, std::string_view open_id,
                                       std::string_view request_id) {
  Query find = c.Use(
      "SELECT request, item_code, item_count FROM request_outcomes "
      "WHERE open_id = ? AND request_id = ?");
  find.Bind(1, open_id).Bind(2, request_id);
  if (!find.Step()) return std::nullopt;
  return KeptOutcome{find.Text(0), find.Text(1), static_cast<int32_t>(find.Int(2))};
}

void KeepOutcome(Connection& c, std::string_view open_id, std::string_view request_id,
                 const KeptOutcome& outcome, int64_t now) {
  c.Use("DELETE FROM request_outcomes WHERE open_id = ? AND done_at <= ?")
      .Bind(1, open_id)
      .Bind(2, now - kRequestOutcomeSeconds)
      .Run();
  c.Use(
       "INSERT INTO request_outcomes(open_id, request_id, request, item_code, item_count, "
       "done_at) VALUES(?, ?, ?, ?, ?, ?)")
      .Bind(1, open_id)
      .Bind(2, request_id)
      .Bind(3, outcome.request)
      .Bind(4, outcome.item_code)
      .Bind(5, int64_t{outcome.item_count})
      .Bind(6, now)
      .Run();
}

// A write waiting for its commit: its work, run inside a shared transaction, and how it
// ended once that transaction has committed (or failed). Each waits on its own flag:
// waking every waiter at each commit to look for its own would queue them all on one lock.
struct PendingWrite {
  std::function<void(Connection&)> work;
  std::exception_ptr error;
  std::mutex mutex;
  std::condition_variable woken;
  bool done = false;
  bool leads = false;  // handed the writer's turn before its own write was run

  // Until the write is done, or this caller is to run the next transaction.
  void Wait() {
    std::unique_lock lock(mutex);
    woken.wait(lock, [this] { return done || leads; });
  }
  // Notified under the lock, so that the waiter cannot return (and its write be gone)
  // before this is done with it.
  void Answer(std::exception_ptr failure) {
    const std::lock_guard lock(mutex);
    if (failure && !error) error = std::move(failure);
    done = true;
    woken.notify_one();
  }
  void Lead() {
    const std::lock_guard lock(mutex);
    leads = true;
    woken.notify_one();
  }
};

}  // namespace

struct SqliteBackendStorage::Impl {
  std::filesystem::path file;
  std::string where;
  Options options;
  // Before the writer, whose commit hook reads it: it must outlive that connection.
  std::optional<FileWatch> watch;
  std::unique_ptr<Connection> writer;

  std::mutex readers_mutex;
  std::condition_variable reader_freed;
  std::vector<std::unique_ptr<Connection>> idle_readers;
  size_t open_readers = 0;

  std::mutex writes_mutex;  // guards the two below
  std::deque<PendingWrite*> writes;
  bool writing = false;  // some caller is running a transaction of writes

  std::mutex checkpoint_mutex;
  std::condition_variable checkpoint_due;
  bool checkpoint_wanted = false;
  bool checkpoint_stopping = false;
  std::thread checkpoint_thread;

  ~Impl() {
    {
      const std::lock_guard lock(checkpoint_mutex);
      checkpoint_stopping = true;
    }
    checkpoint_due.notify_all();
    if (checkpoint_thread.joinable()) checkpoint_thread.join();
  }

  // After every commit, on the writer, with the number of pages in the journal.
  static int OnCommit(void* self, sqlite3* db, const char* name, int pages) {
    if (pages >= kCheckpointPages * kCheckpointPagesBehind) {
      sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    } else if (pages >= kCheckpointPages) {
      auto* impl = static_cast<Impl*>(self);
      {
        const std::lock_guard lock(impl->checkpoint_mutex);
        impl->checkpoint_wanted = true;
      }
      impl->checkpoint_due.notify_one();
    }
    return SQLITE_OK;
  }

  // A passive checkpoint takes no lock that a reader or the writer waits for; one that
  // cannot finish (a reader still on old pages) is taken up again after the next commits.
  void CheckpointLoop(std::unique_ptr<Connection> connection) {
    std::unique_lock lock(checkpoint_mutex);
    for (;;) {
      checkpoint_due.wait(lock, [this] { return checkpoint_stopping || checkpoint_wanted; });
      if (checkpoint_stopping) return;
      checkpoint_wanted = false;
      lock.unlock();
      sqlite3_wal_checkpoint_v2(connection->db(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                nullptr);
      lock.lock();
    }
  }

  // Runs `work` on a reader connection of its own.
  template <typename Work>
  auto Read(Work&& work) {
    std::unique_ptr<Connection> reader = TakeReader();
    struct Give {
      Impl& impl;
      std::unique_ptr<Connection>& reader;
      ~Give() { impl.GiveReader(std::move(reader)); }
    } give{*this, reader};
    return work(*reader);
  }

  // Runs `work` on the writer and answers once its transaction has committed.
  template <typename Work>
  auto Write(Work&& work) {
    using Result = std::invoke_result_t<Work&, Connection&>;
    if constexpr (std::is_void_v<Result>) {
      Submit([&](Connection& c) { work(c); });
    } else {
      std::optional<Result> result;
      Submit([&](Connection& c) { result.emplace(work(c)); });
      return std::move(*result);
    }
  }

  std::unique_ptr<Connection> TakeReader() {
    {
      std::unique_lock lock(readers_mutex);
      reader_freed.wait(lock,
                        [this] { return !idle_readers.empty() || open_readers < kMostReaders; });
      if (!idle_readers.empty()) {
        std::unique_ptr<Connection> reader = std::move(idle_readers.back());
        idle_readers.pop_back();
        return reader;
      }
      ++open_readers;
    }
    try {
      auto reader = Connection::Open(file, SQLITE_OPEN_READWRITE, options.busy_timeout, where);
      reader->Exec("PRAGMA query_only=ON", where);
      return reader;
    } catch (...) {
      {
        const std::lock_guard lock(readers_mutex);
        --open_readers;
      }
      reader_freed.notify_one();
      throw;
    }
  }

  void GiveReader(std::unique_ptr<Connection> reader) {
    {
      const std::lock_guard lock(readers_mutex);
      idle_readers.push_back(std::move(reader));
    }
    reader_freed.notify_one();
  }

  // Group commit without a thread of its own: a caller that finds no transaction running
  // runs one itself, for its write and every write waiting; the others wait for theirs to
  // be done, or for their turn to run the next one. A lone write so never changes threads.
  void Submit(std::function<void(Connection&)> work) {
    PendingWrite write;
    write.work = std::move(work);
    std::unique_lock lock(writes_mutex);
    writes.push_back(&write);
    if (writing) {
      lock.unlock();
      write.Wait();
      if (write.done) {
        if (write.error) std::rethrow_exception(write.error);
        return;
      }
      lock.lock();  // handed the turn, and with it `writing`
    }
    writing = true;
    while (!write.done) RunTransaction(lock);
    if (writes.empty()) {
      writing = false;
    } else {
      writes.front()->Lead();
    }
    lock.unlock();
    if (write.error) std::rethrow_exception(write.error);
  }

  // The write lock is taken before the writes are, so that those arriving while it is
  // awaited share its transaction, or its refusal when another process holds the file.
  void RunTransaction(std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    std::exception_ptr failure;
    try {
      writer->Exec("BEGIN IMMEDIATE", where + " could not be written");
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    std::vector<PendingWrite*> batch;
    while (!writes.empty() && batch.size() < kMostWritesPerCommit) {
      batch.push_back(writes.front());
      writes.pop_front();
    }
    lock.unlock();
    if (!failure) failure = RunBatch(batch);
    for (PendingWrite* write : batch) write->Answer(failure);
    lock.lock();
  }

  // Each write in a savepoint of its own; answers what failed the whole transaction.
  std::exception_ptr RunBatch(const std::vector<PendingWrite*>& batch) {
    for (PendingWrite* write : batch) {
      try {
        writer->Use("SAVEPOINT write").Run();
        write->work(*writer);
        writer->Use("RELEASE write").Run();
      } catch (...) {
        write->error = std::current_exception();
        // Some failures (a full disk) end the whole transaction; what is left of the
        // batch then fails with it rather than run outside one.
        if (sqlite3_get_autocommit(writer->db())) return write->error;
        writer->TryExec("ROLLBACK TO write");
        writer->TryExec("RELEASE write");
      }
    }
    try {
      writer->Exec("COMMIT", where + " could not be written");
      return nullptr;
    } catch (...) {
      writer->TryExec("ROLLBACK");
      return std::current_exception();
    }
  }
};

SqliteBackendStorage::SqliteBackendStorage(const std::filesystem::path& file, Open open)
    : SqliteBackendStorage(file, open, Options()) {}

SqliteBackendStorage::SqliteBackendStorage(const std::filesystem::path& file, Open open,
                                           Options options)
    : impl_(std::make_unique<Impl>()) {
  impl_->file = file;
  impl_->where = "backend database " + file.string();
  impl_->options = options;
  const std::string& where = impl_->where;
  const int flags =
      open == Open::kExisting ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  std::error_code missing;
  if (open == Open::kExisting && !std::filesystem::exists(file, missing)) {
    throw StorageError(where + " does not exist");
  }
  impl_->writer = Connection::Open(file, flags, options.busy_timeout, where);
  Connection& c = *impl_->writer;
  // The schema's version first: it is the first read of the file, so a file that is not a
  // database is refused here, before anything is written to it.
  int64_t version = 0;
  {
    Query read = c.Use("PRAGMA user_version");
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
    Query mode = c.Use("PRAGMA journal_mode=WAL");
    if (!mode.Step() || mode.Text(0) != "wal") Fail(c.db(), where + " cannot use WAL");
  }
  impl_->watch.emplace(std::filesystem::absolute(file));
  sqlite3_commit_hook(c.db(), &FileWatch::VetoCommit, &*impl_->watch);
  // FULL: a redeemed coupon or a used mail item must stay used after a power cut.
  c.Exec("PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON", where);
  // Every write goes through this one connection: its cache holds the pages writes touch.
  c.Exec(
      "PRAGMA cache_size=-65536; PRAGMA wal_autocheckpoint=0; PRAGMA journal_size_limit=67108864",
      where);
  c.Exec("BEGIN IMMEDIATE", where + " could not be set up");
  try {
    c.Exec(kSchema, where + " could not be set up");
    // Schema 1 kept values without metering them.
    if (version < 2) {
      c.Exec(
          "INSERT INTO value_usage(open_id, keys, bytes) SELECT open_id, COUNT(*), "
          "SUM(length(CAST(key AS BLOB)) + length(CAST(value AS BLOB))) FROM account_values "
          "GROUP BY open_id",
          where + " could not be set up");
    }
    c.Exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str(),
           where + " could not be set up");
    c.Exec("COMMIT", where + " could not be set up");
  } catch (...) {
    c.TryExec("ROLLBACK");
    throw;
  }
  Impl* impl = impl_.get();
  sqlite3_wal_hook(c.db(), &Impl::OnCommit, impl);
  impl->checkpoint_thread =
      std::thread([impl, checkpointer = Connection::Open(file, SQLITE_OPEN_READWRITE,
                                                         options.busy_timeout, where)]() mutable {
        impl->CheckpointLoop(std::move(checkpointer));
      });
}

SqliteBackendStorage::~SqliteBackendStorage() = default;

Account SqliteBackendStorage::LoginDevice(std::string_view device_key, std::string_view new_open_id,
                                          std::string_view nickname, std::string_view language,
                                          int64_t now) {
  return impl_->Write([&](Connection& c) {
    Account account{std::string(new_open_id), std::string(nickname), std::string(language)};
    bool known = false;
    {
      Query find = c.Use(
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
      c.Use("UPDATE accounts SET nickname = ?, language = ? WHERE open_id = ?")
          .Bind(1, nickname)
          .Bind(2, language)
          .Bind(3, account.open_id)
          .Run();
    } else {
      // A clash with another account's id fails here rather than taking that account over.
      c.Use(
           "INSERT INTO accounts(open_id, device_key, nickname, language, created_at) "
           "VALUES(?, ?, ?, ?, ?)")
          .Bind(1, account.open_id)
          .Bind(2, device_key)
          .Bind(3, nickname)
          .Bind(4, language)
          .Bind(5, now)
          .Run();
    }
    return account;
  });
}

std::optional<Account> SqliteBackendStorage::FindAccount(std::string_view open_id) {
  return impl_->Read([&](Connection& c) -> std::optional<Account> {
    Query find = c.Use(
        "SELECT a.nickname, a.language, a.created_at, "
        "EXISTS(SELECT 1 FROM banned_accounts b WHERE b.open_id = a.open_id) "
        "FROM accounts a WHERE a.open_id = ?");
    find.Bind(1, open_id);
    if (!find.Step()) return std::nullopt;
    return Account{std::string(open_id), find.Text(0), find.Text(1), find.Int(2), find.Int(3) != 0};
  });
}

bool SqliteBackendStorage::DeviceKnown(std::string_view device_key) {
  return impl_->Read([&](Connection& c) {
    Query find = c.Use("SELECT 1 FROM accounts WHERE device_key = ?");
    find.Bind(1, device_key);
    return find.Step();
  });
}

void SqliteBackendStorage::SetNickname(std::string_view open_id, std::string_view nickname) {
  impl_->Write([&](Connection& c) {
    c.Use("UPDATE accounts SET nickname = ? WHERE open_id = ?")
        .Bind(1, nickname)
        .Bind(2, open_id)
        .Run();
  });
}

void SqliteBackendStorage::AddSession(std::string_view token_key, std::string_view open_id,
                                      int64_t expires_at, int64_t now, int64_t keep) {
  impl_->Write([&](Connection& c) {
    c.Use("DELETE FROM sessions WHERE open_id = ? AND expires_at <= ?")
        .Bind(1, open_id)
        .Bind(2, now)
        .Run();
    c.Use("INSERT INTO sessions(token_key, open_id, expires_at) VALUES(?, ?, ?)")
        .Bind(1, token_key)
        .Bind(2, open_id)
        .Bind(3, expires_at)
        .Run();
    c.Use(
         "DELETE FROM sessions WHERE open_id = ? AND token_key NOT IN (SELECT token_key FROM "
         "sessions WHERE open_id = ? ORDER BY expires_at DESC, rowid DESC LIMIT ?)")
        .Bind(1, open_id)
        .Bind(2, open_id)
        .Bind(3, std::max<int64_t>(1, keep))
        .Run();
  });
}

std::optional<std::string> SqliteBackendStorage::SessionAccount(std::string_view token_key,
                                                                int64_t now) {
  return impl_->Read([&](Connection& c) -> std::optional<std::string> {
    Query find = c.Use("SELECT open_id FROM sessions WHERE token_key = ? AND expires_at > ?");
    find.Bind(1, token_key).Bind(2, now);
    if (!find.Step()) return std::nullopt;
    return find.Text(0);
  });
}

void SqliteBackendStorage::RecordScore(std::string_view table, std::string_view open_id,
                                       int32_t score, std::string_view data, int64_t now) {
  impl_->Write([&](Connection& c) {
    // Reporting the same score again keeps its recording time, so a player who reached a
    // score first stays ahead of those who tie with it later.
    c.Use(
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
  });
}

std::optional<RankingStanding> SqliteBackendStorage::StandingOf(std::string_view table,
                                                                std::string_view open_id) {
  return impl_->Read([&](Connection& c) -> std::optional<RankingStanding> {
    Query find = c.Use(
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
  });
}

bool SqliteBackendStorage::RemoveScore(std::string_view table, std::string_view open_id) {
  return impl_->Write([&](Connection& c) {
    c.Use("DELETE FROM ranking WHERE table_code = ? AND open_id = ?")
        .Bind(1, table)
        .Bind(2, open_id)
        .Run();
    return sqlite3_changes(c.db()) == 1;
  });
}

std::vector<RankingRecord> SqliteBackendStorage::TopScores(std::string_view table, int32_t count) {
  return impl_->Read([&](Connection& c) {
    Query top = c.Use(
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
  });
}

std::optional<int64_t> SqliteBackendStorage::RankOf(std::string_view table,
                                                    std::string_view open_id) {
  return impl_->Read([&](Connection& c) -> std::optional<int64_t> {
    // The counts include banned accounts; the few of them above are taken off one by one.
    // CROSS JOIN keeps the banned accounts the outer loop: left to itself the planner walks
    // every record above the player's and looks each up among the banned, which costs
    // milliseconds in a table of 100,000.
    Query rank = c.Use(
        "SELECT 1 + COALESCE((SELECT SUM(c.players) FROM ranking_counts c "
        "WHERE c.table_code = r.table_code AND c.score > r.score), 0) "
        "- (SELECT COUNT(*) FROM banned_accounts b CROSS JOIN ranking h "
        "ON h.table_code = r.table_code AND h.open_id = b.open_id WHERE h.score > r.score) "
        "FROM ranking r WHERE r.table_code = ? AND r.open_id = ? "
        "AND NOT EXISTS(SELECT 1 FROM banned_accounts b WHERE b.open_id = r.open_id)");
    rank.Bind(1, table).Bind(2, open_id);
    if (!rank.Step()) return std::nullopt;
    return rank.Int(0);
  });
}

std::vector<std::string> SqliteBackendStorage::RankingTables() {
  return impl_->Read([&](Connection& c) {
    Query tables = c.Use(
        "SELECT DISTINCT table_code FROM ranking_counts WHERE players > 0 ORDER BY table_code");
    std::vector<std::string> codes;
    while (tables.Step()) codes.push_back(tables.Text(0));
    return codes;
  });
}

bool SqliteBackendStorage::SetBanned(std::string_view open_id, bool banned, int64_t now) {
  return impl_->Write([&](Connection& c) {
    {
      Query find = c.Use("SELECT 1 FROM accounts WHERE open_id = ?");
      find.Bind(1, open_id);
      if (!find.Step()) return false;
    }
    if (banned) {
      c.Use(
           "INSERT INTO banned_accounts(open_id, banned_at) VALUES(?, ?) "
           "ON CONFLICT(open_id) DO NOTHING")
          .Bind(1, open_id)
          .Bind(2, now)
          .Run();
    } else {
      c.Use("DELETE FROM banned_accounts WHERE open_id = ?").Bind(1, open_id).Run();
    }
    return true;
  });
}

bool SqliteBackendStorage::AddCoupon(const Coupon& coupon, int64_t now) {
  return impl_->Write([&](Connection& c) {
    c.Use(
         "INSERT INTO coupons(code, item_code, item_count, use_limit, expires_at, created_at) "
         "VALUES(?, ?, ?, ?, ?, ?) ON CONFLICT(code) DO NOTHING")
        .Bind(1, coupon.code)
        .Bind(2, coupon.item_code)
        .Bind(3, int64_t{coupon.item_count})
        .Bind(4, coupon.use_limit ? std::optional<int64_t>(*coupon.use_limit) : std::nullopt)
        .Bind(5, coupon.expires_at)
        .Bind(6, now)
        .Run();
    return sqlite3_changes(c.db()) == 1;
  });
}

CouponRedemption SqliteBackendStorage::RedeemCoupon(std::string_view code, std::string_view open_id,
                                                    int64_t now, std::string_view request_id) {
  const std::string request = "coupon:" + std::string(code);
  return impl_->Write([&](Connection& c) {
    CouponRedemption redemption;
    if (!request_id.empty()) {
      if (std::optional<KeptOutcome> kept = FindOutcome(c, open_id, request_id)) {
        if (kept->request != request) {
          redemption.outcome = CouponOutcome::kRequestReused;
          return redemption;
        }
        return CouponRedemption{CouponOutcome::kRedeemed, kept->item_code, kept->item_count};
      }
    }
    std::optional<int64_t> use_limit;
    std::optional<int64_t> expires_at;
    int64_t uses = 0;
    {
      Query find = c.Use(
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
      Query used = c.Use("SELECT 1 FROM coupon_uses WHERE code = ? AND open_id = ?");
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
      c.Use("INSERT INTO coupon_uses(code, open_id, used_at) VALUES(?, ?, ?)")
          .Bind(1, code)
          .Bind(2, open_id)
          .Bind(3, now)
          .Run();
      c.Use("UPDATE coupons SET uses = uses + 1 WHERE code = ?").Bind(1, code).Run();
      if (!request_id.empty()) {
        KeepOutcome(c, open_id, request_id, {request, redemption.item_code, redemption.item_count},
                    now);
      }
      redemption.outcome = CouponOutcome::kRedeemed;
    }
    return redemption;
  });
}

std::optional<std::string> SqliteBackendStorage::SendMail(std::string_view open_id,
                                                          std::string_view message,
                                                          std::string_view item_code,
                                                          int32_t item_count, int64_t expires_at) {
  return impl_->Write([&](Connection& c) -> std::optional<std::string> {
    c.Use(
         "INSERT INTO mail(open_id, message, item_code, item_count, expires_at) "
         "SELECT open_id, ?, ?, ?, ? FROM accounts WHERE open_id = ?")
        .Bind(1, message)
        .Bind(2, item_code)
        .Bind(3, int64_t{item_count})
        .Bind(4, expires_at)
        .Bind(5, open_id)
        .Run();
    if (sqlite3_changes(c.db()) == 0) return std::nullopt;
    return std::to_string(sqlite3_last_insert_rowid(c.db()));
  });
}

int64_t SqliteBackendStorage::SendMailToAll(std::string_view message, std::string_view item_code,
                                            int32_t item_count, int64_t expires_at) {
  return impl_->Write([&](Connection& c) {
    c.Use(
         "INSERT INTO mail(open_id, message, item_code, item_count, expires_at) "
         "SELECT open_id, ?, ?, ?, ? FROM accounts ORDER BY open_id")
        .Bind(1, message)
        .Bind(2, item_code)
        .Bind(3, int64_t{item_count})
        .Bind(4, expires_at)
        .Run();
    return static_cast<int64_t>(sqlite3_changes64(c.db()));
  });
}

std::vector<MailItem> SqliteBackendStorage::ListMail(std::string_view open_id, int64_t now) {
  return impl_->Read([&](Connection& c) {
    Query list = c.Use(
        "SELECT uid, message, item_code, item_count, expires_at FROM mail "
        "WHERE open_id = ? AND used_at IS NULL AND expires_at > ? ORDER BY uid");
    list.Bind(1, open_id).Bind(2, now);
    std::vector<MailItem> items;
    while (list.Step()) {
      items.push_back({std::to_string(list.Int(0)), list.Text(1), list.Text(2),
                       static_cast<int32_t>(list.Int(3)), list.Int(4)});
    }
    return items;
  });
}

int64_t SqliteBackendStorage::CountMail(std::string_view open_id, int64_t now) {
  return impl_->Read([&](Connection& c) {
    Query count =
        c.Use("SELECT COUNT(*) FROM mail WHERE open_id = ? AND used_at IS NULL AND expires_at > ?");
    count.Bind(1, open_id).Bind(2, now);
    return count.Step() ? count.Int(0) : int64_t{0};
  });
}

MailUseOutcome SqliteBackendStorage::UseMail(std::string_view open_id, std::string_view uid,
                                             int64_t now, std::string_view request_id) {
  int64_t id = 0;
  const auto [end, error] = std::from_chars(uid.data(), uid.data() + uid.size(), id);
  if (uid.empty() || error != std::errc() || end != uid.data() + uid.size()) {
    return MailUseOutcome::kUnknown;
  }
  const std::string request = "mail:" + std::to_string(id);
  return impl_->Write([&](Connection& c) {
    if (!request_id.empty()) {
      if (std::optional<KeptOutcome> kept = FindOutcome(c, open_id, request_id)) {
        return kept->request == request ? MailUseOutcome::kUsed : MailUseOutcome::kRequestReused;
      }
    }
    std::string item_code;
    int32_t item_count = 0;
    {
      Query find = c.Use(
          "SELECT used_at, expires_at, item_code, item_count FROM mail "
          "WHERE uid = ? AND open_id = ?");
      find.Bind(1, id).Bind(2, open_id);
      if (!find.Step()) return MailUseOutcome::kUnknown;
      if (!find.IsNull(0)) return MailUseOutcome::kAlreadyUsed;
      if (find.Int(1) <= now) return MailUseOutcome::kExpired;
      item_code = find.Text(2);
      item_count = static_cast<int32_t>(find.Int(3));
    }
    c.Use("UPDATE mail SET used_at = ? WHERE uid = ?").Bind(1, now).Bind(2, id).Run();
    if (!request_id.empty())
      KeepOutcome(c, open_id, request_id, {request, item_code, item_count}, now);
    return MailUseOutcome::kUsed;
  });
}

SaveOutcome SqliteBackendStorage::SaveValue(std::string_view open_id, std::string_view key,
                                            std::string_view value, int64_t max_keys,
                                            int64_t max_bytes) {
  return impl_->Write([&](Connection& c) {
    int64_t keys = 0;
    int64_t bytes = 0;
    {
      Query usage = c.Use("SELECT keys, bytes FROM value_usage WHERE open_id = ?");
      usage.Bind(1, open_id);
      if (usage.Step()) {
        keys = usage.Int(0);
        bytes = usage.Int(1);
      }
    }
    std::optional<int64_t> replaced;
    {
      Query old = c.Use(
          "SELECT length(CAST(value AS BLOB)) FROM account_values WHERE open_id = ? AND key = ?");
      old.Bind(1, open_id).Bind(2, key);
      if (old.Step()) replaced = old.Int(0);
    }
    const auto size = static_cast<int64_t>(value.size());
    if (!replaced && keys + 1 > max_keys) return SaveOutcome::kTooManyKeys;
    const int64_t after =
        replaced ? bytes - *replaced + size : bytes + static_cast<int64_t>(key.size()) + size;
    if (after > max_bytes && after > bytes) return SaveOutcome::kTooManyBytes;
    c.Use(
         "INSERT INTO account_values(open_id, key, value) VALUES(?, ?, ?) "
         "ON CONFLICT(open_id, key) DO UPDATE SET value = excluded.value")
        .Bind(1, open_id)
        .Bind(2, key)
        .Bind(3, value)
        .Run();
    return SaveOutcome::kSaved;
  });
}

std::optional<std::string> SqliteBackendStorage::LoadValue(std::string_view open_id,
                                                           std::string_view key) {
  return impl_->Read([&](Connection& c) -> std::optional<std::string> {
    Query find = c.Use("SELECT value FROM account_values WHERE open_id = ? AND key = ?");
    find.Bind(1, open_id).Bind(2, key);
    if (!find.Step()) return std::nullopt;
    return find.Text(0);
  });
}

TransferCreateOutcome SqliteBackendStorage::CreateTransfer(std::string_view code_key,
                                                           std::string_view open_id,
                                                           std::string_view save, int64_t now,
                                                           int64_t expires_at,
                                                           int64_t max_per_hour) {
  return impl_->Write([&](Connection& c) {
    c.Use(
         "DELETE FROM transfer_codes WHERE open_id = ? AND (used_at IS NOT NULL OR expires_at <= "
         "?) "
         "AND created_at <= ?")
        .Bind(1, open_id)
        .Bind(2, now)
        .Bind(3, now - 3600)
        .Run();
    Query recent =
        c.Use("SELECT COUNT(*) FROM transfer_codes WHERE open_id = ? AND created_at > ?");
    recent.Bind(1, open_id).Bind(2, now - 3600);
    if (recent.Step() && recent.Int(0) >= max_per_hour) return TransferCreateOutcome::kTooMany;
    c.Use(
         "INSERT INTO transfer_codes(code_key, open_id, save, created_at, expires_at) "
         "VALUES(?, ?, ?, ?, ?)")
        .Bind(1, code_key)
        .Bind(2, open_id)
        .Bind(3, save)
        .Bind(4, now)
        .Bind(5, expires_at)
        .Run();
    return TransferCreateOutcome::kCreated;
  });
}

TransferRedemption SqliteBackendStorage::RedeemTransfer(std::string_view code_key, int64_t now,
                                                        bool take) {
  return impl_->Write([&](Connection& c) {
    using Outcome = TransferRedemption::Outcome;
    Query find = c.Use(
        "SELECT save, expires_at, used_at IS NOT NULL FROM transfer_codes WHERE code_key = ?");
    find.Bind(1, code_key);
    if (!find.Step()) return TransferRedemption{Outcome::kUnknown, {}};
    if (find.Int(2) != 0) return TransferRedemption{Outcome::kUsed, {}};
    if (find.Int(1) <= now) return TransferRedemption{Outcome::kExpired, {}};
    TransferRedemption taken{Outcome::kRedeemed, find.Text(0)};
    if (!take) return taken;
    c.Use("UPDATE transfer_codes SET used_at = ?, save = '' WHERE code_key = ?")
        .Bind(1, now)
        .Bind(2, code_key)
        .Run();
    return taken;
  });
}

int64_t SqliteBackendStorage::RaiseServedTime(int64_t moment) {
  // Read first: most requests come within the second already kept, and a write here waits
  // for the disk.
  const std::optional<int64_t> kept = impl_->Read([](Connection& c) -> std::optional<int64_t> {
    Query latest = c.Use("SELECT latest FROM served_time WHERE id = 1");
    return latest.Step() ? std::optional<int64_t>(latest.Int(0)) : std::nullopt;
  });
  if (kept && *kept >= moment) return *kept;
  return impl_->Write([&](Connection& c) {
    Query raise = c.Use(
        "INSERT INTO served_time(id, latest) VALUES(1, ?) "
        "ON CONFLICT(id) DO UPDATE SET latest = MAX(latest, excluded.latest) RETURNING latest");
    raise.Bind(1, moment);
    const int64_t latest = raise.Step() ? raise.Int(0) : moment;
    raise.Run();
    return latest;
  });
}

std::optional<std::string> SqliteBackendStorage::Fault() {
  return impl_->watch->Fault();
}

void SqliteBackendStorage::Check() {
  impl_->Read([](Connection& c) {
    // Read from the file rather than from the pages this connection keeps, which would go
    // on answering for a file that can no longer be read.
    sqlite3_db_release_memory(c.db());
    c.Use("SELECT count(*) FROM sqlite_master").Run();
  });
}

}  // namespace vanguard::backend
