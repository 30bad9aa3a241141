#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "net/queued_chat_client.h"
#include "server/core/chat_service.h"

namespace vanguard {

// The chat of the game's own backend: the in-process core's channel, joined with the
// session of the embedded backend client. It keeps the network transport's manners: every
// outcome, the lines this player publishes included, arrives through Service().
//
// The service must outlive the Connect call; after that the member keeps what it needs.
class EmbeddedChatClient final : public QueuedChatClient {
 public:
  EmbeddedChatClient(backend::ChatService& service, std::string sessionToken,
                     std::string_view appId = backend::ChatService::defaultAppId);
  ~EmbeddedChatClient() override;

  void Connect(std::string appId, std::string appVersion, std::string userId) override;
  void Subscribe(std::string channel, int32_t historyCount) override;
  void Publish(std::string channel, std::string message, int32_t stage) override;

 protected:
  void Closed() override;

 private:
  backend::ChatService& service_;
  const std::string token_;
  const std::string appId_;
  std::unique_ptr<backend::ChatService::Member> member_;
};

}  // namespace vanguard
