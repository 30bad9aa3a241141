#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "online/chat_client.h"

namespace vanguard {

// What both of the game's chat transports share: whatever thread learns of an outcome
// queues it here, and Service() raises it on the main loop, so the state the game reads and
// the events it gets always agree. A connection whose events pile up beyond
// pendingEventLimit (the main loop stopped servicing it) is given up: the rest is dropped
// and it reports itself disconnected.
class QueuedChatClient : public ChatClient {
 public:
  static constexpr size_t pendingEventLimit = 4096;

  ~QueuedChatClient() override;
  QueuedChatClient(const QueuedChatClient&) = delete;
  QueuedChatClient& operator=(const QueuedChatClient&) = delete;

  void Service() final;
  State state() const final { return state_; }

 protected:
  QueuedChatClient();

  // Main loop: moves to Connecting for a new attempt; false while one is under way or up.
  bool BeginConnecting();
  // Main loop: whether Subscribe and Publish can reach the service now.
  bool Usable() const;

  // Any thread. Each answers false once the connection is over (ended, or given up by the
  // limit): nothing more of it reaches the game.
  bool QueueConnected();
  bool QueueDisconnected();
  bool QueueSubscribed(std::string channel);
  bool QueueUnsubscribed(std::string channel);
  bool QueueMessages(std::string channel, std::vector<Line> lines);
  // A diagnostic for the debug log, written from Service().
  void QueueLog(std::string text);

  // Main loop, as the disconnection is raised: the transport lets go of the connection.
  virtual void Closed() {}

 private:
  enum class Kind { Connecting, Connected, Disconnected, Subscribed, Unsubscribed, Messages, Log };
  struct Pending {
    Kind kind;
    std::string text;  // the channel, or the log line
    std::vector<Line> lines;
  };

  bool Queue(Pending pending);

  State state_ = State::Uninitialized;  // main loop only
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

  std::mutex mutex_;
  std::deque<Pending> pending_;
  bool over_ = true;  // no connection is under way
};

}  // namespace vanguard
