#pragma once

#include <boost/asio/ip/address.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vanguard::backend {

// Keeps count of the open connections, in all and per client address (an IPv6 client by
// its /64 network, which is what one subscriber gets), so that neither one client nor a
// crowd of them can take the descriptors every other client needs. A connection holds its
// place with a Ticket for as long as it is open.
//
// At the total cap a newcomer still gets in while some connection is only waiting for a
// request (idle between two, or still sending its first): the one that has waited longest
// is asked to close. A crowd of half-sent requests thus only ever pushes out itself, and a
// client that sends its request at once is served however many of them there are.
class ConnectionLimits final {
 public:
  class Ticket final {
   public:
    ~Ticket();
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;

    // Called at most once per Waiting(), on the thread that admits the newcomer, when this
    // connection is to make room; it must close the connection if it is still waiting.
    void OnEvict(std::function<void()> evict);
    void Waiting();
    void Busy();

   private:
    friend class ConnectionLimits;
    Ticket(ConnectionLimits& limits, std::string key);

    ConnectionLimits& limits_;
    const std::string key_;
    std::function<void()> evict_;
    std::list<Ticket*>::iterator place_;
    bool waiting_ = false;
  };

  // 0 for either: no cap.
  ConnectionLimits(size_t total, size_t per_address);

  // A ticket while one more connection from this address fits; empty when none does.
  std::unique_ptr<Ticket> Admit(const boost::asio::ip::address& address);

  size_t open() const;
  // Connections closed so far to make room for a newcomer.
  uint64_t evicted() const;

 private:
  mutable std::mutex mutex_;
  const size_t total_;
  const size_t per_address_;
  size_t open_ = 0;
  uint64_t evicted_ = 0;
  std::unordered_map<std::string, size_t> per_key_;
  std::list<Ticket*> waiting_;  // the longest waiting first
};

}  // namespace vanguard::backend
