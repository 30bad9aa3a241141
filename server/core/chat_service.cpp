#include "server/core/chat_service.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "server/core/backend_limits.h"

namespace vanguard::backend {
namespace {

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

bool IsStage(int64_t value) {
  return value >= 0 && value <= ChatService::maximumStage;
}

bool IsStage(std::string_view text) {
  if (text.empty() || text.size() > 7) return false;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return IsStage(value);
}

// Localization keys as the game writes them; anything else could not name a text anyway.
bool IsKey(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
  });
}

ChatService::Refusal CheckLine(std::string_view message, std::string_view nickname) {
  const std::optional<size_t> length = CodePointCount(message);
  if (!length) return "the line is not valid UTF-8";
  if (*length == 0) return "the line is empty";
  if (HasControlCharacter(message)) return "the line holds a control character";
  if (message.find(ChatService::specialMarker) == std::string_view::npos) {
    if (*length > ChatService::maximumLineCodePoints) {
      return "the line is longer than " + std::to_string(ChatService::maximumLineCodePoints) +
             " characters";
    }
    return std::nullopt;
  }
  // An announcement is the game's own sentence about its sender, so it may only ever
  // speak of the sender and name texts, never carry free words of its own.
  if (message.size() > ChatService::maximumAnnouncementBytes) return "the announcement is too long";
  const std::vector<std::string_view> parts = Split(message, '+');
  if (parts.size() != 4 || parts[0] != ChatService::specialMarker || !IsKey(parts[2]) ||
      !IsKey(parts[3])) {
    return "the announcement is malformed";
  }
  if (parts[1] != nickname) return "an announcement may only name its sender";
  return std::nullopt;
}

}  // namespace

struct ChatService::State {
  Authenticator authenticator;
  mutable std::mutex mutex;
  std::deque<Line> history;
  std::map<uint64_t, Delivery> subscribers;  // by member id, in the order they joined
  uint64_t nextId = 1;

  std::vector<Line> Recent(size_t count) const {
    count = std::min(count, history.size());
    return {history.end() - static_cast<std::ptrdiff_t>(count), history.end()};
  }
};

ChatService::ChatService(Authenticator authenticator) : state_(std::make_shared<State>()) {
  state_->authenticator = std::move(authenticator);
}

ChatService::~ChatService() = default;

ChatService::Joined ChatService::Join(std::string_view token, std::string_view identity) {
  std::optional<Account> account;
  try {
    if (!token.empty()) account = state_->authenticator(token);
  } catch (const StorageError&) {
    return {nullptr, "the backend's storage failed"};
  }
  if (!account) return {nullptr, "invalid or expired session token"};
  const std::vector<std::string_view> fields = Split(identity, ',');
  if (fields.size() != 3 || fields[0] != account->open_id || fields[1] != account->nickname ||
      !IsStage(fields[2])) {
    return {nullptr, "the chat identity is not this session's \"{openid},{nickname},{stage}\""};
  }
  uint64_t id = 0;
  {
    const std::lock_guard lock(state_->mutex);
    id = state_->nextId++;
  }
  return {std::unique_ptr<Member>(
              new Member(state_, id, fields[0], std::move(account->nickname), fields[2])),
          {}};
}

std::vector<ChatService::Line> ChatService::History(size_t count) const {
  const std::lock_guard lock(state_->mutex);
  return state_->Recent(count);
}

ChatService::Member::Member(std::shared_ptr<State> state, uint64_t id, std::string_view openId,
                            std::string nickname, std::string_view stage)
    : state_(std::move(state)),
      id_(id),
      prefix_(std::string(openId) + "," + nickname + ","),
      identity_(prefix_ + std::string(stage)),
      nickname_(std::move(nickname)) {}

ChatService::Member::~Member() {
  const std::lock_guard lock(state_->mutex);
  state_->subscribers.erase(id_);
}

ChatService::Refusal ChatService::Member::Subscribe(std::string_view channel, int64_t historyCount,
                                                    Delivery delivery) {
  if (channel != channelName) return "there is no channel \"" + std::string(channel) + "\"";
  if (historyCount < 0) return "the history count must not be negative";
  if (!delivery) return "nothing to deliver to";
  const std::lock_guard lock(state_->mutex);
  if (state_->subscribers.count(id_) != 0) return "already subscribed to this channel";
  const std::string name(channelName);
  delivery(name, true, state_->Recent(static_cast<size_t>(historyCount)));
  state_->subscribers.emplace(id_, std::move(delivery));
  return std::nullopt;
}

ChatService::Refusal ChatService::Member::Publish(std::string_view channel,
                                                  std::string_view message,
                                                  std::optional<int64_t> stage) {
  if (channel != channelName) return "there is no channel \"" + std::string(channel) + "\"";
  if (stage && !IsStage(*stage)) {
    return "the stage must be a whole number from 0 to " + std::to_string(maximumStage);
  }
  if (Refusal refusal = CheckLine(message, nickname_)) return refusal;
  if (stage) identity_ = prefix_ + std::to_string(*stage);
  const std::vector<Line> lines{{identity_, std::string(message)}};
  const std::string name(channelName);
  const std::lock_guard lock(state_->mutex);
  state_->history.push_back(lines.front());
  if (state_->history.size() > keptLineCount) state_->history.pop_front();
  for (const auto& [id, delivery] : state_->subscribers) delivery(name, false, lines);
  return std::nullopt;
}

}  // namespace vanguard::backend
