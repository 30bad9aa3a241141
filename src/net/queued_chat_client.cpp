/*
 * Carries chat events from whatever thread produced them to the main loop. The Queue methods
 * append to a deque under a mutex; Service() takes the whole deque, updates the state and calls
 * the listener with the lock released. state_ is the main loop's view of the connection, while
 * over_ flips as soon as an end is queued, so only log lines can follow it until the next attempt.
 */
#include "net/queued_chat_client.h"

#include <utility>

#include "engine/debug_log.h"

namespace vanguard {

QueuedChatClient::QueuedChatClient() = default;

QueuedChatClient::~QueuedChatClient() = default;

bool QueuedChatClient::BeginConnecting() {
  if (state_ == State::Connecting || state_ == State::ConnectedToFrontEnd) return false;
  // Set at once rather than in Service(), so Usable() already holds for calls made right after
  // this one.
  state_ = State::Connecting;
  const std::lock_guard lock(mutex_);
  over_ = false;
  pending_.push_back({Kind::Connecting, {}, {}});
  return true;
}

bool QueuedChatClient::Usable() const {
  return state_ == State::Connecting || state_ == State::ConnectedToFrontEnd;
}

bool QueuedChatClient::QueueConnected() {
  return Queue({Kind::Connected, {}, {}});
}

bool QueuedChatClient::QueueDisconnected() {
  return Queue({Kind::Disconnected, {}, {}});
}

bool QueuedChatClient::QueueSubscribed(std::string channel) {
  return Queue({Kind::Subscribed, std::move(channel), {}});
}

bool QueuedChatClient::QueueUnsubscribed(std::string channel) {
  return Queue({Kind::Unsubscribed, std::move(channel), {}});
}

bool QueuedChatClient::QueueMessages(std::string channel, std::vector<Line> lines) {
  return Queue({Kind::Messages, std::move(channel), std::move(lines)});
}

// Skips both over_ and the limit, so the reason for a failure still gets through after the
// connection has ended.
void QueuedChatClient::QueueLog(std::string text) {
  const std::lock_guard lock(mutex_);
  pending_.push_back({Kind::Log, std::move(text), {}});
}

bool QueuedChatClient::Queue(Pending pending) {
  const std::lock_guard lock(mutex_);
  if (over_) return false;
  // An end is accepted even when the queue is full.
  if (pending.kind == Kind::Disconnected) {
    over_ = true;
  } else if (pending_.size() >= pendingEventLimit) {
    // With 4096 events waiting, the next one is discarded and a log line and a Disconnected take
    // its place, leaving 4098 entries.
    over_ = true;
    pending_.push_back(
        {Kind::Log, "chat: too many events waited to be serviced; disconnected", {}});
    pending_.push_back({Kind::Disconnected, {}, {}});
    return false;
  }
  pending_.push_back(std::move(pending));
  return true;
}

void QueuedChatClient::Service() {
  std::deque<Pending> arrived;
  {
    const std::lock_guard lock(mutex_);
    // Events queued by a callback land in the emptied deque and wait for the next Service(). The
    // mutex is free by then, so queueing from a callback cannot deadlock.
    arrived.swap(pending_);
  }
  // A listener may destroy this client (a new Initialize replaces it): each callback is
  // copied before it runs, and nothing of this object is touched once it is gone.
  const std::weak_ptr<int> alive = alive_;
  const auto raise = [&alive](auto callback, auto&&... arguments) {
    if (callback) callback(arguments...);
    return !alive.expired();
  };
  for (Pending& event : arrived) {
    bool still = true;
    switch (event.kind) {
      case Kind::Connecting:
        still = raise(listener().stateChanged, State::Connecting);
        break;
      case Kind::Connected:
        state_ = State::ConnectedToFrontEnd;
        still = raise(listener().stateChanged, state_) && raise(listener().connected);
        break;
      case Kind::Disconnected:
        state_ = State::Disconnected;
        // Runs before the listeners, since either of them may destroy this object.
        Closed();
        still = raise(listener().stateChanged, state_) && raise(listener().disconnected);
        break;
      case Kind::Subscribed:
        still = raise(listener().subscribed, event.text);
        break;
      case Kind::Unsubscribed:
        still = raise(listener().unsubscribed, event.text);
        break;
      case Kind::Messages:
        still = raise(listener().messages, event.text, event.lines);
        break;
      case Kind::Log:
        Debug::LogWarning(event.text);
        break;
    }
    if (!still) return;
  }
}

}  // namespace vanguard
