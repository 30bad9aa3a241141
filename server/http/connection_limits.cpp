/*
 * Counts connections under one mutex, in total and by address key. Admit takes a place and hands
 * out a Ticket, whose destructor gives the place back, so the limits must outlive their tickets.
 * Waiting and Busy move a Ticket in and out of the list from which Admit, at the total cap, picks
 * the one to evict.
 */
#include "server/http/connection_limits.h"

#include <utility>

namespace vanguard::backend {
namespace {

// A v4 client reached through a dual-stack socket is the same client as over v4.
std::string KeyOf(const boost::asio::ip::address& address) {
  // 2001:db8:1:2::5 and 2001:db8:1:2::9 share one 8-byte key; v4 keys have 4 bytes, so the two
  // kinds cannot collide.
  if (address.is_v6() && !address.to_v6().is_v4_mapped()) {
    const auto bytes = address.to_v6().to_bytes();
    return std::string(bytes.begin(), bytes.begin() + 8);
  }
  const auto bytes = address.is_v4() ? address.to_v4().to_bytes()
                                     : boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped,
                                                                        address.to_v6())
                                           .to_bytes();
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

ConnectionLimits::Ticket::Ticket(ConnectionLimits& limits, std::string key)
    : limits_(limits), key_(std::move(key)) {}

ConnectionLimits::Ticket::~Ticket() {
  const std::lock_guard lock(limits_.mutex_);
  // place_ is valid only while waiting_ is set; an evicted ticket has already left the list.
  if (waiting_) limits_.waiting_.erase(place_);
  --limits_.open_;
  const auto found = limits_.per_key_.find(key_);
  // Dropping the key at zero keeps the map from growing with every address ever seen.
  if (--found->second == 0) limits_.per_key_.erase(found);
}

void ConnectionLimits::Ticket::OnEvict(std::function<void()> evict) {
  const std::lock_guard lock(limits_.mutex_);
  evict_ = std::move(evict);
}

void ConnectionLimits::Ticket::Waiting() {
  const std::lock_guard lock(limits_.mutex_);
  if (waiting_) limits_.waiting_.erase(place_);
  place_ = limits_.waiting_.insert(limits_.waiting_.end(), this);
  waiting_ = true;
}

void ConnectionLimits::Ticket::Busy() {
  const std::lock_guard lock(limits_.mutex_);
  if (!waiting_) return;
  limits_.waiting_.erase(place_);
  waiting_ = false;
}

ConnectionLimits::ConnectionLimits(size_t total, size_t per_address)
    : total_(total), per_address_(per_address) {}

std::unique_ptr<ConnectionLimits::Ticket> ConnectionLimits::Admit(
    const boost::asio::ip::address& address) {
  std::string key = KeyOf(address);
  // Called only after the lock is released: it may let go of the last reference to a connection,
  // whose Ticket destructor takes the same mutex.
  std::function<void()> evict;
  {
    const std::lock_guard lock(mutex_);
    const auto found = per_key_.find(key);
    // Checked before the total, so an address at its own cap cannot push out anybody.
    if (per_address_ > 0 && found != per_key_.end() && found->second >= per_address_) {
      return nullptr;
    }
    if (total_ > 0 && open_ >= total_) {
      if (waiting_.empty()) return nullptr;
      Ticket* oldest = waiting_.front();
      waiting_.pop_front();
      // Off the list, it cannot be picked twice; its place stays counted until its destructor
      // runs.
      oldest->waiting_ = false;
      evict = oldest->evict_;
      ++evicted_;
    }
    ++open_;
    ++per_key_[key];
  }
  // The one that makes room closes on its own thread; until it has, the count runs one over.
  if (evict) evict();
  return std::unique_ptr<Ticket>(new Ticket(*this, std::move(key)));
}

size_t ConnectionLimits::open() const {
  const std::lock_guard lock(mutex_);
  return open_;
}

}  // namespace vanguard::backend

namespace vanguard::backend {

uint64_t ConnectionLimits::evicted() const {
  const std::lock_guard lock(mutex_);
  return evicted_;
}

}  // namespace vanguard::backend
