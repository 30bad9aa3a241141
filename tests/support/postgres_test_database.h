#pragma once

#include <string>

#include "support/postgres_test_cluster.h"

namespace vanguard {

// A database of a test's own within a cluster: an empty schema, dropped with everything
// in it when the test is done; uri() connects with that schema first on the search path,
// so that the backend's tables go there. Unavailable when the cluster is.
class PostgresTestDatabase final {
 public:
  explicit PostgresTestDatabase(PostgresTestCluster& cluster = PostgresTestCluster::Shared());
  ~PostgresTestDatabase();
  PostgresTestDatabase(const PostgresTestDatabase&) = delete;
  PostgresTestDatabase& operator=(const PostgresTestDatabase&) = delete;

  bool available() const { return !uri_.empty(); }
  const std::string& why_not() const { return why_not_; }
  const std::string& uri() const { return uri_; }
  const std::string& schema() const { return schema_; }

  // Runs SQL of the test's own (a fixture's setup, a check behind the storage's back) in
  // the schema; answers the first column of the first row, or the error's text.
  std::string Query(const std::string& sql) const;

 private:
  std::string cluster_uri_;
  std::string schema_;
  std::string uri_;
  std::string why_not_;
};

}  // namespace vanguard
