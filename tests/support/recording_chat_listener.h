#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "online/chat_client.h"

namespace vanguard {

// Keeps every event a chat client raises, in order, as the game's front would see them.
struct RecordingChatListener {
  std::vector<ChatClient::State> states;
  int connected = 0;
  int disconnected = 0;
  std::vector<std::string> subscribed;
  std::vector<std::string> unsubscribed;
  std::vector<ChatClient::Line> lines;
  int batches = 0;

  void Attach(ChatClient& client) {
    ChatClient::Listener listener;
    listener.stateChanged = [this](ChatClient::State state) { states.push_back(state); };
    listener.connected = [this] { ++connected; };
    listener.disconnected = [this] { ++disconnected; };
    listener.subscribed = [this](const std::string& channel) { subscribed.push_back(channel); };
    listener.unsubscribed = [this](const std::string& channel) { unsubscribed.push_back(channel); };
    listener.messages = [this](const std::string&, const std::vector<ChatClient::Line>& batch) {
      ++batches;
      lines.insert(lines.end(), batch.begin(), batch.end());
    };
    client.SetListener(std::move(listener));
  }

  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const ChatClient::Line& line : lines) texts.push_back(line.message);
    return texts;
  }
};

// Services the clients, as the main loop does every frame, until `done` holds; false when
// it still does not after `limit`.
inline bool ServiceUntil(std::initializer_list<ChatClient*> clients,
                         const std::function<bool()>& done,
                         std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    for (ChatClient* client : clients) client->Service();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace vanguard
