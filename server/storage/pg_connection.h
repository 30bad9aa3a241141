#pragma once

#include <libpq-fe.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/storage/backend_storage.h"
#include "server/storage/pg_result.h"

namespace vanguard::backend {

// Two transactions got in each other's way (a serialization failure or a deadlock): the
// one that got this was undone and may simply run again.
class PgConflict final : public StorageError {
 public:
  using StorageError::StorageError;
};

// One value for a statement's placeholder: text goes as bytea, byte for byte, numbers as
// bigint; an empty optional number is NULL.
struct PgParam {
  PgParam(std::string_view value) : text(value), is_text(true) {}    // NOLINT: a parameter list
  PgParam(const std::string& value) : text(value), is_text(true) {}  // NOLINT
  PgParam(const char* value) : text(value), is_text(true) {}         // NOLINT
  PgParam(int64_t value) : number(value) {}                          // NOLINT
  PgParam(int32_t value) : number(value) {}                          // NOLINT
  PgParam(std::optional<int64_t> value) : number(value) {}           // NOLINT

  std::string_view text;
  std::optional<int64_t> number;
  bool is_text = false;
};

// One connection to the database server and the statements it has prepared; used by one
// thread at a time. Every statement is prepared on first use and then only executed, so no
// value ever becomes part of SQL text. No call waits longer than the statement timeout and
// a little more: a server that stops answering costs the connection, not the caller.
class PgConnection final {
 public:
  struct Settings {
    std::string uri;  // a libpq connection URI or key=value string
    std::chrono::milliseconds connect_timeout = std::chrono::seconds(2);
    std::chrono::milliseconds statement_timeout = std::chrono::seconds(5);
  };

  // Throws StorageUnavailable when the server cannot be reached or refuses the login.
  static std::unique_ptr<PgConnection> Open(const Settings& settings);
  // libpq's own connection with our connection defaults (the timeout, keep-alives, the
  // name shown to the operator), for a caller that needs no prepared statements; it may be
  // null or failed, as PQconnectdbParams answers.
  static PGconn* Connect(const Settings& settings, const char* application_name);
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  // Runs a statement (a string literal: its address names the prepared statement) and
  // answers its rows. Throws PgConflict, StorageBusy (a timeout, too many clients),
  // StorageUnavailable (the connection is lost, and the connection is then broken()) or
  // StorageError.
  PgResult Run(const char* sql, std::initializer_list<PgParam> params = {});

  // Runs fixed SQL of several statements, without parameters (the schema).
  void RunScript(const char* sql);

  // Once lost, a connection is never used again.
  bool broken() const { return broken_; }
  // For a connection left in a state that cannot be trusted (a rollback that failed).
  void Abandon() { broken_ = true; }

 private:
  explicit PgConnection(PGconn* connection, const Settings& settings);
  PgResult Await(std::chrono::steady_clock::time_point deadline);
  [[noreturn]] void Lost(const std::string& what);
  [[noreturn]] void Fail(const PgResult& result);

  PGconn* connection_;
  std::chrono::milliseconds reply_timeout_;
  bool broken_ = false;
  std::unordered_map<const char*, std::string> prepared_;  // statement text -> its name
};

// The connection text with any password left out, fit for a log line.
std::string RedactedPgUri(std::string_view uri);

}  // namespace vanguard::backend
