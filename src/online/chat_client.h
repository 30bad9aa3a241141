#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vanguard {

// One connection to the chat service, as ChatMaster drives it: connect with a user id,
// subscribe with a history count, publish to a channel, and service once a frame. Whatever
// happens on the wire, every event below is raised from Service(), on the main loop, and
// never from inside another call.
class ChatClient {
 public:
  enum class State : int32_t {
    Uninitialized = 0,
    Connecting = 1,
    ConnectedToFrontEnd = 2,
    Disconnecting = 3,
    Disconnected = 4,
  };

  struct Line {
    // The sender's chat identity as the service set it from the sending session.
    std::string sender;
    std::string message;
  };

  struct Listener {
    std::function<void(State)> stateChanged;
    std::function<void()> connected;
    std::function<void()> disconnected;
    std::function<void(const std::string& channel)> subscribed;
    std::function<void(const std::string& channel)> unsubscribed;
    // A batch of lines of a channel, oldest first (the history on subscribing, then each
    // line as it is published).
    std::function<void(const std::string& channel, const std::vector<Line>& lines)> messages;
  };

  virtual ~ChatClient() = default;

  void SetListener(Listener listener) { listener_ = std::move(listener); }

  // Starts connecting; the outcome arrives as `connected` or `disconnected`.
  virtual void Connect(std::string appId, std::string appVersion, std::string userId) = 0;
  // Joins the channel once connected; answered by `subscribed` and a `messages` batch of
  // up to historyCount recent lines.
  virtual void Subscribe(std::string channel, int32_t historyCount) = 0;
  // Publishes a line with the sender's stage as it is now (the one in the user id is the
  // stage at connection); it comes back to every subscriber, this one included.
  virtual void Publish(std::string channel, std::string message, int32_t stage) = 0;
  // Sends what is pending and raises the events that arrived since the last call.
  virtual void Service() = 0;
  virtual State state() const = 0;

 protected:
  const Listener& listener() const { return listener_; }

 private:
  Listener listener_;
};

using ChatClientFactory = std::function<std::unique_ptr<ChatClient>()>;

}  // namespace vanguard
