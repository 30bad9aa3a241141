#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/class_event.h"
#include "engine/singleton_component.h"
#include "online/chat_client.h"

namespace vanguard {

// One accepted chat line: who sent it (the chat identity "{openid},{nickname},{stage}",
// with the stage the sender had when it sent the line),
// the text (announcements already turned into a sentence in this player's language) and
// whether it is an announcement. The identity leads with the account id, never the device
// id: that one is the login credential and must not reach other players.
struct ChatData {
  std::string sender;
  std::string message;
  bool isSpecial = false;
};

// The game's front to the public chat channel: connects when the game scene starts, joins
// "Channel 001", accepts the lines that arrive (turning announcements into sentences and
// dropping a nickname's fourth) and publishes the player's own. The connection is serviced
// from this component's Update, so every event and NewChatUpdated run on the main loop.
class ChatMaster final : public SingletonComponent<ChatMaster> {
 public:
  static constexpr std::string_view objectName = "ChatMaster";
  static constexpr std::string_view defaultChannelName = "Channel 001";
  // Build settings of the chat service.
  static constexpr std::string_view chatAppId = "endless-vanguard-chat";
  static constexpr std::string_view chatAppVersion = "1.0";
  static constexpr int32_t historyCount = 5;
  static constexpr int32_t maximumMessageLength = 60;  // characters, not bytes
  static constexpr int32_t maximumSpecialMessages = 3;
  static constexpr int32_t keptLineCount = 20;
  // Announcements the game posts itself: "_isSpecial_+{nickname}+{hero name key}+{sentence
  // key}". Receivers turn them into the sentence in their own language.
  static constexpr std::string_view specialMarker = "_isSpecial_";
  static constexpr std::string_view specialGachaGrade4Key = "message.specialgachagrade4";

  // Raised with each accepted line.
  static inline ClassEvent<ChatMaster, const ChatData&> NewChatUpdated;

  // The program decides which chat service the game uses; Initialize makes a new client
  // from here each time. Empty: no chat (every Initialize fails).
  static void SetClientFactory(ChatClientFactory factory);

  ChatMaster();
  ~ChatMaster() override;

  // Connects a new client under myNickname and joins the channel; taskDone hears whether
  // the channel was joined. Without a client factory it hears false on a later frame.
  void Initialize(std::function<void(bool success)> taskDone = {});
  // Publishes a line when connected, with the player's LastClearedStage as it is now.
  // Typed lines are cut to maximumMessageLength characters; announcements go whole, since
  // a cut one would show receivers a broken key. False when nothing was sent (an empty line,
  // or no joined channel).
  bool SendMessage(const std::string& message);
  // The connection's state, Uninitialized before the first Initialize.
  ChatClient::State State() const;

  // Accepts one received line (see NewChatUpdated); a malformed announcement is dropped.
  void AddMessage(const std::string& sender, const std::string& message);

  // The announcement of a top-grade summon.
  static std::string SpecialGachaGrade4(std::string_view nickname, std::string_view heroNameKey);
  static bool IsSpecial(std::string_view message);
  // The first `length` characters (UTF-8 code points) of `text`, never splitting one.
  static std::string CutToCharacters(std::string_view text, int32_t length);

  std::unique_ptr<ChatClient> chatClient;
  std::string myNickname;
  std::string currentChannelName{defaultChannelName};
  std::function<void(bool)> initializeTaskDone;
  // Announcements received per announcing nickname, for the whole run of the process.
  static inline std::map<std::string, int32_t> specialMessages;

 protected:
  void Update() override;

 private:
  void Finish(bool success);
  void OnConnected(ChatClient* client);

  // A client replaced while it was raising events lives until its Service returns.
  std::unique_ptr<ChatClient> retiredClient_;
  ChatClient* servicing_ = nullptr;
  // Initialize without a factory answers on the next frame, as a real client would.
  bool failurePending_ = false;
};

}  // namespace vanguard
