#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "server/storage/chat_storage.h"
#include "server/storage/pg_connection.h"
#include "server/storage/pg_connection_pool.h"

namespace vanguard::backend {

// The public channel in a PostgreSQL database that every node of a cluster shares.
//
// A line takes the next number of one counter row, which it holds until it commits, so the
// numbers are given and become visible in one order with no gaps; its commit wakes every
// node with a NOTIFY. Each node listens on a connection of its own and, when woken (or a
// second after it last looked), reads the lines after the last one it fed, so a node that
// lost the database and finds it again carries on from where it was: nothing is fed twice
// and nothing is skipped. The allowance is one row per account, the kept history a flag on
// the lines, both decided in the append's one transaction, so they hold whichever node the
// account's lines come through.
class PostgresChatStorage final : public ChatStorage {
 public:
  // Lines no longer kept for newcomers are deleted once this many newer ones have come: a
  // node may be away from the database for that long and still catch up line by line.
  static constexpr int64_t keptForCatchingUp = 10000;

  // Creates the chat's tables when the database has none. Throws StorageError when the
  // database cannot be reached.
  PostgresChatStorage(PgConnection::Settings settings, const ChatAllowance& allowance);
  ~PostgresChatStorage() override;
  PostgresChatStorage(const PostgresChatStorage&) = delete;
  PostgresChatStorage& operator=(const PostgresChatStorage&) = delete;

  void Open(Feed feed) override;
  void Close() override;
  ChatAppendOutcome Append(std::string_view open_id, std::string_view sender,
                           std::string_view message) override;

 private:
  void Listen();
  // Feeds what came after the last line fed; false when the database could not be read.
  bool CatchUp();
  template <typename Work>
  auto Read(Work&& work);
  bool Wait(int socket, int milliseconds);

  const PgConnection::Settings settings_;
  const ChatAllowance allowance_;
  PgConnectionPool pool_;
  Feed feed_;
  int64_t last_seq_ = 0;  // the listener's own
  bool restarted_ = false;
  std::atomic<bool> stopping_{false};
  int wake_[2] = {-1, -1};  // a pipe that ends the listener's wait
  std::mutex close_mutex_;
  std::thread listener_;
};

}  // namespace vanguard::backend
