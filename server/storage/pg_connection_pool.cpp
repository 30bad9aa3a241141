#include "server/storage/pg_connection_pool.h"

#include <utility>

namespace vanguard::backend {
namespace {

constexpr std::chrono::milliseconds kRetryEvery{500};

}  // namespace

PgConnectionPool::PgConnectionPool(PgConnection::Settings settings, size_t most)
    : settings_(std::move(settings)), most_(std::max<size_t>(1, most)) {
  idle_.push_back(PgConnection::Open(settings_));
  open_ = 1;
  watcher_ = std::thread([this] { Watch(); });
}

PgConnectionPool::~PgConnectionPool() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  watch_woken_.notify_all();
  watcher_.join();
}

PgConnectionPool::Lease PgConnectionPool::Take() {
  {
    std::unique_lock lock(mutex_);
    if (fault_) throw StorageUnavailable(*fault_);
    if (!freed_.wait_for(lock, settings_.connect_timeout,
                         [this] { return fault_ || !idle_.empty() || open_ < most_; })) {
      throw StorageBusy("every connection to the database is in use");
    }
    if (fault_) throw StorageUnavailable(*fault_);
    if (!idle_.empty()) {
      std::unique_ptr<PgConnection> connection = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(connection));
    }
    ++open_;
  }
  try {
    return Lease(*this, Connect());
  } catch (...) {
    {
      const std::lock_guard lock(mutex_);
      --open_;
    }
    freed_.notify_one();
    throw;
  }
}

std::unique_ptr<PgConnection> PgConnectionPool::Connect() {
  try {
    return PgConnection::Open(settings_);
  } catch (const StorageUnavailable& error) {
    Faulted(error.what());
    throw;
  }
}

void PgConnectionPool::Give(std::unique_ptr<PgConnection> connection) {
  {
    const std::lock_guard lock(mutex_);
    if (connection && !connection->broken() && !fault_) {
      idle_.push_back(std::move(connection));
    } else {
      --open_;
    }
  }
  freed_.notify_one();
  // A lost connection is closed outside the lock, as closing may take a moment.
  connection.reset();
}

std::optional<std::string> PgConnectionPool::Fault() const {
  const std::lock_guard lock(mutex_);
  return fault_;
}

void PgConnectionPool::Faulted(const std::string& why) {
  {
    const std::lock_guard lock(mutex_);
    if (!fault_) fault_ = why;
  }
  DropIdle();
  watch_woken_.notify_all();
}

void PgConnectionPool::DropIdle() {
  std::vector<std::unique_ptr<PgConnection>> dropped;
  {
    const std::lock_guard lock(mutex_);
    open_ -= idle_.size();
    dropped = std::move(idle_);
    idle_.clear();
  }
  freed_.notify_all();
}

void PgConnectionPool::Watch() {
  std::unique_lock lock(mutex_);
  for (;;) {
    watch_woken_.wait_for(lock, kRetryEvery, [this] { return stopping_; });
    if (stopping_) return;
    if (!fault_) continue;
    lock.unlock();
    std::unique_ptr<PgConnection> probe;
    try {
      probe = PgConnection::Open(settings_);
      probe->Run("SELECT 1");
    } catch (const StorageError&) {
      probe.reset();
    }
    lock.lock();
    if (probe && !probe->broken() && open_ < most_) {
      fault_.reset();
      idle_.push_back(std::move(probe));
      ++open_;
      freed_.notify_all();
    } else if (probe && !probe->broken()) {
      fault_.reset();
    }
  }
}

}  // namespace vanguard::backend
