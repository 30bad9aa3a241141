/*
 * Carries the game's chat calls straight to an in-process chat service and queues each outcome as
 * an event or a log line. Connect has to succeed first, since it obtains the member that Subscribe
 * and Publish go through; Closed and the destructor give that member up.
 */
#include "net/embedded_chat_client.h"

#include <utility>

namespace vanguard {

EmbeddedChatClient::EmbeddedChatClient(backend::ChatService& service, std::string sessionToken,
                                       std::string_view appId)
    : service_(service), token_(std::move(sessionToken)), appId_(appId) {}

// Leaving the channel first: once the member is gone no delivery can still be under way.
EmbeddedChatClient::~EmbeddedChatClient() {
  member_.reset();
}

void EmbeddedChatClient::Connect(std::string appId, std::string /*appVersion*/,
                                 std::string userId) {
  if (!BeginConnecting()) return;
  // BeginConnecting has let this attempt start, so both refusals below queue a disconnect to give
  // it an outcome.
  if (appId != appId_) {
    QueueLog("chat: the server refused a connect: unknown app id");
    QueueDisconnected();
    return;
  }
  backend::ChatService::Joined joined = service_.Join(token_, userId);
  if (!joined.member) {
    QueueLog("chat: the server refused a connect: " + joined.refusal);
    QueueDisconnected();
    return;
  }
  member_ = std::move(joined.member);
  QueueConnected();
}

void EmbeddedChatClient::Subscribe(std::string channel, int32_t historyCount) {
  if (!member_ || state() == State::Disconnected) {
    return QueueLog("chat: not connected, so not subscribed to " + channel);
  }
  const backend::ChatService::Refusal refusal =
      member_->Subscribe(channel, historyCount,
                         [this](const std::string& name, bool joined,
                                const std::vector<backend::ChatService::Line>& lines) {
                           // A delivery with joined set and three lines queues the subscription,
                           // then one batch of three, so the channel is announced before its
                           // lines. They are copied because the vector is only lent by reference.
                           if (joined) QueueSubscribed(name);
                           std::vector<Line> batch;
                           batch.reserve(lines.size());
                           for (const backend::ChatService::Line& line : lines) {
                             batch.push_back({line.sender, line.message});
                           }
                           QueueMessages(name, std::move(batch));
                         });
  if (refusal) {
    QueueLog("chat: the server refused a subscribe: " + *refusal);
    // A refused publish is only logged, but here the game also gets an event for the channel it
    // asked for.
    QueueUnsubscribed(std::move(channel));
  }
}

void EmbeddedChatClient::Publish(std::string channel, std::string message, int32_t stage) {
  if (!member_ || state() == State::Disconnected) {
    return QueueLog("chat: not connected, so the line was not sent");
  }
  if (const backend::ChatService::Refusal refusal = member_->Publish(channel, message, stage)) {
    QueueLog("chat: the server refused a publish: " + *refusal);
  }
}

void EmbeddedChatClient::Closed() {
  // Without a member, Subscribe and Publish stop at their first test until another Connect joins.
  member_.reset();
}

}  // namespace vanguard
