/*
 * Runs the one public chat channel: it admits members by session, checks what they say and passes
 * lines between them and a storage. A published line is not delivered directly; it goes to the
 * storage, which feeds lines back through Fed into the local history and out to the subscribers.
 * The service and its members share one State, whose mutex guards the history, the subscribers,
 * the closed flag and the metrics pointer. A member comes from Join, and may publish without
 * having subscribed.
 */
#include "server/core/chat_service.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "server/core/backend_limits.h"
#include "server/core/in_process_chat_storage.h"
#include "server/core/metrics_registry.h"

namespace vanguard::backend {
namespace {

// Keeps empty parts and returns at least one: "a,,b" gives "a", "", "b", and an empty text gives
// one empty part. The parts are views into the text, which must outlive them.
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
  // Seven digits at most keep the sum far from overflow, and the digit test below also refuses
  // signs and spaces, so "-1" and " 5" are no stages.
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
  // The marker anywhere in a line makes it an announcement. Ordinary words with the marker in
  // their midst therefore fail the exact match of the first part below, rather than pass as free
  // text.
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
  // The form is marker, sender, key, key, joined by "+", as in the marker followed by
  // "+Ann+hero.name+stage_up". Counting four parts works because Join admits no nickname that
  // holds a "+".
  const std::vector<std::string_view> parts = Split(message, '+');
  if (parts.size() != 4 || parts[0] != ChatService::specialMarker || !IsKey(parts[2]) ||
      !IsKey(parts[3])) {
    return "the announcement is malformed";
  }
  if (parts[1] != nickname) return "an announcement may only name its sender";
  return std::nullopt;
}

}  // namespace

using SteadyClock = std::chrono::steady_clock;

struct ChatService::State {
  explicit State(ChatRules chatRules) : rules(chatRules) {}

  Authenticator authenticator;
  ChatRules rules;
  MetricsRegistry* metrics = nullptr;
  // Orders, meters and keeps the lines; it outlives every member, which may still publish.
  std::unique_ptr<ChatStorage> storage;
  bool closed = false;  // the service is gone: nothing more is said
  mutable std::mutex mutex;
  // This node's copy of the kept history, as the storage feeds it.
  std::deque<ChatLine> history;
  std::map<uint64_t, Delivery> subscribers;  // by member id, in the order they joined
  uint64_t nextId = 1;

  std::vector<Line> Recent(size_t count) const {
    // Without this clamp, asking for more lines than are kept would step back past the beginning
    // of the history.
    count = std::min(count, history.size());
    std::vector<Line> recent;
    recent.reserve(count);
    for (auto line = history.end() - static_cast<std::ptrdiff_t>(count); line != history.end();
         ++line) {
      recent.push_back({line->sender, line->message});
    }
    return recent;
  }

  // What the storage hands on, lines of this node's members or of any other's.
  void Fed(const std::vector<ChatLine>& lines, bool restart) {
    // Held through the deliveries as well, so subscribers get the lines in the order they entered
    // the history. A delivery must therefore not subscribe, publish, read the history or destroy a
    // member on this thread: each of these takes the same mutex, which is not recursive.
    const std::lock_guard lock(mutex);
    if (closed) return;
    if (restart) {
      // A restart replaces the copy instead of adding to it, and subscribers are told nothing of
      // it.
      history.assign(lines.begin(), lines.end());
      while (history.size() > keptLineCount) history.pop_front();
      return;
    }
    std::vector<Line> fresh;
    fresh.reserve(lines.size());
    for (const ChatLine& line : lines) {
      KeepChatLine(history, line, keptLineCount);
      fresh.push_back({line.sender, line.message});
    }
    const std::string name(channelName);
    for (const auto& [id, delivery] : subscribers) delivery(name, false, fresh);
  }

  // The refusal of a line beyond the account's allowance, which says what the allowance is.
  Refusal TooOften() {
    {
      // The destructor clears the metrics pointer under this mutex, and a member may still publish
      // by then, so the pointer is tested and used within one lock.
      const std::lock_guard lock(mutex);
      if (metrics != nullptr) {
        metrics->Count("vanguard_rate_limit_refusals_total", {{"limit", "chat_lines"}});
      }
    }
    char allowance[96];
    std::snprintf(allowance, sizeof allowance,
                  "too many lines: %g at once, then %g a second, may be sent", rules.lines.burst,
                  rules.lines.per_second);
    return std::string(allowance);
  }
};

ChatService::ChatService(Authenticator authenticator, ChatRules rules, MetricsRegistry* metrics,
                         std::unique_ptr<ChatStorage> storage)
    : state_(std::make_shared<State>(rules)) {
  // Everything Fed and the members rely on is set before Open, since the storage may feed from
  // then on.
  state_->authenticator = std::move(authenticator);
  state_->metrics = metrics;
  state_->storage =
      storage ? std::move(storage) : std::make_unique<InProcessChatStorage>(rules.Allowance());
  // The storage stops feeding in the destructor, before the state can go.
  state_->storage->Open([state = state_.get()](const std::vector<ChatLine>& lines, bool restart) {
    state->Fed(lines, restart);
  });
}

// Members may outlive the service; what it lent them (its authenticator's owner, the
// metrics) may not, so it is taken back here.
ChatService::~ChatService() {
  {
    const std::lock_guard lock(state_->mutex);
    state_->closed = true;
    state_->metrics = nullptr;
  }
  // Called with the mutex released: Fed takes it too, so a Close that waits for a feed in progress
  // could otherwise never return. Such a feed finds the closed flag set and drops its lines.
  state_->storage->Close();
}

ChatService::Joined ChatService::Join(std::string_view token, std::string_view identity) {
  std::optional<Account> account;
  try {
    if (!token.empty()) account = state_->authenticator(token);
  } catch (const StorageError&) {
    return {nullptr, "the backend's storage failed"};
  }
  if (!account) return {nullptr, "invalid or expired session token"};
  if (account->banned) return {nullptr, "this account may not chat"};
  // Names from before the nickname rule was kept would split the identity wrongly.
  if (const auto problem = NicknameProblem(account->nickname)) {
    return {nullptr, *problem + "; choose another nickname to chat"};
  }
  // For the account "u1" named "Ann" only "u1,Ann,<stage>" passes. The client chooses nothing but
  // the stage, so it cannot speak under another's name.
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
              new Member(state_, id, token, fields[0], std::move(account->nickname), fields[2])),
          {}};
}

std::vector<ChatService::Line> ChatService::History(size_t count) const {
  const std::lock_guard lock(state_->mutex);
  return state_->Recent(count);
}

// Initializers run in the order the class declares its fields, so prefix_ has to be declared
// before identity_, which is built from it, and before nickname_, which empties the parameter.
ChatService::Member::Member(std::shared_ptr<State> state, uint64_t id, std::string_view token,
                            std::string_view openId, std::string nickname, std::string_view stage)
    : state_(std::move(state)),
      id_(id),
      token_(token),
      openId_(openId),
      checked_(SteadyClock::now()),
      prefix_(std::string(openId) + "," + nickname + ","),
      identity_(prefix_ + std::string(stage)),
      nickname_(std::move(nickname)) {}

ChatService::Member::~Member() {
  // Waits for a delivery in progress, so none reaches this member once the destructor has
  // returned. Erasing does nothing for a member that never subscribed.
  const std::lock_guard lock(state_->mutex);
  state_->subscribers.erase(id_);
}

ChatService::Refusal ChatService::Member::Subscribe(std::string_view channel, int64_t historyCount,
                                                    Delivery delivery) {
  if (channel != channelName) return "there is no channel \"" + std::string(channel) + "\"";
  if (historyCount < 0) return "the history count must not be negative";
  if (!delivery) return "nothing to deliver to";
  // One lock spans the history and the registration. A line fed in between would otherwise be
  // missing from both, or arrive twice if the two were swapped.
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
  if (Refusal refusal = Recheck()) return refusal;
  // A stage given with the line replaces the one in the identity: "u1,Ann,12" with stage 13 speaks
  // as "u1,Ann,13". It is kept for later lines only once the storage has taken this one, so a
  // refused line leaves 12.
  std::string sender = stage ? prefix_ + std::to_string(*stage) : identity_;
  ChatAppendOutcome outcome = ChatAppendOutcome::kAppended;
  try {
    // Called without the mutex, since a storage that feeds on the calling thread would enter Fed,
    // which locks it.
    outcome = state_->storage->Append(openId_, sender, message);
  } catch (const StorageError&) {
    return "the chat's storage failed; send the line again later";
  }
  if (outcome == ChatAppendOutcome::kTooOften) return state_->TooOften();
  identity_ = std::move(sender);
  return std::nullopt;
}

// Reads and writes checked_ without the mutex, as Publish does identity_, so one member must not
// publish from two threads at once.
ChatService::Refusal ChatService::Member::Recheck() {
  const auto now = SteadyClock::now();
  {
    const std::lock_guard lock(state_->mutex);
    if (state_->closed) return "the chat has closed";
  }
  if (now - checked_ < state_->rules.recheck) return std::nullopt;
  std::optional<Account> account;
  try {
    account = state_->authenticator(token_);
  } catch (const StorageError&) {
    return std::nullopt;  // the storage's trouble is no reason to silence anyone; next line
  }
  checked_ = now;
  if (!account || account->open_id != openId_) return "the session has ended; log in again";
  if (account->banned) return "this account may not chat";
  return std::nullopt;
}

}  // namespace vanguard::backend
