#include "server/storage/pg_connection.h"

#include <poll.h>

#include <cstring>
#include <regex>
#include <vector>

namespace vanguard::backend {
namespace {

constexpr Oid kByteaOid = 17;
constexpr Oid kBigintOid = 20;
// Beyond the server's own statement timeout, for the answer to travel back.
constexpr std::chrono::seconds kReplyMargin{2};

std::string Trimmed(const char* message) {
  std::string text = message == nullptr ? "" : message;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

std::string RedactedPgUri(std::string_view uri) {
  std::string text(uri);
  // postgresql://user:secret@host -> postgresql://user@host, and password=... wherever it is.
  text = std::regex_replace(text, std::regex(R"(^(postgres(ql)?://[^:@/?]*):[^@/?]*@)"), "$1@");
  text = std::regex_replace(text, std::regex(R"((password\s*=\s*)('[^']*'|[^&\s]*))"), "$1***");
  return text;
}

PGconn* PgConnection::Connect(const Settings& settings, const char* application_name) {
  const std::string connect_timeout =
      std::to_string(std::max<int64_t>(1, (settings.connect_timeout.count() + 999) / 1000));
  // Our defaults come first, so that the same keys in the operator's URI win.
  const char* keys[] = {"connect_timeout",
                        "application_name",
                        "keepalives_idle",
                        "keepalives_interval",
                        "keepalives_count",
                        "dbname",
                        nullptr};
  const char* values[] = {connect_timeout.c_str(), application_name, "10", "5", "3",
                          settings.uri.c_str(),    nullptr};
  return PQconnectdbParams(keys, values, 1);
}

std::unique_ptr<PgConnection> PgConnection::Open(const Settings& settings) {
  PGconn* connection = Connect(settings, "vanguard-server");
  if (connection == nullptr) throw StorageUnavailable("the database: out of memory");
  if (PQstatus(connection) != CONNECTION_OK) {
    const std::string message = Trimmed(PQerrorMessage(connection));
    PQfinish(connection);
    throw StorageUnavailable("cannot connect to the database: " + message);
  }
  std::unique_ptr<PgConnection> opened(new PgConnection(connection, settings));
  opened->Run("SELECT set_config('statement_timeout', $1::text, false)",
              {static_cast<int64_t>(settings.statement_timeout.count())});
  return opened;
}

PgConnection::PgConnection(PGconn* connection, const Settings& settings)
    : connection_(connection), reply_timeout_(settings.statement_timeout + kReplyMargin) {}

PgConnection::~PgConnection() {
  PQfinish(connection_);
}

PgResult PgConnection::Run(const char* sql, std::initializer_list<PgParam> params) {
  if (broken_) throw StorageUnavailable("the database connection was lost");
  const auto deadline = std::chrono::steady_clock::now() + reply_timeout_;
  auto found = prepared_.find(sql);
  if (found == prepared_.end()) {
    std::vector<Oid> types;
    for (const PgParam& param : params) types.push_back(param.is_text ? kByteaOid : kBigintOid);
    const std::string name = "vanguard_" + std::to_string(prepared_.size());
    if (PQsendPrepare(connection_, name.c_str(), sql, static_cast<int>(types.size()),
                      types.data()) == 0) {
      Lost("cannot prepare a statement");
    }
    const PgResult prepared = Await(deadline);
    if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) Fail(prepared);
    found = prepared_.emplace(sql, name).first;
  }
  std::vector<std::string> numbers;
  numbers.reserve(params.size());
  std::vector<const char*> values;
  std::vector<int> lengths;
  std::vector<int> formats;
  for (const PgParam& param : params) {
    if (param.is_text) {
      values.push_back(param.text.data() == nullptr ? "" : param.text.data());
      lengths.push_back(static_cast<int>(param.text.size()));
      formats.push_back(1);
    } else if (param.number) {
      numbers.push_back(std::to_string(*param.number));
      values.push_back(numbers.back().c_str());
      lengths.push_back(0);
      formats.push_back(0);
    } else {
      values.push_back(nullptr);
      lengths.push_back(0);
      formats.push_back(0);
    }
  }
  if (PQsendQueryPrepared(connection_, found->second.c_str(), static_cast<int>(values.size()),
                          values.data(), lengths.data(), formats.data(), 1) == 0) {
    Lost("cannot send a statement");
  }
  PgResult result = Await(deadline);
  const ExecStatusType status = PQresultStatus(result.get());
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) Fail(result);
  return result;
}

void PgConnection::RunScript(const char* sql) {
  if (broken_) throw StorageUnavailable("the database connection was lost");
  if (PQsendQuery(connection_, sql) == 0) Lost("cannot send a statement");
  const PgResult result = Await(std::chrono::steady_clock::now() + reply_timeout_);
  const ExecStatusType status = PQresultStatus(result.get());
  if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) Fail(result);
}

// Waits for every result of what was sent, answering the first failure or else the last
// result; gives up on the connection at the deadline.
PgResult PgConnection::Await(std::chrono::steady_clock::time_point deadline) {
  PgResult answer;
  bool answer_failed = false;
  for (;;) {
    while (PQisBusy(connection_) != 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        broken_ = true;
        throw StorageBusy("the database did not answer in time");
      }
      pollfd wait{PQsocket(connection_), POLLIN, 0};
      const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno != EINTR) Lost("cannot wait for the database");
      if (ready > 0 && PQconsumeInput(connection_) == 0) Lost("the database connection failed");
    }
    PgResult next(PQgetResult(connection_));
    if (!next) break;
    if (answer_failed) continue;
    const ExecStatusType status = PQresultStatus(next.get());
    answer_failed = status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE;
    answer = std::move(next);
  }
  if (PQstatus(connection_) != CONNECTION_OK) {
    broken_ = true;
    if (answer) Fail(answer);
    Lost("the database connection was lost");
  }
  if (!answer) Lost("the database answered nothing");
  return answer;
}

void PgConnection::Lost(const std::string& what) {
  broken_ = true;
  throw StorageUnavailable(what + ": " + Trimmed(PQerrorMessage(connection_)));
}

void PgConnection::Fail(const PgResult& result) {
  const char* state = PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
  const std::string code = state == nullptr ? "" : state;
  const std::string message =
      "database statement failed: " + Trimmed(PQresultErrorMessage(result.get())) +
      (code.empty() ? "" : " (" + code + ")");
  if (code == "40001" || code == "40P01") throw PgConflict(message);
  // The server is going away or not taking connections, or the link to it broke.
  if (code.rfind("08", 0) == 0 || code == "57P01" || code == "57P02" || code == "57P03" ||
      PQstatus(connection_) != CONNECTION_OK) {
    broken_ = true;
    throw StorageUnavailable(message);
  }
  // The statement timeout, a lock waited for too long, a server short of connections.
  if (code == "57014" || code == "55P03" || code == "53300") throw StorageBusy(message);
  throw StorageError(message);
}

}  // namespace vanguard::backend
