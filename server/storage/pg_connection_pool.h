#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/storage/pg_connection.h"

namespace vanguard::backend {

// A node's connections to the database server, at most `most` at once; a caller takes one
// for an operation and gives it back. A lost connection is dropped, never handed out again.
//
// Once a connection is lost or cannot be made, the pool is faulted: it drops its idle
// connections (they went with the server), callers are refused at once (StorageUnavailable)
// rather than each waiting out a connect timeout, and a thread of its own tries the server
// twice a second until it answers again, so that service comes back by itself.
class PgConnectionPool final {
 public:
  class Lease final {
   public:
    Lease(PgConnectionPool& pool, std::unique_ptr<PgConnection> connection)
        : pool_(pool), connection_(std::move(connection)) {}
    ~Lease() { pool_.Give(std::move(connection_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    PgConnection& operator*() const { return *connection_; }
    PgConnection* operator->() const { return connection_.get(); }

   private:
    PgConnectionPool& pool_;
    std::unique_ptr<PgConnection> connection_;
  };

  // Throws StorageUnavailable when the first connection cannot be made.
  PgConnectionPool(PgConnection::Settings settings, size_t most);
  ~PgConnectionPool();
  PgConnectionPool(const PgConnectionPool&) = delete;
  PgConnectionPool& operator=(const PgConnectionPool&) = delete;

  // Waits up to the connect timeout for a free connection (StorageBusy after it).
  Lease Take();

  // Why the database cannot be used now; none while it answers.
  std::optional<std::string> Fault() const;
  // A connection was lost under a caller (which tells it here).
  void Faulted(const std::string& why);
  // Closes the idle connections, which may have been lost with one in use.
  void DropIdle();

 private:
  void Give(std::unique_ptr<PgConnection> connection);
  std::unique_ptr<PgConnection> Connect();
  void Watch();

  const PgConnection::Settings settings_;
  const size_t most_;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  std::condition_variable watch_woken_;
  std::vector<std::unique_ptr<PgConnection>> idle_;
  size_t open_ = 0;
  std::optional<std::string> fault_;
  bool stopping_ = false;
  std::thread watcher_;
};

}  // namespace vanguard::backend
