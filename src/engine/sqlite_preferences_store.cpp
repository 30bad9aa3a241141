#include "engine/sqlite_preferences_store.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <variant>

#include "engine/save_error.h"

namespace vanguard {
namespace {

// The whole file format. The kind column says which getter a value belongs to; its
// numbers are stored, so they never change.
constexpr std::string_view kCreateTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) "
    "WITHOUT ROWID";
constexpr std::string_view kUpsert =
    "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
enum Kind : int { kInteger = 0, kFloat = 1, kText = 2 };

// Another program holding a write lock for a moment is waited for, not reported as a
// failed write.
constexpr int kBusyTimeoutMilliseconds = 5000;
constexpr int kBusyRetryMilliseconds = 10;

// SQLite binds a null pointer as NULL, but an empty key or text is a value.
const char* TextOf(std::string_view text) {
  return text.data() ? text.data() : "";
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)))
              : std::string();
}

}  // namespace

void SqlitePreferencesStore::DatabaseCloser::operator()(sqlite3* database) const {
  sqlite3_close_v2(database);
}

void SqlitePreferencesStore::StatementFinalizer::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

SqlitePreferencesStore::SqlitePreferencesStore(std::filesystem::path file)
    : file_(std::move(file)) {
  // A file that is there must at least carry SQLite's header before SQLite may open it;
  // an empty file is a save that was created and never written.
  std::error_code error;
  if (std::filesystem::exists(file_, error)) {
    if (!std::filesystem::is_regular_file(file_, error)) Fail("it is not a regular file");
    std::ifstream in(file_, std::ios::binary);
    if (!in) Fail("it cannot be read");
    char header[16] = {};
    in.read(header, sizeof header);
    const std::streamsize length = in.gcount();
    if (length > 0 && (length < 16 || std::memcmp(header, "SQLite format 3", 16) != 0)) {
      Fail("it is not a save of this game (not an SQLite database)");
    }
  }

  sqlite3* database = nullptr;
  const int opened = sqlite3_open_v2(file_.c_str(), &database,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  database_.reset(database);
  if (opened != SQLITE_OK) {
    Fail(std::string("it cannot be opened (") +
         (database ? sqlite3_errmsg(database) : sqlite3_errstr(opened)) + ")");
  }
  sqlite3_extended_result_codes(database, 1);
  // Until the file is known to be ours nothing may write to it, and closing a connection
  // would otherwise copy a leftover write-ahead log into it.
  sqlite3_db_config(database, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_busy_timeout(database, kBusyTimeoutMilliseconds);

  const bool empty = CheckSchema();
  CheckIntegrity();
  if (!empty) LoadValues();
  if (sqlite3_db_readonly(database, "main") == 1) Fail("it is read-only");

  // Setting the journal mode writes the file header, so it waits until here. While another
  // process is making the same new file, SQLite refuses the switch at once instead of
  // waiting its turn, so the switch waits here as long as any other write would.
  Statement journal = Prepare("PRAGMA journal_mode=WAL");
  int switched = sqlite3_step(journal.get());
  for (int waited = 0; (switched & 0xff) == SQLITE_BUSY && waited < kBusyTimeoutMilliseconds;
       waited += kBusyRetryMilliseconds) {
    sqlite3_reset(journal.get());
    sqlite3_sleep(kBusyRetryMilliseconds);
    switched = sqlite3_step(journal.get());
  }
  if (switched != SQLITE_ROW || ColumnText(journal.get(), 0) != "wal") {
    Fail(std::string("it cannot keep a write-ahead log (") + sqlite3_errmsg(database) + ")");
  }
  journal.reset();
  Execute("PRAGMA synchronous=NORMAL");
  // A run killed before this leaves an empty database, which the next open takes as new.
  // Another process may be making the same new file at this moment, so the schema is
  // looked at again under the write lock, and only one of them creates the table; the
  // other takes the file as it then finds it.
  if (empty) {
    Execute("BEGIN IMMEDIATE");
    if (CheckSchema()) {
      Execute(kCreateTable);
    } else {
      LoadValues();
    }
    Execute("COMMIT");
  }
  sqlite3_db_config(database, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

  sqlite3_stmt* upsert = nullptr;
  if (sqlite3_prepare_v3(database, kUpsert.data(), static_cast<int>(kUpsert.size()),
                         SQLITE_PREPARE_PERSISTENT, &upsert, nullptr) != SQLITE_OK) {
    Fail(std::string("it cannot be written (") + sqlite3_errmsg(database) + ")");
  }
  upsert_.reset(upsert);
}

SqlitePreferencesStore::~SqlitePreferencesStore() = default;

void SqlitePreferencesStore::Fail(std::string_view problem) const {
  throw SaveError(file_, problem);
}

void SqlitePreferencesStore::FailReading() const {
  const int code = sqlite3_errcode(database_.get()) & 0xff;
  const std::string detail = sqlite3_errmsg(database_.get());
  if (code == SQLITE_NOTADB) Fail("it is not a save of this game (" + detail + ")");
  if (code == SQLITE_CORRUPT) Fail("it is damaged (" + detail + ")");
  Fail("it cannot be read (" + detail + ")");
}

SqlitePreferencesStore::Statement SqlitePreferencesStore::Prepare(std::string_view sql) const {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(database_.get(), sql.data(), static_cast<int>(sql.size()), &statement,
                         nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    FailReading();
  }
  return Statement(statement);
}

void SqlitePreferencesStore::Execute(std::string_view sql) const {
  Statement statement = Prepare(sql);
  const int result = sqlite3_step(statement.get());
  if (result != SQLITE_DONE && result != SQLITE_ROW) {
    Fail(std::string("it cannot be set up (") + sqlite3_errmsg(database_.get()) + ")");
  }
}

bool SqlitePreferencesStore::CheckSchema() const {
  Statement schema = Prepare("SELECT type, name, sql FROM sqlite_master");
  int objects = 0;
  bool ours = false;
  bool hasPrefs = false;
  int result = SQLITE_ROW;
  while ((result = sqlite3_step(schema.get())) == SQLITE_ROW) {
    ++objects;
    const bool isPrefs =
        ColumnText(schema.get(), 0) == "table" && ColumnText(schema.get(), 1) == "prefs";
    hasPrefs = hasPrefs || isPrefs;
    ours = ours || (isPrefs && ColumnText(schema.get(), 2) == kCreateTable);
  }
  if (result != SQLITE_DONE) FailReading();
  if (objects == 0) return true;
  if (objects == 1 && ours) return false;
  if (ours) Fail("it holds more than this game's preferences table");
  if (hasPrefs) Fail("its preferences table is not of this game's shape");
  Fail("it is another program's database (it has no preferences table)");
}

void SqlitePreferencesStore::CheckIntegrity() const {
  Statement check = Prepare("PRAGMA quick_check");
  if (sqlite3_step(check.get()) != SQLITE_ROW) FailReading();
  std::string verdict = ColumnText(check.get(), 0);
  if (verdict == "ok") return;
  // The first finding is enough to point at the fault; it may come after a heading line.
  constexpr std::string_view kHeading = "*** in database main ***\n";
  if (verdict.starts_with(kHeading)) verdict.erase(0, kHeading.size());
  Fail("it is damaged (" + verdict.substr(0, verdict.find('\n')) + ")");
}

void SqlitePreferencesStore::LoadValues() {
  Statement rows = Prepare("SELECT key, kind, value FROM prefs");
  int result = SQLITE_ROW;
  while ((result = sqlite3_step(rows.get())) == SQLITE_ROW) {
    sqlite3_stmt* row = rows.get();
    const std::string key = ColumnText(row, 0);
    const int type = sqlite3_column_type(row, 2);
    const int64_t kind = sqlite3_column_int64(row, 1);
    bool valid =
        sqlite3_column_type(row, 0) == SQLITE_TEXT && sqlite3_column_type(row, 1) == SQLITE_INTEGER;
    if (valid && kind == kInteger && type == SQLITE_INTEGER) {
      const int64_t value = sqlite3_column_int64(row, 2);
      valid = value >= std::numeric_limits<int32_t>::min() &&
              value <= std::numeric_limits<int32_t>::max();
      if (valid) values_.SetInt(key, static_cast<int32_t>(value));
    } else if (valid && kind == kFloat && type == SQLITE_NULL) {
      // SQLite keeps a NaN as NULL.
      values_.SetFloat(key, std::numeric_limits<float>::quiet_NaN());
    } else if (valid && kind == kFloat && type == SQLITE_FLOAT) {
      const double value = sqlite3_column_double(row, 2);
      // Only what a float widens to is ours.
      valid = std::isinf(value) || (std::fabs(value) <= std::numeric_limits<float>::max() &&
                                    static_cast<double>(static_cast<float>(value)) == value);
      if (valid) values_.SetFloat(key, static_cast<float>(value));
    } else if (valid && kind == kText && type == SQLITE_TEXT) {
      values_.SetString(key, ColumnText(row, 2));
    } else {
      valid = false;
    }
    if (!valid) Fail("it is damaged (the value of \"" + key + "\" is not one this game writes)");
  }
  if (result != SQLITE_DONE) FailReading();
}

void SqlitePreferencesStore::Commit(std::string_view key, int kind) {
  sqlite3_stmt* statement = upsert_.get();
  // The texts are bound without copying: they outlive the step, and every parameter is
  // bound again before the next one.
  int result =
      sqlite3_bind_text64(statement, 1, TextOf(key), key.size(), SQLITE_STATIC, SQLITE_UTF8);
  if (result == SQLITE_OK) result = sqlite3_bind_int(statement, 2, kind);
  if (result == SQLITE_OK) result = sqlite3_step(statement);
  // Read only on failure: even a success has a message, too long to copy for nothing.
  const std::string problem = result == SQLITE_DONE ? "" : sqlite3_errmsg(database_.get());
  sqlite3_reset(statement);
  if (result != SQLITE_DONE) Fail("could not write \"" + std::string(key) + "\" (" + problem + ")");
}

int32_t SqlitePreferencesStore::GetInt(std::string_view key, int32_t defaultValue) const {
  return values_.GetInt(key, defaultValue);
}

void SqlitePreferencesStore::SetInt(std::string_view key, int32_t value) {
  WriteInt(key, value);
  values_.SetInt(key, value);
}

float SqlitePreferencesStore::GetFloat(std::string_view key, float defaultValue) const {
  return values_.GetFloat(key, defaultValue);
}

void SqlitePreferencesStore::SetFloat(std::string_view key, float value) {
  WriteFloat(key, value);
  values_.SetFloat(key, value);
}

std::string SqlitePreferencesStore::GetString(std::string_view key,
                                              std::string_view defaultValue) const {
  return values_.GetString(key, defaultValue);
}

void SqlitePreferencesStore::SetString(std::string_view key, std::string_view value) {
  WriteText(key, value);
  values_.SetString(key, value);
}

void SqlitePreferencesStore::CopyTo(const std::filesystem::path& file) const {
  std::filesystem::path part = file;
  part += ".part";
  std::error_code ignored;
  std::filesystem::remove(part, ignored);
  sqlite3* opened = nullptr;
  const int result =
      sqlite3_open_v2(part.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  std::unique_ptr<sqlite3, DatabaseCloser> copy(opened);
  std::string problem;
  if (result != SQLITE_OK) {
    problem = opened ? sqlite3_errmsg(opened) : sqlite3_errstr(result);
  } else if (sqlite3_backup* backup =
                 sqlite3_backup_init(copy.get(), "main", database_.get(), "main")) {
    // One step copies every page; a busy source is waited for by the busy timeout.
    const int stepped = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE) problem = sqlite3_errstr(stepped);
  } else {
    problem = sqlite3_errmsg(copy.get());
  }
  copy.reset();
  if (problem.empty()) std::filesystem::rename(part, file, ignored);
  if (problem.empty() && ignored) problem = ignored.message();
  if (!problem.empty()) {
    std::filesystem::remove(part, ignored);
    throw SaveError(file, "the copy could not be written (" + problem + ")");
  }
}

void SqlitePreferencesStore::Write(const PreferenceRow& row) {
  if (const auto* integer = std::get_if<int32_t>(&row.value)) {
    WriteInt(row.key, *integer);
  } else if (const auto* real = std::get_if<float>(&row.value)) {
    WriteFloat(row.key, *real);
  } else {
    WriteText(row.key, std::get<std::string>(row.value));
  }
}

// Bound straight from the caller's key and value: a set made in play copies nothing, and
// the keys and the last-played time are too long for a string's own buffer.
void SqlitePreferencesStore::WriteInt(std::string_view key, int32_t value) {
  sqlite3_bind_int(upsert_.get(), 3, value);
  Commit(key, kInteger);
}

void SqlitePreferencesStore::WriteFloat(std::string_view key, float value) {
  if (std::isnan(value)) {
    sqlite3_bind_null(upsert_.get(), 3);
  } else {
    sqlite3_bind_double(upsert_.get(), 3, value);
  }
  Commit(key, kFloat);
}

void SqlitePreferencesStore::WriteText(std::string_view key, std::string_view text) {
  if (sqlite3_bind_text64(upsert_.get(), 3, TextOf(text), text.size(), SQLITE_STATIC,
                          SQLITE_UTF8) != SQLITE_OK) {
    Fail("could not write \"" + std::string(key) + "\" (the text is too long)");
  }
  Commit(key, kText);
}

std::vector<PreferenceRow> SqlitePreferencesStore::Rows() const {
  return values_.Rows();
}

void SqlitePreferencesStore::ReplaceAll(const std::vector<PreferenceRow>& rows) {
  const auto run = [this](const char* sql) {
    if (sqlite3_exec(database_.get(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
      Fail(std::string("could not be replaced (") + sqlite3_errmsg(database_.get()) + ")");
    }
  };
  run("BEGIN IMMEDIATE");
  try {
    run("DELETE FROM prefs");
    for (const PreferenceRow& row : rows) Write(row);
    run("COMMIT");
  } catch (const SaveError&) {
    sqlite3_exec(database_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  values_.ReplaceAll(rows);
}

void SqlitePreferencesStore::ReplaceWith(const SqlitePreferencesStore& other) {
  ReplaceAll(other.Rows());
}

bool SqlitePreferencesStore::HasKey(std::string_view key) const {
  return values_.HasKey(key);
}

}  // namespace vanguard
