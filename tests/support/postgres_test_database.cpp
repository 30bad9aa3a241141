#include "support/postgres_test_database.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <random>

namespace vanguard {
namespace {

// Runs one statement over a connection of its own.
std::string RunOnce(const std::string& uri, const std::string& sql, bool* ok = nullptr) {
  PGconn* connection = PQconnectdb(uri.c_str());
  std::string answer;
  bool succeeded = false;
  if (PQstatus(connection) != CONNECTION_OK) {
    answer = PQerrorMessage(connection);
  } else {
    PGresult* result = PQexec(connection, sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    succeeded = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!succeeded) {
      answer = PQresultErrorMessage(result);
    } else if (PQntuples(result) > 0 && PQnfields(result) > 0) {
      answer = PQgetvalue(result, 0, 0);
    }
    PQclear(result);
  }
  PQfinish(connection);
  if (ok != nullptr) *ok = succeeded;
  return answer;
}

}  // namespace

PostgresTestDatabase::PostgresTestDatabase(PostgresTestCluster& cluster) {
  if (!cluster.available()) {
    why_not_ = cluster.why_not();
    return;
  }
  cluster_uri_ = cluster.uri();
  // The process and a random number: tests of one run share the cluster, and a run that
  // was cut short may have left its schemas behind.
  std::random_device random;
  schema_ = "test_" + std::to_string(::getpid()) + "_" + std::to_string(random() % 1000000000);
  bool ok = false;
  const std::string error = RunOnce(cluster_uri_, "CREATE SCHEMA " + schema_, &ok);
  if (!ok) {
    why_not_ = "cannot make a schema for the test: " + error;
    return;
  }
  uri_ = cluster_uri_ + (cluster_uri_.find('?') == std::string::npos ? "?" : "&") +
         "options=-csearch_path%3D" + schema_;
}

PostgresTestDatabase::~PostgresTestDatabase() {
  if (!schema_.empty() && !cluster_uri_.empty()) {
    RunOnce(cluster_uri_, "DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
  }
}

std::string PostgresTestDatabase::Query(const std::string& sql) const {
  return RunOnce(uri_, sql);
}

}  // namespace vanguard
