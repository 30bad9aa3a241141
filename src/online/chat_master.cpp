#include "online/chat_master.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "engine/debug_log.h"
#include "engine/localization.h"
#include "engine/text_format.h"
#include "online/server_master.h"
#include "progress/user_data.h"

namespace vanguard {
namespace {

ChatClientFactory& RegisteredFactory() {
  static ChatClientFactory factory;
  return factory;
}

std::vector<std::string> SplitAtPlus(const std::string& text) {
  std::vector<std::string> parts;
  for (std::size_t start = 0;;) {
    const std::size_t plus = text.find('+', start);
    parts.push_back(text.substr(start, plus - start));
    if (plus == std::string::npos) return parts;
    start = plus + 1;
  }
}

const char* StateName(ChatClient::State state) {
  switch (state) {
    case ChatClient::State::Uninitialized:
      return "Uninitialized";
    case ChatClient::State::Connecting:
      return "Connecting";
    case ChatClient::State::ConnectedToFrontEnd:
      return "ConnectedToFrontEnd";
    case ChatClient::State::Disconnecting:
      return "Disconnecting";
    case ChatClient::State::Disconnected:
      return "Disconnected";
  }
  return "Unknown";
}

}  // namespace

void ChatMaster::SetClientFactory(ChatClientFactory factory) {
  RegisteredFactory() = std::move(factory);
}

ChatMaster::ChatMaster() = default;
ChatMaster::~ChatMaster() = default;

void ChatMaster::Initialize(std::function<void(bool success)> taskDone) {
  // The engine has no switch for running in the background: the front end keeps stepping
  // the core only while it is in the foreground, and the chat reconnects on the next
  // opening of the popup after a drop.
  initializeTaskDone = std::move(taskDone);
  ServerMaster& server = ServerMaster::Instance();
  myNickname = server.openid + "," + server.nickname + "," +
               std::to_string(UserData::Instance().LastClearedStage());

  if (chatClient != nullptr && chatClient.get() == servicing_) {
    retiredClient_ = std::move(chatClient);
  } else {
    chatClient.reset();
  }
  failurePending_ = false;
  if (!RegisteredFactory()) {
    failurePending_ = true;
    return;
  }
  chatClient = RegisteredFactory()();
  if (!chatClient) {
    failurePending_ = true;
    return;
  }
  ChatClient* client = chatClient.get();
  // Events of a client that has been replaced meanwhile are not this game's any more.
  auto current = [this, client] { return chatClient.get() == client; };
  ChatClient::Listener listener;
  listener.stateChanged = [current](ChatClient::State state) {
    if (current()) Debug::Log(std::string("chat state: ") + StateName(state));
  };
  listener.connected = [this, current, client] {
    if (current()) OnConnected(client);
  };
  listener.disconnected = [this, current] {
    if (!current()) return;
    Debug::Log("서버에 연결이 끊어졌습니다.");
    Finish(false);
  };
  listener.subscribed = [this, current](const std::string& channel) {
    if (!current()) return;
    Debug::Log("chat subscribed: " + channel);
    Finish(true);
  };
  listener.unsubscribed = [this, current](const std::string& channel) {
    if (!current()) return;
    Debug::Log("chat unsubscribed: " + channel);
    Finish(false);
  };
  listener.messages = [this, current](const std::string&,
                                      const std::vector<ChatClient::Line>& lines) {
    for (const ChatClient::Line& line : lines) {
      // A handler may have reconnected meanwhile; the rest of the batch is the old one's.
      if (!current()) return;
      AddMessage(line.sender, line.message);
    }
  };
  client->SetListener(std::move(listener));
  client->Connect(std::string(chatAppId), std::string(chatAppVersion), myNickname);
}

void ChatMaster::OnConnected(ChatClient* client) {
  Debug::Log("서버에 연결되었습니다.");
  client->Subscribe(currentChannelName, historyCount);
}

void ChatMaster::Finish(bool success) {
  // Copied: the completion may start a new Initialize, which replaces it.
  const std::function<void(bool)> done = initializeTaskDone;
  if (done) done(success);
}

void ChatMaster::Update() {
  if (failurePending_) {
    failurePending_ = false;
    Debug::LogWarning("chat: no chat service in this run");
    Finish(false);
  }
  if (!chatClient) return;
  servicing_ = chatClient.get();
  servicing_->Service();
  servicing_ = nullptr;
  retiredClient_.reset();
}

ChatClient::State ChatMaster::State() const {
  return chatClient ? chatClient->state() : ChatClient::State::Uninitialized;
}

bool ChatMaster::SendMessage(const std::string& message) {
  if (message.empty()) return false;
  if (State() != ChatClient::State::ConnectedToFrontEnd) {
    Debug::Log("chat: not connected, line not sent");
    return false;
  }
  // The stage beside a sender's name is the one it has now, not the one it connected
  // with hours ago.
  chatClient->Publish(currentChannelName,
                      IsSpecial(message) ? message : CutToCharacters(message, maximumMessageLength),
                      UserData::Instance().LastClearedStage());
  return true;
}

void ChatMaster::AddMessage(const std::string& sender, const std::string& message) {
  const bool isSpecial = IsSpecial(message);
  std::string text = message;
  if (isSpecial) {
    const std::vector<std::string> parts = SplitAtPlus(message);
    if (parts.size() > 1 && ++specialMessages[parts[1]] > maximumSpecialMessages) return;
    // Marker, nickname, hero name key, sentence key; anything shorter is not shown.
    if (parts.size() < 4) return;
    text = TextFormat::Format(Localize(parts[3]), {parts[1], Localize(parts[2])});
  }
  NewChatUpdated.Invoke(ChatData{sender, std::move(text), isSpecial});
}

std::string ChatMaster::SpecialGachaGrade4(std::string_view nickname,
                                           std::string_view heroNameKey) {
  std::string line(specialMarker);
  line.append("+").append(nickname).append("+").append(heroNameKey).append("+");
  line.append(specialGachaGrade4Key);
  return line;
}

bool ChatMaster::IsSpecial(std::string_view message) {
  return message.find(specialMarker) != std::string_view::npos;
}

std::string ChatMaster::CutToCharacters(std::string_view text, int32_t length) {
  int32_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Every byte but a continuation byte (10xxxxxx) starts a character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == length) {
      return std::string(text.substr(0, i));
    }
  }
  return std::string(text);
}

}  // namespace vanguard
