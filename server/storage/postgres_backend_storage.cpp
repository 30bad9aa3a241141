/*
 * Keeps accounts, sessions, rankings, coupons, mail, saved values and transfer codes in
 * PostgreSQL. The data operations hand a lambda to Impl::Run, which leases a pooled connection,
 * wraps the work in a transaction if its kind asks for one, and decides whether a conflict or a
 * lost connection lets it run again. A lambda may therefore run several times, and it draws its
 * answer from the database without changing what it captured. The constructor brings the schema up
 * to date before any of them runs. Triggers keep the players per score and the usage per account,
 * which the rank and quota queries read instead of counting rows.
 */
#include "server/storage/postgres_backend_storage.h"

#include <algorithm>
#include <charconv>
#include <random>
#include <thread>
#include <type_traits>
#include <utility>

#include "server/storage/pg_connection_pool.h"

namespace vanguard::backend {
namespace {

// The highest schema this code works with. A further step has to raise this number, write the same
// number to vanguard_schema and be run by the constructor; if the script left the stored version
// lower, every start would run the step again.
constexpr int kPostgresSchemaVersion = 2;
// As in the SQLite engine: a retry comes within seconds of the request it repeats.
constexpr int64_t kPostgresOutcomeSeconds = 24 * 3600;
// Runs of one operation that the server undid for a conflict, before it is answered busy.
constexpr int kMostAttempts = 8;

// Every text a player or an operator gave is kept as bytea, byte for byte, so that it is
// stored as it came (a NUL or a byte that is not UTF-8 included) and sorts by its bytes.
//
// ranking_counts holds the players per score of each table, spread over kCountShards rows
// per score: a report adds to the row of its server connection's group, so two reports at
// once seldom wait for the same row; a rank sums at most one row per shard for each
// distinct score above the player's. A shard's count can go below zero (a player counted
// in one and taken off in another); only the sums mean anything.
constexpr const char* kPostgresSchema = R"sql(
SELECT pg_advisory_xact_lock(7402117);
CREATE TABLE IF NOT EXISTS vanguard_schema(version integer NOT NULL);
CREATE TABLE IF NOT EXISTS accounts(
  open_id bytea PRIMARY KEY,
  device_key bytea NOT NULL UNIQUE,
  nickname bytea NOT NULL,
  language bytea NOT NULL,
  created_at bigint NOT NULL);
CREATE TABLE IF NOT EXISTS sessions(
  token_key bytea PRIMARY KEY,
  open_id bytea NOT NULL REFERENCES accounts(open_id),
  expires_at bigint NOT NULL,
  added bigint GENERATED ALWAYS AS IDENTITY);
CREATE INDEX IF NOT EXISTS sessions_by_account ON sessions(open_id);
CREATE TABLE IF NOT EXISTS ranking(
  table_code bytea NOT NULL,
  open_id bytea NOT NULL REFERENCES accounts(open_id),
  score integer NOT NULL,
  data bytea NOT NULL,
  recorded_at bigint NOT NULL,
  PRIMARY KEY(table_code, open_id));
CREATE INDEX IF NOT EXISTS ranking_by_score ON ranking(table_code, score DESC, recorded_at, open_id);
CREATE TABLE IF NOT EXISTS ranking_counts(
  table_code bytea NOT NULL,
  score integer NOT NULL,
  shard integer NOT NULL,
  players bigint NOT NULL,
  PRIMARY KEY(table_code, score, shard));
CREATE OR REPLACE FUNCTION vanguard_count_player(code bytea, at_score integer, change integer)
RETURNS void LANGUAGE sql AS $$
  INSERT INTO ranking_counts(table_code, score, shard, players)
    VALUES(code, at_score, pg_backend_pid() % 16, change)
    ON CONFLICT(table_code, score, shard)
    DO UPDATE SET players = ranking_counts.players + excluded.players
$$;
CREATE OR REPLACE FUNCTION vanguard_ranking_counts() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP = 'UPDATE' THEN
    IF OLD.table_code = NEW.table_code AND OLD.score = NEW.score THEN
      RETURN NULL;
    END IF;
  END IF;
  IF TG_OP <> 'INSERT' THEN
    PERFORM vanguard_count_player(OLD.table_code, OLD.score, -1);
  END IF;
  IF TG_OP <> 'DELETE' THEN
    PERFORM vanguard_count_player(NEW.table_code, NEW.score, 1);
  END IF;
  RETURN NULL;
END $$;
CREATE OR REPLACE TRIGGER ranking_counts_kept
  AFTER INSERT OR UPDATE OF table_code, score OR DELETE ON ranking
  FOR EACH ROW EXECUTE FUNCTION vanguard_ranking_counts();
CREATE TABLE IF NOT EXISTS coupons(
  code bytea PRIMARY KEY,
  item_code bytea NOT NULL,
  item_count integer NOT NULL,
  use_limit bigint,
  expires_at bigint,
  uses bigint NOT NULL DEFAULT 0,
  created_at bigint NOT NULL);
CREATE TABLE IF NOT EXISTS coupon_uses(
  code bytea NOT NULL REFERENCES coupons(code),
  open_id bytea NOT NULL REFERENCES accounts(open_id),
  used_at bigint NOT NULL,
  PRIMARY KEY(code, open_id));
CREATE TABLE IF NOT EXISTS mail(
  uid bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  open_id bytea NOT NULL REFERENCES accounts(open_id),
  message bytea NOT NULL,
  item_code bytea NOT NULL,
  item_count integer NOT NULL,
  expires_at bigint NOT NULL,
  used_at bigint);
CREATE INDEX IF NOT EXISTS mail_by_account ON mail(open_id, uid);
CREATE TABLE IF NOT EXISTS account_values(
  open_id bytea NOT NULL REFERENCES accounts(open_id),
  key bytea NOT NULL,
  value bytea NOT NULL,
  PRIMARY KEY(open_id, key));
CREATE TABLE IF NOT EXISTS value_usage(
  open_id bytea PRIMARY KEY,
  keys bigint NOT NULL,
  bytes bigint NOT NULL);
CREATE OR REPLACE FUNCTION vanguard_value_usage() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP <> 'INSERT' THEN
    UPDATE value_usage SET keys = keys - 1,
      bytes = bytes - octet_length(OLD.key) - octet_length(OLD.value)
      WHERE open_id = OLD.open_id;
  END IF;
  IF TG_OP <> 'DELETE' THEN
    INSERT INTO value_usage(open_id, keys, bytes)
      VALUES(NEW.open_id, 1, octet_length(NEW.key) + octet_length(NEW.value))
      ON CONFLICT(open_id) DO UPDATE SET keys = value_usage.keys + 1,
        bytes = value_usage.bytes + excluded.bytes;
  END IF;
  RETURN NULL;
END $$;
CREATE OR REPLACE TRIGGER value_usage_kept AFTER INSERT OR UPDATE OR DELETE ON account_values
  FOR EACH ROW EXECUTE FUNCTION vanguard_value_usage();
CREATE TABLE IF NOT EXISTS banned_accounts(
  open_id bytea PRIMARY KEY REFERENCES accounts(open_id),
  banned_at bigint NOT NULL);
CREATE TABLE IF NOT EXISTS request_outcomes(
  open_id bytea NOT NULL REFERENCES accounts(open_id),
  request_id bytea NOT NULL,
  request bytea NOT NULL,
  item_code bytea NOT NULL,
  item_count integer NOT NULL,
  done_at bigint NOT NULL,
  PRIMARY KEY(open_id, request_id));
CREATE TABLE IF NOT EXISTS served_time(
  id integer PRIMARY KEY CHECK(id = 1),
  latest bigint NOT NULL);
INSERT INTO vanguard_schema(version) SELECT 1 WHERE NOT EXISTS(SELECT 1 FROM vanguard_schema);
)sql";

// Schema 2: transfer codes. Run by every start on a database of schema 1, under the same
// lock, so nodes starting together add the table once.
constexpr const char* kSchemaTwo = R"sql(
SELECT pg_advisory_xact_lock(7402117);
CREATE TABLE IF NOT EXISTS transfer_codes(
  code_key bytea PRIMARY KEY,
  open_id bytea NOT NULL REFERENCES accounts(open_id),
  save bytea NOT NULL,
  created_at bigint NOT NULL,
  expires_at bigint NOT NULL,
  used_at bigint);
CREATE INDEX IF NOT EXISTS transfer_codes_by_account ON transfer_codes(open_id, created_at);
UPDATE vanguard_schema SET version = 2 WHERE version < 2;
)sql";

// How an operation runs, and so whether it may run again after its connection was lost.
enum class Kind {
  kRead,         // one statement that changes nothing: always safe to run again
  kStatement,    // one statement that writes, committed by itself: lost, its fate is unknown
  kTransaction,  // BEGIN ... COMMIT: safe to run again until COMMIT was sent
};

// What a request id was first used for and what it gave. The request text joins the operation and
// its argument, as in mail:17, so that an id sent again for something else can be told from a
// plain retry.
struct PostgresOutcome {
  std::string request;
  std::string item_code;
  int32_t item_count = 0;
};

// Callers hold the account's lock by now, so two copies of one request come here one after the
// other, and the later one meets what the earlier one kept.
std::optional<PostgresOutcome> FindPostgresOutcome(PgConnection& c, std::string_view open_id,
                                                   std::string_view request_id) {
  const PgResult found = c.Run(
      "SELECT request, item_code, item_count FROM request_outcomes "
      "WHERE open_id = $1 AND request_id = $2",
      {open_id, request_id});
  if (found.Rows() == 0) return std::nullopt;
  return PostgresOutcome{found.Text(0, 0), found.Text(0, 1), static_cast<int32_t>(found.Int(0, 2))};
}

// Runs inside the caller's transaction, so the reward and the record of it are committed together
// or not at all. Old outcomes are cleared for this account alone, which stays under the lock
// already held: at now = 100000, those done at 13600 or before go.
void KeepPostgresOutcome(PgConnection& c, std::string_view open_id, std::string_view request_id,
                         const PostgresOutcome& outcome, int64_t now) {
  c.Run("DELETE FROM request_outcomes WHERE open_id = $1 AND done_at <= $2",
        {open_id, now - kPostgresOutcomeSeconds});
  c.Run(
      "INSERT INTO request_outcomes(open_id, request_id, request, item_code, item_count, done_at) "
      "VALUES($1, $2, $3, $4, $5, $6)",
      {open_id, request_id, outcome.request, outcome.item_code, outcome.item_count, now});
}

// An account's rewards, quota and sessions are decided one operation at a time, whichever
// node they come through. The lock leaves the key alone, so that records referring to the
// account are still written beside it.
void LockAccount(PgConnection& c, std::string_view open_id) {
  // The lock lasts until the transaction ends, so it is of use only under Kind::kTransaction. An
  // unknown account matches no row and locks nothing, and this is not reported: callers rely on
  // their later queries or on the foreign keys to refuse it.
  c.Run("SELECT 1 FROM accounts WHERE open_id = $1 FOR NO KEY UPDATE", {open_id});
}

// Reads row 0, which the caller must know to exist. Nickname, language, creation time and the
// banned flag have to stand in that order in four neighbouring columns from `first` on, so a query
// that feeds this must keep its column order.
Account AccountOf(const PgResult& row, std::string open_id, int first) {
  return Account{std::move(open_id), row.Text(0, first), row.Text(0, first + 1),
                 row.Int(0, first + 2), row.Int(0, first + 3) != 0};
}

}  // namespace

struct PostgresBackendStorage::Impl {
  explicit Impl(const Options& options) : pool(options.connection, options.connections) {}

  PgConnectionPool pool;

  // Calls the work once per attempt and hands its result on only after COMMIT has gone through. A
  // conflict is rolled back and tried again up to the attempt limit; a lost connection is followed
  // by one repeat at most, and only where that cannot write twice. Work that is passed in must not
  // change captured state, since a second run would start from the changed values.
  template <typename Work>
  auto Run(Kind kind, Work&& work) {
    // One generator per thread, so drawing a wait needs no lock.
    thread_local std::minstd_rand random(std::random_device{}());
    bool retried_loss = false;
    for (int attempt = 1;; ++attempt) {
      // Taken anew for each attempt, since the former connection may be the one that broke. It
      // stands outside the try block, so a failure to get a connection leaves Run at once and is
      // not counted as a conflict or a loss.
      PgConnectionPool::Lease lease = pool.Take();
      bool committing = false;
      try {
        if (kind == Kind::kTransaction) lease->Run("BEGIN");
        // A void result cannot be held in a variable while COMMIT is sent, hence two branches with
        // the same steps.
        if constexpr (std::is_void_v<std::invoke_result_t<Work&, PgConnection&>>) {
          work(*lease);
          committing = true;
          if (kind == Kind::kTransaction) lease->Run("COMMIT");
          return;
        } else {
          auto result = work(*lease);
          // Set before COMMIT is sent: if the connection drops during it, the server may or may
          // not have committed, and a repeat could apply the work twice. A lambda that returns
          // early comes through here as well, so whatever it wrote by then is committed; to have
          // it undone, it must throw.
          committing = true;
          if (kind == Kind::kTransaction) lease->Run("COMMIT");
          return result;
        }
      } catch (const PgConflict&) {
        // The rollback comes before the wait and the next attempt, so the connection does not sit
        // in a failed transaction meanwhile.
        Undo(*lease, kind);
        // A conflict on the eighth attempt is answered busy without another wait. Before that the
        // wait is random, with a bound that doubles: below 400 microseconds after the first
        // attempt, below 800 after the second, and below 12800 from the sixth on, where the shift
        // stops growing.
        if (attempt >= kMostAttempts) {
          throw StorageBusy("the database kept undoing the operation for conflicts");
        }
        // Apart, so that the ones that collided do not collide again.
        std::this_thread::sleep_for(
            std::chrono::microseconds(random() % (200u << std::min(attempt, 6))));
      } catch (const StorageUnavailable& error) {
        if (!lease->broken()) throw;
        // The connections that sat idle likely went with this one (a restarted server):
        // once, a fresh one is tried before the database is taken as lost.
        const bool may_repeat = kind == Kind::kRead || (kind == Kind::kTransaction && !committing);
        // A lost single write is passed on at once, as it may have been committed: SendMailToAll
        // run again could mail everyone twice. The pool is told of a fault only when the repeat
        // has lost its connection too, so one dropped connection does not count as a lost
        // database.
        if (retried_loss || !may_repeat) {
          if (retried_loss) pool.Faulted(error.what());
          throw;
        }
        retried_loss = true;
        pool.DropIdle();
      } catch (...) {
        // Errors of the statements themselves come here too, such as a foreign key that finds no
        // account. They would fail the same way again, so they are passed on after the rollback.
        Undo(*lease, kind);
        throw;
      }
    }
  }

  // A single statement has no transaction of its own to undo, and the server ends the transaction
  // of a broken connection by itself. When ROLLBACK fails, the state of the transaction is
  // unknown, so the connection is given up; the error is swallowed so that the caller's own
  // exception is the one that goes on.
  static void Undo(PgConnection& c, Kind kind) {
    if (kind != Kind::kTransaction || c.broken()) return;
    try {
      c.Run("ROLLBACK");
    } catch (const StorageError&) {
      c.Abandon();
    }
  }
};

// Opens the pool, then acts on the stored schema version: with none, both scripts run, unless only
// an existing database was asked for; 1 runs the second script; 2 changes nothing; 3 or more is
// refused. Open::kExisting forbids setting up a new database but not bringing an older one up to
// date.
PostgresBackendStorage::PostgresBackendStorage(Options options, Open open) {
  // Error messages carry this form and not the connection URI itself, which may hold a password.
  const std::string where = "backend database " + RedactedPgUri(options.connection.uri);
  try {
    impl_ = std::make_unique<Impl>(options);
  } catch (const StorageError& error) {
    throw StorageError(where + ": " + error.what());
  }
  PgConnectionPool::Lease c = impl_->pool.Take();
  std::optional<int64_t> version;
  // to_regclass gives NULL for a missing table where a plain SELECT would fail, so a new database
  // is told apart without an exception. A version table without rows gives a NULL maximum and
  // counts as a new database as well.
  if (c->Run("SELECT to_regclass('vanguard_schema') IS NOT NULL").Int(0, 0) != 0) {
    version = c->Run("SELECT max(version) FROM vanguard_schema").OptionalInt(0, 0);
  }
  // Comes before anything is written, so a database in a layout unknown to this code is left
  // untouched.
  if (version && *version > kPostgresSchemaVersion) {
    throw StorageError(where + " was written by a newer server (schema " +
                       std::to_string(*version) + ")");
  }
  // Each step in one transaction: a failure leaves the database as it was.
  const auto runStep = [&](const std::string& script, const std::string& failed) {
    try {
      // The version was read before the script takes its advisory lock, so another node may have
      // done the same step in between. The scripts bear being repeated for that reason: they
      // create with IF NOT EXISTS or OR REPLACE and raise the version only where it is lower. A
      // new step has to keep to this.
      c->RunScript("BEGIN");
      c->RunScript(script.c_str());
      c->RunScript("COMMIT");
    } catch (const StorageError& error) {
      // BEGIN was sent by hand and not by Run, so the rollback is asked for by hand too, with the
      // kind that makes Undo act.
      Impl::Undo(*c, Kind::kTransaction);
      throw StorageError(where + failed + error.what());
    }
  };
  if (!version) {
    if (open == Open::kExisting) throw StorageError(where + " holds no backend database");
    // Both scripts go into one transaction: the first writes version 1, the second raises it to 2,
    // and a failure between them leaves neither.
    runStep(std::string(kPostgresSchema) + kSchemaTwo, " could not be set up: ");
  } else if (*version < kPostgresSchemaVersion) {
    runStep(kSchemaTwo, " could not be brought up to date: ");
  }
}

PostgresBackendStorage::~PostgresBackendStorage() = default;

bool PostgresBackendStorage::IsUri(std::string_view db) {
  // Searching backwards from position 0 can match only at the very start, so this is a prefix test
  // that does not scan the rest.
  return db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0;
}

// One statement serves both the first login and the later ones. A new device gets new_open_id; a
// known one keeps its id and creation time and takes only the new nickname and language. Callers
// must go by the id in the returned account, since new_open_id is dropped for a known device. The
// conflict updates the row instead of doing nothing because RETURNING gives no row for a skipped
// insert.
Account PostgresBackendStorage::LoginDevice(std::string_view device_key,
                                            std::string_view new_open_id, std::string_view nickname,
                                            std::string_view language, int64_t now) {
  return impl_->Run(Kind::kStatement, [&](PgConnection& c) {
    // A clash of a new device with another account's id fails here (its key is taken)
    // rather than taking that account over.
    const PgResult row = c.Run(
        "INSERT INTO accounts(open_id, device_key, nickname, language, created_at) "
        "VALUES($1, $2, $3, $4, $5) ON CONFLICT(device_key) DO UPDATE SET "
        "nickname = excluded.nickname, language = excluded.language "
        "RETURNING open_id, nickname, language, created_at, "
        "EXISTS(SELECT 1 FROM banned_accounts b WHERE b.open_id = accounts.open_id)",
        {new_open_id, device_key, nickname, language, now});
    // Column 0 is the id, so the account's other columns start at 1.
    return AccountOf(row, row.Text(0, 0), 1);
  });
}

std::optional<Account> PostgresBackendStorage::FindAccount(std::string_view open_id) {
  return impl_->Run(Kind::kRead, [&](PgConnection& c) -> std::optional<Account> {
    const PgResult row = c.Run(
        "SELECT a.nickname, a.language, a.created_at, "
        "EXISTS(SELECT 1 FROM banned_accounts b WHERE b.open_id = a.open_id) "
        "FROM accounts a WHERE a.open_id = $1",
        {open_id});
    // Only an unknown id gives nothing; a banned account is found like the others, with its flag
    // set.
    if (row.Rows() == 0) return std::nullopt;
    return AccountOf(row, std::string(open_id), 0);
  });
}

bool PostgresBackendStorage::DeviceKnown(std::string_view device_key) {
  return impl_->Run(Kind::kRead, [&](PgConnection& c) {
    return c.Run("SELECT 1 FROM accounts WHERE device_key = $1", {device_key}).Rows() > 0;
  });
}

void PostgresBackendStorage::SetNickname(std::string_view open_id, std::string_view nickname) {
  impl_->Run(Kind::kStatement, [&](PgConnection& c) {
    // An unknown account matches no row and passes silently. Ranking records hold no name of their
    // own, so the lists show the new one from the next query on.
    c.Run("UPDATE accounts SET nickname = $1 WHERE open_id = $2", {nickname, open_id});
  });
}

void PostgresBackendStorage::AddSession(std::string_view token_key, std::string_view open_id,
                                        int64_t expires_at, int64_t now, int64_t keep) {
  impl_->Run(Kind::kTransaction, [&](PgConnection& c) {
    // Without the lock, two logins at once could each trim the sessions without seeing the other's
    // new row and leave more than `keep`.
    LockAccount(c, open_id);
    c.Run("DELETE FROM sessions WHERE open_id = $1 AND expires_at <= $2", {open_id, now});
    c.Run("INSERT INTO sessions(token_key, open_id, expires_at) VALUES($1, $2, $3)",
          {token_key, open_id, expires_at});
    // Keeps the sessions that expire last, and among equal expiries the ones added last. With keep
    // = 2 and sessions ending at 100, 200 and 300, the one ending at 100 goes. A `keep` of 0 or
    // less counts as 1, because LIMIT 0 would select nothing to spare and delete them all.
    c.Run(
        "DELETE FROM sessions WHERE open_id = $1 AND token_key NOT IN (SELECT token_key FROM "
        "sessions WHERE open_id = $1 ORDER BY expires_at DESC, added DESC LIMIT $2)",
        {open_id, std::max<int64_t>(1, keep)});
  });
}

std::optional<std::string> PostgresBackendStorage::SessionAccount(std::string_view token_key,
                                                                  int64_t now) {
  // A session that ends at 100 still holds at 99 and no longer at 100, the same boundary by which
  // AddSession deletes. An expired session is answered like an unknown one, whether or not its row
  // is still there.
  return impl_->Run(Kind::kRead, [&](PgConnection& c) -> std::optional<std::string> {
    const PgResult row = c.Run(
        "SELECT open_id FROM sessions WHERE token_key = $1 AND expires_at > $2", {token_key, now});
    if (row.Rows() == 0) return std::nullopt;
    return row.Text(0, 0);
  });
}

// Keeps one record per player and table, the best one. With 500 stored, a 400 changes nothing,
// another 500 replaces the data but keeps the time, and a 600 replaces all three. The time matters
// because TopScores puts the earlier of two equal scores first. The trigger on ranking moves the
// player from one score's count to the other within the same statement.
void PostgresBackendStorage::RecordScore(std::string_view table, std::string_view open_id,
                                         int32_t score, std::string_view data, int64_t now) {
  impl_->Run(Kind::kStatement, [&](PgConnection& c) {
    // The same score again keeps its recording time, as in the SQLite engine.
    c.Run(
        "INSERT INTO ranking AS r(table_code, open_id, score, data, recorded_at) "
        "VALUES($1, $2, $3, $4, $5) ON CONFLICT(table_code, open_id) DO UPDATE SET "
        "recorded_at = CASE WHEN r.score = excluded.score THEN r.recorded_at "
        "ELSE excluded.recorded_at END, score = excluded.score, data = excluded.data "
        "WHERE excluded.score >= r.score",
        {table, open_id, score, data, now});
  });
}

std::optional<RankingStanding> PostgresBackendStorage::StandingOf(std::string_view table,
                                                                  std::string_view open_id) {
  return impl_->Run(Kind::kRead, [&](PgConnection& c) -> std::optional<RankingStanding> {
    const PgResult row = c.Run(
        "SELECT a.nickname, a.language, a.created_at, "
        "EXISTS(SELECT 1 FROM banned_accounts b WHERE b.open_id = a.open_id), "
        "r.score, r.data, r.recorded_at FROM accounts a "
        "LEFT JOIN ranking r ON r.table_code = $1 AND r.open_id = a.open_id "
        "WHERE a.open_id = $2",
        {table, open_id});
    // The LEFT JOIN gives a row for an account that has no record in this table, so no row at all
    // means that the account itself is unknown.
    if (row.Rows() == 0) return std::nullopt;
    RankingStanding standing{AccountOf(row, std::string(open_id), 0), {}};
    // The score column is NOT NULL in the table, so a NULL here can come only from the join
    // finding no record.
    if (!row.IsNull(0, 4)) {
      // The leading 0 fills the rank, which this query does not work out; RankOf does.
      standing.record = RankingRecord{0,
                                      standing.account.open_id,
                                      row.Text(0, 0),
                                      static_cast<int32_t>(row.Int(0, 4)),
                                      row.Text(0, 5),
                                      row.Int(0, 6)};
    }
    return standing;
  });
}

bool PostgresBackendStorage::RemoveScore(std::string_view table, std::string_view open_id) {
  return impl_->Run(Kind::kStatement, [&](PgConnection& c) {
    // The primary key allows one record per player and table, so the count is 0 or 1. The trigger
    // takes the player off the score's count in the same statement.
    return c.Run("DELETE FROM ranking WHERE table_code = $1 AND open_id = $2", {table, open_id})
               .Affected() == 1;
  });
}

std::vector<RankingRecord> PostgresBackendStorage::TopScores(std::string_view table,
                                                             int32_t count) {
  return impl_->Run(Kind::kRead, [&](PgConnection& c) {
    const PgResult rows = c.Run(
        "SELECT r.open_id, a.nickname, r.score, r.data, r.recorded_at FROM ranking r "
        "JOIN accounts a ON a.open_id = r.open_id WHERE r.table_code = $1 "
        "AND NOT EXISTS(SELECT 1 FROM banned_accounts b WHERE b.open_id = r.open_id) "
        "ORDER BY r.score DESC, r.recorded_at, r.open_id LIMIT $2",
        {table, count});
    // Equal scores share a rank and the next lower score skips ahead: 900, 800, 800, 700 get 1, 2,
    // 2, 4. This agrees with RankOf, which adds one to the number of players with a higher score.
    // Banned players are left out by the query, so they leave no gap in the ranks.
    std::vector<RankingRecord> records;
    for (int i = 0; i < rows.Rows(); ++i) {
      const auto score = static_cast<int32_t>(rows.Int(i, 2));
      // The rows are the top of the table, so a score's rank is the position of its first row.
      const int64_t rank = !records.empty() && records.back().score == score
                               ? records.back().rank
                               : static_cast<int64_t>(records.size()) + 1;
      records.push_back(
          {rank, rows.Text(i, 0), rows.Text(i, 1), score, rows.Text(i, 3), rows.Int(i, 4)});
    }
    return records;
  });
}

std::optional<int64_t> PostgresBackendStorage::RankOf(std::string_view table,
                                                      std::string_view open_id) {
  // With 30 players counted above and 2 of them banned, the rank is 1 + 30 - 2 = 29. For the top
  // player the sum has no rows and is NULL, which COALESCE turns into 0. The cast to bigint is
  // needed because SUM over bigint yields numeric, whose binary form PgResult::Int cannot read.
  return impl_->Run(Kind::kRead, [&](PgConnection& c) -> std::optional<int64_t> {
    // One statement, so one snapshot: the counts and the records agree with each other and
    // with a top list read at the same moment. The counts include banned accounts; the few
    // of them above are taken off one by one: OFFSET 0 keeps the lookup of each banned
    // account's record a subquery of its own, since the planner would otherwise walk every
    // record above the player's and match it against the banned (3 ms against 2 for 300
    // banned among 100,000 records, and growing with the table).
    const PgResult row = c.Run(
        "SELECT 1 + COALESCE((SELECT SUM(n.players) FROM ranking_counts n "
        "WHERE n.table_code = r.table_code AND n.score > r.score), 0)::bigint "
        "- (SELECT COUNT(*) FROM banned_accounts b, LATERAL (SELECT 1 FROM ranking h "
        "WHERE h.table_code = r.table_code AND h.open_id = b.open_id AND h.score > r.score "
        "OFFSET 0) above) "
        "FROM ranking r WHERE r.table_code = $1 AND r.open_id = $2 "
        "AND NOT EXISTS(SELECT 1 FROM banned_accounts b WHERE b.open_id = r.open_id)",
        {table, open_id});
    // No row means no record in this table or a banned player; neither has a rank.
    if (row.Rows() == 0) return std::nullopt;
    return row.Int(0, 0);
  });
}

std::vector<std::string> PostgresBackendStorage::RankingTables() {
  // Rows of ranking_counts stay behind when their players are gone, so being listed there is not
  // enough. Only the sum tells: a shard at 1 and another at -1 make 0, and the table is left out.
  return impl_->Run(Kind::kRead, [&](PgConnection& c) {
    const PgResult rows = c.Run(
        "SELECT table_code FROM ranking_counts GROUP BY table_code HAVING SUM(players) > 0 "
        "ORDER BY table_code");
    std::vector<std::string> codes;
    for (int i = 0; i < rows.Rows(); ++i) codes.push_back(rows.Text(i, 0));
    return codes;
  });
}

bool PostgresBackendStorage::SetBanned(std::string_view open_id, bool banned, int64_t now) {
  return impl_->Run(Kind::kTransaction, [&](PgConnection& c) {
    // Tells an unknown account from a known one before the insert would fail on its foreign key.
    // KEY SHARE keeps the account from being deleted until the commit, yet does not wait for an
    // operation that holds LockAccount's lock.
    if (c.Run("SELECT 1 FROM accounts WHERE open_id = $1 FOR KEY SHARE", {open_id}).Rows() == 0) {
      return false;
    }
    // Repeating either change is harmless and still answers true; a second ban keeps the time of
    // the first. The player's scores stay in ranking and are left out by the queries, so lifting
    // the ban brings them back.
    if (banned) {
      c.Run(
          "INSERT INTO banned_accounts(open_id, banned_at) VALUES($1, $2) "
          "ON CONFLICT(open_id) DO NOTHING",
          {open_id, now});
    } else {
      c.Run("DELETE FROM banned_accounts WHERE open_id = $1", {open_id});
    }
    return true;
  });
}

bool PostgresBackendStorage::AddCoupon(const Coupon& coupon, int64_t now) {
  // Answers true only if the coupon was added; a code that exists keeps its item, limit and count
  // of uses. An absent limit or expiry is stored as NULL, which RedeemCoupon reads as no limit and
  // no expiry.
  return impl_->Run(Kind::kStatement, [&](PgConnection& c) {
    return c.Run(
                "INSERT INTO coupons(code, item_code, item_count, use_limit, expires_at, "
                "created_at) VALUES($1, $2, $3, $4, $5, $6) ON CONFLICT(code) DO NOTHING",
                {coupon.code, coupon.item_code, coupon.item_count,
                 coupon.use_limit ? std::optional<int64_t>(*coupon.use_limit) : std::nullopt,
                 coupon.expires_at, now})
               .Affected() == 1;
  });
}

CouponRedemption PostgresBackendStorage::RedeemCoupon(std::string_view code,
                                                      std::string_view open_id, int64_t now,
                                                      std::string_view request_id) {
  const std::string request = "coupon:" + std::string(code);
  return impl_->Run(Kind::kTransaction, [&](PgConnection& c) {
    CouponRedemption redemption;
    // The account first, then the coupon: every redemption takes them in that order.
    LockAccount(c, open_id);
    // With a request id, a retry whose first answer was lost gets the same item again as redeemed,
    // and nothing is counted twice. With an empty id there is no such memory, and the retry is
    // told that the coupon was already used.
    if (!request_id.empty()) {
      if (std::optional<PostgresOutcome> kept = FindPostgresOutcome(c, open_id, request_id)) {
        if (kept->request != request) {
          redemption.outcome = CouponOutcome::kRequestReused;
          return redemption;
        }
        return CouponRedemption{CouponOutcome::kRedeemed, kept->item_code, kept->item_count};
      }
    }
    // Its uses are counted one redemption at a time, across every node.
    const PgResult coupon = c.Run(
        "SELECT item_code, item_count, use_limit, expires_at, uses FROM coupons "
        "WHERE code = $1 FOR UPDATE",
        {code});
    // An unknown code is answered with the default values of CouponRedemption.
    if (coupon.Rows() == 0) return redemption;
    redemption.item_code = coupon.Text(0, 0);
    redemption.item_count = static_cast<int32_t>(coupon.Int(0, 1));
    const std::optional<int64_t> use_limit = coupon.OptionalInt(0, 2);
    const std::optional<int64_t> expires_at = coupon.OptionalInt(0, 3);
    const int64_t uses = coupon.Int(0, 4);
    // The order of the checks decides the answer when several apply: a player who redeemed the
    // coupon is told so even after it has expired or run out. A coupon expiring at 100 is refused
    // at 100, and a limit of 3 admits the uses that find 0, 1 or 2 before them. The refusals below
    // still carry the item read above.
    const bool used_before =
        c.Run("SELECT 1 FROM coupon_uses WHERE code = $1 AND open_id = $2", {code, open_id})
            .Rows() > 0;
    if (used_before) {
      redemption.outcome = CouponOutcome::kAlreadyUsed;
    } else if (expires_at && now >= *expires_at) {
      redemption.outcome = CouponOutcome::kExpired;
    } else if (use_limit && uses >= *use_limit) {
      redemption.outcome = CouponOutcome::kUsedUp;
    } else {
      // The use, the raised count and the kept outcome are committed together. Only a success is
      // kept under the request id, so after a refusal the same id may be sent again and is judged
      // afresh.
      c.Run("INSERT INTO coupon_uses(code, open_id, used_at) VALUES($1, $2, $3)",
            {code, open_id, now});
      c.Run("UPDATE coupons SET uses = uses + 1 WHERE code = $1", {code});
      if (!request_id.empty()) {
        KeepPostgresOutcome(c, open_id, request_id,
                            {request, redemption.item_code, redemption.item_count}, now);
      }
      redemption.outcome = CouponOutcome::kRedeemed;
    }
    return redemption;
  });
}

std::optional<std::string> PostgresBackendStorage::SendMail(std::string_view open_id,
                                                            std::string_view message,
                                                            std::string_view item_code,
                                                            int32_t item_count,
                                                            int64_t expires_at) {
  // Selecting from accounts writes the mail only if the account exists, so an unknown one gives no
  // row instead of a foreign key error. The uid is handed out as decimal text, which UseMail
  // parses back.
  return impl_->Run(Kind::kStatement, [&](PgConnection& c) -> std::optional<std::string> {
    const PgResult row = c.Run(
        "INSERT INTO mail(open_id, message, item_code, item_count, expires_at) "
        "SELECT open_id, $1, $2, $3, $4 FROM accounts WHERE open_id = $5 RETURNING uid",
        {message, item_code, item_count, expires_at, open_id});
    if (row.Rows() == 0) return std::nullopt;
    return std::to_string(row.Int(0, 0));
  });
}

int64_t PostgresBackendStorage::SendMailToAll(std::string_view message, std::string_view item_code,
                                              int32_t item_count, int64_t expires_at) {
  // One statement, so either each account present when it starts gets the mail or none does. The
  // answer is the number of mails written. Banned accounts are not left out.
  return impl_->Run(Kind::kStatement, [&](PgConnection& c) {
    return c
        .Run(
            "INSERT INTO mail(open_id, message, item_code, item_count, expires_at) "
            "SELECT open_id, $1, $2, $3, $4 FROM accounts ORDER BY open_id",
            {message, item_code, item_count, expires_at})
        .Affected();
  });
}

std::vector<MailItem> PostgresBackendStorage::ListMail(std::string_view open_id, int64_t now) {
  // Lists what can still be used, in the order of the uids. CountMail repeats the same condition,
  // so the two have to be changed together or the count will not match the list.
  return impl_->Run(Kind::kRead, [&](PgConnection& c) {
    const PgResult rows = c.Run(
        "SELECT uid, message, item_code, item_count, expires_at FROM mail "
        "WHERE open_id = $1 AND used_at IS NULL AND expires_at > $2 ORDER BY uid",
        {open_id, now});
    std::vector<MailItem> items;
    for (int i = 0; i < rows.Rows(); ++i) {
      items.push_back({std::to_string(rows.Int(i, 0)), rows.Text(i, 1), rows.Text(i, 2),
                       static_cast<int32_t>(rows.Int(i, 3)), rows.Int(i, 4)});
    }
    return items;
  });
}

int64_t PostgresBackendStorage::CountMail(std::string_view open_id, int64_t now) {
  return impl_->Run(Kind::kRead, [&](PgConnection& c) {
    return c
        .Run("SELECT COUNT(*) FROM mail WHERE open_id = $1 AND used_at IS NULL AND expires_at > $2",
             {open_id, now})
        .Int(0, 0);
  });
}

MailUseOutcome PostgresBackendStorage::UseMail(std::string_view open_id, std::string_view uid,
                                               int64_t now, std::string_view request_id) {
  int64_t id = 0;
  const auto [end, error] = std::from_chars(uid.data(), uid.data() + uid.size(), id);
  // The whole text must be one number that fits: 12x stops early, an overflow sets the error, and
  // both are answered as unknown without asking the database.
  if (uid.empty() || error != std::errc() || end != uid.data() + uid.size()) {
    return MailUseOutcome::kUnknown;
  }
  // Built from the parsed number and not from the text, so 012 and 12 name the same mail and count
  // as the same request.
  const std::string request = "mail:" + std::to_string(id);
  return impl_->Run(Kind::kTransaction, [&](PgConnection& c) {
    LockAccount(c, open_id);
    if (!request_id.empty()) {
      if (std::optional<PostgresOutcome> kept = FindPostgresOutcome(c, open_id, request_id)) {
        // A retry of the same request is told it succeeded without touching the mail again; the
        // same id sent for another mail or for a coupon is refused.
        return kept->request == request ? MailUseOutcome::kUsed : MailUseOutcome::kRequestReused;
      }
    }
    const PgResult item = c.Run(
        "SELECT used_at, expires_at, item_code, item_count FROM mail "
        "WHERE uid = $1 AND open_id = $2 FOR UPDATE",
        {id, open_id});
    // The query asks for the owner too, so another player's mail looks the same as one that does
    // not exist.
    if (item.Rows() == 0) return MailUseOutcome::kUnknown;
    // Checked before the expiry, so a used mail is reported as used even when it has expired
    // since.
    if (!item.IsNull(0, 0)) return MailUseOutcome::kAlreadyUsed;
    if (item.Int(0, 1) <= now) return MailUseOutcome::kExpired;
    c.Run("UPDATE mail SET used_at = $1 WHERE uid = $2", {now, id});
    if (!request_id.empty()) {
      KeepPostgresOutcome(c, open_id, request_id,
                          {request, item.Text(0, 2), static_cast<int32_t>(item.Int(0, 3))}, now);
    }
    return MailUseOutcome::kUsed;
  });
}

SaveOutcome PostgresBackendStorage::SaveValue(std::string_view open_id, std::string_view key,
                                              std::string_view value, int64_t max_keys,
                                              int64_t max_bytes) {
  return impl_->Run(Kind::kTransaction, [&](PgConnection& c) {
    // The usage is read first and the value written after; the lock keeps two saves for one
    // account from both passing the limits on the same figures.
    LockAccount(c, open_id);
    // The one-row subquery on the left makes sure that a row comes back even for an account with
    // nothing saved; its usage is then NULL and read as 0 below.
    const PgResult usage = c.Run(
        "SELECT u.keys, u.bytes, (SELECT octet_length(v.value) FROM account_values v "
        "WHERE v.open_id = $1 AND v.key = $2) FROM (SELECT 1) one "
        "LEFT JOIN value_usage u ON u.open_id = $1",
        {open_id, key});
    const int64_t keys = usage.OptionalInt(0, 0).value_or(0);
    const int64_t bytes = usage.OptionalInt(0, 1).value_or(0);
    // The length of the value about to be replaced. It is empty only for a new key; an existing
    // key with an empty value gives 0, which still counts as a replacement.
    const std::optional<int64_t> replaced = usage.OptionalInt(0, 2);
    const auto size = static_cast<int64_t>(value.size());
    // The limit on keys holds back new keys only, so an account at the limit can still overwrite
    // what it has.
    if (!replaced && keys + 1 > max_keys) return SaveOutcome::kTooManyKeys;
    // Keys count towards the bytes, as in the trigger that keeps value_usage. From 1000 bytes,
    // replacing a value of 300 by one of 200 gives 900, while a new key of 10 bytes with a value
    // of 200 gives 1210.
    const int64_t after =
        replaced ? bytes - *replaced + size : bytes + static_cast<int64_t>(key.size()) + size;
    // An account already above the limit may still save something that does not make it grow. With
    // a limit of 800 and 1000 in use, going to 900 is accepted and going to 1100 is refused.
    if (after > max_bytes && after > bytes) return SaveOutcome::kTooManyBytes;
    c.Run(
        "INSERT INTO account_values(open_id, key, value) VALUES($1, $2, $3) "
        "ON CONFLICT(open_id, key) DO UPDATE SET value = excluded.value",
        {open_id, key, value});
    return SaveOutcome::kSaved;
  });
}

std::optional<std::string> PostgresBackendStorage::LoadValue(std::string_view open_id,
                                                             std::string_view key) {
  return impl_->Run(Kind::kRead, [&](PgConnection& c) -> std::optional<std::string> {
    const PgResult row =
        c.Run("SELECT value FROM account_values WHERE open_id = $1 AND key = $2", {open_id, key});
    // No row means that the key was not saved; a value saved as empty comes back as an empty
    // string instead.
    if (row.Rows() == 0) return std::nullopt;
    return row.Text(0, 0);
  });
}

TransferCreateOutcome PostgresBackendStorage::CreateTransfer(std::string_view code_key,
                                                             std::string_view open_id,
                                                             std::string_view save, int64_t now,
                                                             int64_t expires_at,
                                                             int64_t max_per_hour) {
  return impl_->Run(Kind::kTransaction, [&](PgConnection& c) {
    // Two codes asked for at once are counted one after the other, so they cannot both take the
    // last place within the limit.
    LockAccount(c, open_id);
    // Used or expired codes are removed only once they are an hour old, because until then they
    // count towards the limit below. A code that is neither stays, however old it is. The boundary
    // matches the count: created exactly 3600 seconds ago is old here and not recent there.
    c.Run(
        "DELETE FROM transfer_codes WHERE open_id = $1 AND (used_at IS NOT NULL OR "
        "expires_at <= $2) AND created_at <= $3",
        {open_id, now, now - 3600});
    const PgResult recent =
        c.Run("SELECT COUNT(*) FROM transfer_codes WHERE open_id = $1 AND created_at > $2",
              {open_id, now - 3600});
    // With a limit of 5, the sixth code within the hour is refused. The cleanup above is committed
    // all the same, as this is a plain return.
    if (recent.Int(0, 0) >= max_per_hour) return TransferCreateOutcome::kTooMany;
    c.Run(
        "INSERT INTO transfer_codes(code_key, open_id, save, created_at, expires_at) "
        "VALUES($1, $2, $3, $4, $5)",
        {code_key, open_id, save, now, expires_at});
    return TransferCreateOutcome::kCreated;
  });
}

TransferRedemption PostgresBackendStorage::RedeemTransfer(std::string_view code_key, int64_t now,
                                                          bool take) {
  return impl_->Run(Kind::kTransaction, [&](PgConnection& c) {
    using Outcome = TransferRedemption::Outcome;
    // The row lock lets one redemption of a code in at a time, so a second one waits and then
    // finds it used. The account is not locked, since nothing but the code's own row is changed.
    const PgResult row = c.Run(
        "SELECT save, expires_at, (used_at IS NOT NULL)::int FROM transfer_codes "
        "WHERE code_key = $1 FOR UPDATE",
        {code_key});
    if (row.Rows() == 0) return TransferRedemption{Outcome::kUnknown, {}};
    // A used code is told apart from an unknown one only while its row exists; after
    // CreateTransfer has cleared it, the answer is unknown.
    if (row.Int(0, 2) != 0) return TransferRedemption{Outcome::kUsed, {}};
    if (row.Int(0, 1) <= now) return TransferRedemption{Outcome::kExpired, {}};
    TransferRedemption taken{Outcome::kRedeemed, row.Text(0, 0)};
    // Without `take` the save is only looked at: the code stays unused and can be redeemed later.
    if (!take) return taken;
    // The save was copied out above, before it is emptied here. The row itself stays, so that the
    // code is answered as used and still counts towards the hourly limit.
    c.Run("UPDATE transfer_codes SET used_at = $1, save = ''::bytea WHERE code_key = $2",
          {now, code_key});
    return taken;
  });
}

int64_t PostgresBackendStorage::RaiseServedTime(int64_t moment) {
  // Read first: most requests come within the second already kept.
  const std::optional<int64_t> kept =
      impl_->Run(Kind::kRead, [](PgConnection& c) -> std::optional<int64_t> {
        const PgResult row = c.Run("SELECT latest FROM served_time WHERE id = 1");
        return row.Rows() == 0 ? std::nullopt : std::optional<int64_t>(row.Int(0, 0));
      });
  // A moment at or before the kept one needs no write, and the later time is the answer.
  if (kept && *kept >= moment) return *kept;
  // Another node may have raised the time since the read, so the larger one wins in the statement
  // itself: with 100 read, 105 asked for and 107 written meanwhile, 107 stays and is returned. The
  // id is fixed at 1, so the table holds a single row.
  return impl_->Run(Kind::kStatement, [&](PgConnection& c) {
    return c
        .Run(
            "INSERT INTO served_time AS s(id, latest) VALUES(1, $1) ON CONFLICT(id) "
            "DO UPDATE SET latest = GREATEST(s.latest, excluded.latest) RETURNING latest",
            {moment})
        .Int(0, 0);
  });
}

std::optional<std::string> PostgresBackendStorage::Fault() {
  return impl_->pool.Fault();
}

void PostgresBackendStorage::Check() {
  // Reads a table of the schema and not a bare constant, so it fails also where the server answers
  // but the backend's tables are gone. The rows do not matter; trouble comes out as an exception.
  impl_->Run(Kind::kRead, [](PgConnection& c) { c.Run("SELECT 1 FROM vanguard_schema"); });
}

}  // namespace vanguard::backend
