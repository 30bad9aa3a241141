/*
 * Answers a chat client's calls from a queue of closures that a test can fill and release. Connect
 * and Subscribe note their arguments and, when the options say so, queue their own answers; the
 * Answer methods, Drop and Deliver add to the same queue, and Service raises what has gathered, in
 * order. The factory installs a maker in ChatMaster and shares one block of options and counters
 * with the clients it makes.
 */
#include "support/recording_chat_client.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "online/chat_master.h"

namespace vanguard {

// Held jointly by the factory, the maker given to ChatMaster and each client, so a client that
// outlives the factory can still read its options and clear `latest`.
struct RecordingChatClient::Factory::Shared {
  Options options;
  RecordingChatClient* latest = nullptr;
  int32_t made = 0;
};

RecordingChatClient::Factory::Factory() : shared_(std::make_shared<Shared>()) {
  ChatMaster::SetClientFactory([shared = shared_]() -> std::unique_ptr<ChatClient> {
    auto client = std::make_unique<RecordingChatClient>(shared);
    shared->latest = client.get();
    ++shared->made;
    return client;
  });
}

RecordingChatClient::Factory::~Factory() {
  ChatMaster::SetClientFactory({});
}

RecordingChatClient::Options& RecordingChatClient::Factory::options() {
  return shared_->options;
}

RecordingChatClient* RecordingChatClient::Factory::latest() const {
  return shared_->latest;
}

int32_t RecordingChatClient::Factory::made() const {
  return shared_->made;
}

RecordingChatClient::RecordingChatClient(std::shared_ptr<Factory::Shared> shared)
    : shared_(std::move(shared)) {}

RecordingChatClient::~RecordingChatClient() {
  // A newer client may already have taken the place, and its pointer has to survive the end of an
  // older one.
  if (shared_->latest == this) shared_->latest = nullptr;
}

void RecordingChatClient::Connect(std::string appId, std::string appVersion, std::string user) {
  connectedAppId = std::move(appId);
  connectedAppVersion = std::move(appVersion);
  userId = std::move(user);
  state_ = State::Connecting;
  pending_.push_back([this] {
    if (listener().stateChanged) listener().stateChanged(State::Connecting);
  });
  // Queued behind the Connecting event, so one Service raises Connecting first and
  // ConnectedToFrontEnd after it.
  if (shared_->options.autoAnswer) AnswerConnect();
}

void RecordingChatClient::Subscribe(std::string channel, int32_t historyCount) {
  subscribedChannel = std::move(channel);
  subscribedHistoryCount = historyCount;
  ++subscribeCount;
  if (shared_->options.autoAnswer) AnswerSubscribe();
}

void RecordingChatClient::Publish(std::string channel, std::string message, int32_t stage) {
  // Copies the message, since the echo below moves it away.
  published.push_back({channel, message, stage});
  // As the service sends it: the identity of the connection with the line's stage.
  const std::string sender = userId.substr(0, userId.rfind(',') + 1) + std::to_string(stage);
  // A user id "ann,3" publishing at stage 5 is echoed as "ann,5"; without a comma the sender is
  // the stage alone. Nothing comes back before the subscribe answer has been raised.
  if (shared_->options.echo && joined_) Deliver({{sender, std::move(message)}});
}

void RecordingChatClient::Service() {
  // Answers queued by a handler wait for the next Service, as on the wire.
  std::vector<std::function<void()>> raising = std::exchange(pending_, {});
  for (const auto& event : raising) event();
}

void RecordingChatClient::AnswerConnect() {
  pending_.push_back([this] {
    state_ = State::ConnectedToFrontEnd;
    if (listener().stateChanged) listener().stateChanged(state_);
    if (listener().connected) listener().connected();
  });
}

void RecordingChatClient::AnswerSubscribe() {
  pending_.push_back([this] {
    joined_ = true;
    // Copied because a handler may subscribe again during the first callback, which would change
    // the name under the second.
    const std::string channel = subscribedChannel;
    const std::vector<Line>& history = shared_->options.history;
    // With five lines of history, a count of 3 gives the last three, 10 gives all five and a
    // negative count gives none.
    const std::size_t count =
        std::min(history.size(), static_cast<std::size_t>(std::max(subscribedHistoryCount, 0)));
    const std::vector<Line> recent(history.end() - static_cast<std::ptrdiff_t>(count),
                                   history.end());
    if (listener().subscribed) listener().subscribed(channel);
    if (!recent.empty() && listener().messages) listener().messages(channel, recent);
  });
}

void RecordingChatClient::Drop() {
  pending_.push_back([this] {
    // Changed only when the event is raised, so state() still shows the old state between Drop and
    // Service.
    state_ = State::Disconnected;
    joined_ = false;
    if (listener().stateChanged) listener().stateChanged(state_);
    if (listener().disconnected) listener().disconnected();
  });
}

void RecordingChatClient::Deliver(std::vector<Line> lines) {
  pending_.push_back([this, lines = std::move(lines)] {
    if (listener().messages) listener().messages(subscribedChannel, lines);
  });
}

}  // namespace vanguard
