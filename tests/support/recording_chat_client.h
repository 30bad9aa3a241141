#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "online/chat_client.h"

namespace vanguard {

// The chat transport as a test drives it: every call is recorded, and the service's
// answers are queued (by the test, or at once when the factory answers by itself) and
// raised on the next Service(), on the main loop, as the real transports raise them.
class RecordingChatClient final : public ChatClient {
 public:
  struct Published {
    std::string channel;
    std::string message;
    int32_t stage = 0;
  };

  // How the clients of one factory answer.
  struct Options {
    // Connect and Subscribe are answered on the next Service without the test's help.
    bool autoAnswer = true;
    // A published line comes back to this client once it has joined, sent by its user id
    // with the line's stage in place of the one it connected with.
    bool echo = true;
    // The channel's recent lines, answered on subscribing (the last historyCount).
    std::vector<Line> history;
  };

  // Makes ChatMaster's clients for as long as it lives (ChatMaster has none afterwards)
  // and keeps track of the latest one.
  class Factory final {
   public:
    Factory();
    ~Factory();
    Factory(const Factory&) = delete;
    Factory& operator=(const Factory&) = delete;

    Options& options();
    // The latest client made, or null once ChatMaster let it go.
    RecordingChatClient* latest() const;
    int32_t made() const;

    struct Shared;

   private:
    std::shared_ptr<Shared> shared_;
  };

  explicit RecordingChatClient(std::shared_ptr<Factory::Shared> shared);
  ~RecordingChatClient() override;

  void Connect(std::string appId, std::string appVersion, std::string userId) override;
  void Subscribe(std::string channel, int32_t historyCount) override;
  void Publish(std::string channel, std::string message, int32_t stage) override;
  void Service() override;
  State state() const override { return state_; }

  // Answers raised on the next Service.
  void AnswerConnect();
  void AnswerSubscribe();
  void Drop();
  void Deliver(std::vector<Line> lines);

  std::string connectedAppId;
  std::string connectedAppVersion;
  std::string userId;
  std::string subscribedChannel;
  int32_t subscribedHistoryCount = 0;
  int32_t subscribeCount = 0;
  std::vector<Published> published;

 private:
  std::shared_ptr<Factory::Shared> shared_;
  State state_ = State::Uninitialized;
  bool joined_ = false;
  std::vector<std::function<void()>> pending_;
};

}  // namespace vanguard
