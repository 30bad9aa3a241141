#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vanguard {

// A throwaway PostgreSQL cluster (scripts/pg-throwaway.sh) for tests. Shared() is the one
// every test of a run uses: the cluster that ctest started for the whole run (its folder in
// VANGUARD_TEST_POSTGRES_DIR), or else one of this process's own, removed at its exit. A
// test that stops its database starts a cluster of its own instead.
//
// Without PostgreSQL's server programs there is no cluster: available() is false and
// why_not() says so, and the tests that need one skip.
class PostgresTestCluster final {
 public:
  // Starts a cluster in that folder (made when missing).
  explicit PostgresTestCluster(std::filesystem::path dir, bool remove_when_done = true);
  ~PostgresTestCluster();
  PostgresTestCluster(const PostgresTestCluster&) = delete;
  PostgresTestCluster& operator=(const PostgresTestCluster&) = delete;

  static PostgresTestCluster& Shared();
  // A folder of its own under the temporary folder, for a cluster of a test's own.
  static std::filesystem::path NewFolder();

  bool available() const { return uri_.has_value(); }
  const std::string& why_not() const { return why_not_; }
  // The libpq URI of its database.
  const std::string& uri() const { return *uri_; }

  // Stops the server (its data stays) and starts it again on the same port.
  bool Stop();
  bool Start();

 private:
  std::filesystem::path dir_;
  bool remove_when_done_;
  std::optional<std::string> uri_;
  std::string why_not_;
};

}  // namespace vanguard
