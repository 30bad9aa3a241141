#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/core/backend_rules.h"
#include "server/storage/backend_storage.h"
#include "server/storage/chat_storage.h"

namespace vanguard::backend {

class MetricsRegistry;

// The public chat: one channel, its recent history and its subscribers. Both transports
// (the server's WebSocket and the game's embedded backend) go through here, so the rules
// on who may say what hold the same everywhere.
//
// A member joins with a session token and the chat identity "{openid},{nickname},{stage}";
// the openid and nickname must be the session's own account's and the stage a whole
// number from 0 to 1000000. Every line it publishes goes out with that checked identity
// as its sender, whatever the line itself claims. A line may bring the sender's stage as
// it is now (players climb for hours on one connection); it is checked the same way, and
// it stands for the member's later lines that bring none.
//
// Each account's lines are metered and its share of the kept history bounded (ChatRules);
// a banned account is not let in, and one banned while connected is refused from its next
// recheck on. Refusals go to the one refused only.
//
// Lines go through the chat's storage, which orders them (across every node that shares it)
// and feeds them back to each node's service, which hands them to its subscribers.
//
// Thread-safe. Deliveries are made under the service's lock, so every subscriber sees the
// lines in the one order the history keeps; a delivery must therefore only queue (never
// block, never call back into the service), which is also what keeps a slow or dead
// subscriber from stalling the others.
class ChatService final {
 public:
  static constexpr std::string_view channelName = "Channel 001";
  static constexpr std::string_view defaultAppId = "endless-vanguard-chat";
  static constexpr std::string_view specialMarker = "_isSpecial_";
  static constexpr size_t keptLineCount = ChatAllowance{}.kept_lines;
  static constexpr size_t maximumLineCodePoints = 60;
  static constexpr size_t maximumAnnouncementBytes = 160;
  static constexpr int64_t maximumStage = 1000000;

  struct Line {
    std::string sender;
    std::string message;
  };

  // `joined` is true for the one delivery made inside Subscribe: the channel's history
  // (possibly empty). Every later delivery carries newly published lines.
  using Delivery =
      std::function<void(const std::string& channel, bool joined, const std::vector<Line>& lines)>;
  // The account a session token belongs to; none for a missing, unknown or expired one.
  // It may throw StorageError.
  using Authenticator = std::function<std::optional<Account>(std::string_view token)>;

  // A refusal's reason, shown to the one who was refused; none when it was accepted.
  using Refusal = std::optional<std::string>;

  class Member;

  struct Joined {
    std::unique_ptr<Member> member;  // none when refused
    std::string refusal;
  };

  // `metrics`, when given, counts the lines refused for coming too often; it must outlive
  // the service. `storage` orders and keeps the lines, and meters them by the allowance it
  // was made with (one from `rules`); without one, they are kept in this process.
  explicit ChatService(Authenticator authenticator, ChatRules rules = {},
                       MetricsRegistry* metrics = nullptr,
                       std::unique_ptr<ChatStorage> storage = nullptr);
  ~ChatService();
  ChatService(const ChatService&) = delete;
  ChatService& operator=(const ChatService&) = delete;

  Joined Join(std::string_view token, std::string_view identity);

  // The channel's last lines, oldest first, at most `count`.
  std::vector<Line> History(size_t count) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// One joined connection. Destroying it leaves the channel; it keeps what it needs of the
// service alive, so the order in which a transport and the service go away does not matter.
class ChatService::Member final {
 public:
  ~Member();
  Member(const Member&) = delete;
  Member& operator=(const Member&) = delete;

  const std::string& identity() const { return identity_; }
  const std::string& nickname() const { return nickname_; }

  // Delivers up to historyCount recent lines (at most keptLineCount) as the first delivery,
  // before it returns, then every line published to the channel.
  Refusal Subscribe(std::string_view channel, int64_t historyCount, Delivery delivery);
  // The line goes to every subscriber, this member included when subscribed, sent by the
  // member's identity with `stage` in it when one is given.
  Refusal Publish(std::string_view channel, std::string_view message,
                  std::optional<int64_t> stage = std::nullopt);

 private:
  friend class ChatService;
  Member(std::shared_ptr<State> state, uint64_t id, std::string_view token, std::string_view openId,
         std::string nickname, std::string_view stage);

  // A refusal when the account may no longer speak (see ChatRules::recheck).
  Refusal Recheck();

  std::shared_ptr<State> state_;
  uint64_t id_;
  std::string token_;
  std::string openId_;
  std::chrono::steady_clock::time_point checked_;
  // "{openid},{nickname}," and the stage after it.
  std::string prefix_;
  std::string identity_;
  std::string nickname_;
};

}  // namespace vanguard::backend
