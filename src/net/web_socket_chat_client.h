#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "net/queued_chat_client.h"
#include "server/http/http_backend_client.h"

namespace vanguard {

// The chat over the network: a WebSocket to a backend server's "/chat", presenting the
// session of the game's backend client. The network runs on a thread of its own; every
// outcome (refused, unreachable, dropped, timed out) arrives as events through Service(),
// never as an exception or a wait, and the destructor returns promptly even when the server
// has vanished.
class WebSocketChatClient final : public QueuedChatClient {
 public:
  struct Timeouts {
    std::chrono::milliseconds connect = std::chrono::seconds(5);  // TCP, then the upgrade
    // With nothing heard for half of this the client pings; with nothing for all of it the
    // connection counts as lost.
    std::chrono::milliseconds idle = std::chrono::seconds(20);
    std::chrono::milliseconds close = std::chrono::seconds(1);  // the goodbye, on destruction
  };

  WebSocketChatClient(backend::HttpEndpoint endpoint, std::string sessionToken);
  WebSocketChatClient(backend::HttpEndpoint endpoint, std::string sessionToken, Timeouts timeouts);
  ~WebSocketChatClient() override;

  void Connect(std::string appId, std::string appVersion, std::string userId) override;
  void Subscribe(std::string channel, int32_t historyCount) override;
  void Publish(std::string channel, std::string message, int32_t stage) override;

 private:
  struct Io;
  std::unique_ptr<Io> io_;
};

}  // namespace vanguard
