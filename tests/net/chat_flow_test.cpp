// The public chat as players meet it: the game's ChatMaster on one side and a second
// player's chat connection on the other, both against one running vanguard-server (and the
// game alone over its own in-process backend).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/localization.h"
#include "engine/platform.h"
#include "engine/subscription.h"
#include "engine/text_format.h"
#include "net/online_services.h"
#include "net/web_socket_chat_client.h"
#include "online/chat_master.h"
#include "online/server_master.h"
#include "progress/user_data.h"
#include "server/http/http_backend_client.h"
#include "support/server_program.h"
#include "support/test_certificates.h"
#include "support/test_device.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kOtherDevice = "second-player-device";

// Another player: logged in to the same server by its own device, on the chat through the
// same transport the game uses, serviced by the test.
struct OtherPlayer {
  std::string openId;
  std::unique_ptr<WebSocketChatClient> chat;
  std::vector<ChatClient::Line> lines;
  bool subscribed = false;
};

class ChatFlowTest : public ::testing::Test {
 protected:
  ChatFlowTest() {
    Platform::SetDevice(&device);
    ChatMaster::specialMessages.clear();
  }
  ~ChatFlowTest() override {
    OnlineServices::Unregister();
    received.reset();
    test.reset();
    Platform::SetDevice(nullptr);
  }

  // The game logged in to the running server and joined to the channel.
  // These flows send faster than anyone types: the server's chat metering (tested on its own)
  // is off unless a test asks for flags of its own.
  void JoinOverTheServer(const std::vector<std::string>& serverFlags = {"--chat-burst", "0"}) {
    port = program.Start(serverFlags);
    ASSERT_NE(port, 0);
    server().uuid = device.uniqueIdentifier;
    server().nickname = "Tester";
    // The program's own wiring for --server URL.
    OnlineServices::Register(Endpoint(), folder.Path());
    server().Initialize();
    ASSERT_TRUE(Login());
    Listen();
    ASSERT_TRUE(JoinChat());
  }

  // Over TLS once the test has made an authority (what --server https://localhost:PORT
  // --server-ca FILE sets up).
  backend::HttpEndpoint Endpoint() const {
    if (certificates) return {"localhost", port, "", true, certificates->authority()};
    return {"127.0.0.1", port, ""};
  }
  ServerMaster& server() { return ServerMaster::Instance(); }
  ChatMaster& chat() { return ChatMaster::Instance(); }

  void Listen() {
    received = std::make_unique<Subscription>(ChatMaster::NewChatUpdated.Subscribe(
        [this](const ChatData& data) { lines.push_back(data); }));
  }

  bool Login() {
    std::optional<bool> result;
    server().AccessEvent([&](bool success, const std::string&) { result = success; });
    FramesUntil([&] { return result.has_value(); });
    return result.value_or(false);
  }

  bool JoinChat() {
    std::optional<bool> result;
    chat().Initialize([&](bool success) { result = success; });
    FramesUntil([&] { return result.has_value(); });
    return result.value_or(false);
  }

  // Held by pointer: its chat's listener points back at it.
  std::unique_ptr<OtherPlayer> JoinAnotherPlayer(const std::string& nickname, int32_t stage) {
    auto player = std::make_unique<OtherPlayer>();
    OtherPlayer& other = *player;
    backend::HttpBackendClient http(Endpoint());
    const backend::BackendReply login = http.Call(
        "/login",
        {{"device_id", std::string(kOtherDevice)}, {"nickname", nickname}, {"language", "English"}},
        "");
    EXPECT_EQ(login.status, 200) << login.body.dump();
    other.openId = login.body.value("open_id", "");
    other.chat = std::make_unique<WebSocketChatClient>(Endpoint(), login.body.value("token", ""));
    ChatClient::Listener listener;
    OtherPlayer* self = player.get();
    listener.connected = [self] {
      self->chat->Subscribe(std::string(ChatMaster::defaultChannelName), ChatMaster::historyCount);
    };
    listener.subscribed = [self](const std::string&) { self->subscribed = true; };
    listener.messages = [self](const std::string&, const std::vector<ChatClient::Line>& batch) {
      self->lines.insert(self->lines.end(), batch.begin(), batch.end());
    };
    other.chat->SetListener(std::move(listener));
    other.chat->Connect(std::string(ChatMaster::chatAppId), std::string(ChatMaster::chatAppVersion),
                        other.openId + "," + nickname + "," + std::to_string(stage));
    return player;
  }

  // Frames of the game (and servicing of the other player) in real time until the
  // condition holds or ten seconds pass.
  template <class Condition>
  bool FramesUntil(Condition condition, OtherPlayer* other = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
      test->Step(1);
      if (other != nullptr) other->chat->Service();
      std::this_thread::sleep_for(1ms);
    }
    return condition();
  }

  // A little more time in which nothing further may arrive.
  void Settle(OtherPlayer* other = nullptr) {
    const auto until = std::chrono::steady_clock::now() + 300ms;
    FramesUntil([&] { return std::chrono::steady_clock::now() >= until; }, other);
  }

  TempFolder folder;
  ServerProgram program{folder.Path()};
  uint16_t port = 0;
  TestDevice device;
  std::unique_ptr<TestWorld> test = std::make_unique<TestWorld>();
  std::vector<ChatData> lines;
  std::unique_ptr<Subscription> received;
  std::optional<TestCertificates> certificates;
};

TEST_F(ChatFlowTest, OverTlsTheGameLogsInAndChatsWithTheOperatorsAuthority) {
  certificates.emplace(folder.Path());
  const TestCertificates::Issued issued = certificates->Issue("localhost");
  UserData::Instance().SetLastClearedStage(3);
  JoinOverTheServer({"--tls-cert", issued.certificate.string(), "--tls-key", issued.key.string()});
  EXPECT_FALSE(server().openid.empty());
  std::unique_ptr<OtherPlayer> owner = JoinAnotherPlayer("Wanderer", 7);
  OtherPlayer& other = *owner;
  ASSERT_TRUE(FramesUntil([&] { return other.subscribed; }, &other));

  chat().SendMessage("sealed");
  ASSERT_TRUE(FramesUntil([&] { return !other.lines.empty() && !lines.empty(); }, &other));
  EXPECT_EQ(other.lines.back().sender, server().openid + ",Tester,3");
  EXPECT_EQ(other.lines.back().message, "sealed");
  EXPECT_EQ(lines.back().message, "sealed");
}

TEST_F(ChatFlowTest, LinesGoBothWaysWithTheSendersNicknameAndStage) {
  UserData::Instance().SetLastClearedStage(42);
  JoinOverTheServer();
  std::unique_ptr<OtherPlayer> owner = JoinAnotherPlayer("Wanderer", 7);
  OtherPlayer& other = *owner;
  ASSERT_TRUE(FramesUntil([&] { return other.subscribed; }, &other));

  other.chat->Publish(std::string(ChatMaster::defaultChannelName), "hello from afar", 7);
  ASSERT_TRUE(FramesUntil([&] { return !lines.empty(); }, &other));
  EXPECT_EQ(lines[0].sender, other.openId + ",Wanderer,7");
  EXPECT_EQ(lines[0].message, "hello from afar");
  EXPECT_FALSE(lines[0].isSpecial);

  chat().SendMessage("greetings <color=#ff0000>back</color>");
  ASSERT_TRUE(FramesUntil(
      [&] {
        for (const auto& line : other.lines)
          if (line.message.find("greetings") == 0) return true;
        return false;
      },
      &other));
  const ChatClient::Line& mine = other.lines.back();
  EXPECT_EQ(mine.sender, server().openid + ",Tester,42");
  EXPECT_EQ(mine.message, "greetings <color=#ff0000>back</color>");
  // The device's identifier is the player's credential and never reaches other players.
  EXPECT_EQ(mine.sender.find(device.uniqueIdentifier), std::string::npos);
}

TEST_F(ChatFlowTest, EachLineShowsTheStageItsSenderHadWhenSendingIt) {
  UserData::Instance().SetLastClearedStage(42);
  JoinOverTheServer();
  std::unique_ptr<OtherPlayer> owner = JoinAnotherPlayer("Wanderer", 7);
  OtherPlayer& other = *owner;
  ASSERT_TRUE(FramesUntil([&] { return other.subscribed; }, &other));
  const std::string channel(ChatMaster::defaultChannelName);

  // Both climb on the connections they made at 42 and 7.
  UserData::Instance().SetLastClearedStage(57);
  chat().SendMessage("on 57 now");
  ASSERT_TRUE(FramesUntil([&] { return lines.size() == 1u && other.lines.size() == 1u; }, &other));
  EXPECT_EQ(other.lines[0].sender, server().openid + ",Tester,57");
  EXPECT_EQ(lines[0].sender, server().openid + ",Tester,57");  // one's own, as others see it
  other.chat->Publish(channel, "and me on 9", 9);
  ASSERT_TRUE(FramesUntil([&] { return lines.size() == 2u; }, &other));
  EXPECT_EQ(lines[1].sender, other.openId + ",Wanderer,9");

  // A later player's history keeps each line under the stage it was sent with.
  UserData::Instance().SetLastClearedStage(58);
  chat().SendMessage("58");
  ASSERT_TRUE(FramesUntil([&] { return lines.size() == 3u; }));
  std::unique_ptr<OtherPlayer> late = JoinAnotherPlayer("Latecomer", 1);
  ASSERT_TRUE(FramesUntil([&] { return late->lines.size() >= 3u; }, late.get()));
  EXPECT_EQ(late->lines[0].sender, server().openid + ",Tester,57");
  EXPECT_EQ(late->lines[2].sender, server().openid + ",Tester,58");
}

TEST_F(ChatFlowTest, AnnouncementsArriveLocalizedAndANicknamesFourthIsDropped) {
  JoinOverTheServer();
  std::unique_ptr<OtherPlayer> owner = JoinAnotherPlayer("Wanderer", 7);
  OtherPlayer& other = *owner;
  ASSERT_TRUE(FramesUntil([&] { return other.subscribed; }, &other));
  const std::string channel(ChatMaster::defaultChannelName);
  const std::string announcement = ChatMaster::SpecialGachaGrade4("Wanderer", "hero_torvald");
  for (int i = 0; i < 4; ++i) other.chat->Publish(channel, announcement, 7);
  other.chat->Publish(channel, "after the summons", 7);
  ASSERT_TRUE(FramesUntil(
      [&] { return !lines.empty() && lines.back().message == "after the summons"; }, &other));
  ASSERT_EQ(lines.size(), 4u) << "three announcements and the plain line";
  const std::string sentence = TextFormat::Format(
      Localize("message.specialgachagrade4"), {std::string("Wanderer"), Localize("hero_torvald")});
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(lines[i].isSpecial);
    EXPECT_EQ(lines[i].message, sentence);
  }
  EXPECT_NE(sentence.find("Wanderer"), std::string::npos);

  // An announcement in another player's name is refused by the server: nobody sees it.
  other.chat->Publish(channel, ChatMaster::SpecialGachaGrade4("Tester", "hero_torvald"), 7);
  other.chat->Publish(channel, "last", 7);
  ASSERT_TRUE(FramesUntil([&] { return lines.back().message == "last"; }, &other));
  EXPECT_EQ(lines.size(), 5u);
}

TEST_F(ChatFlowTest, AReconnectingPlayerGetsTheRecentHistory) {
  JoinOverTheServer();
  for (int i = 1; i <= 7; ++i) chat().SendMessage("line " + std::to_string(i));
  ASSERT_TRUE(FramesUntil([&] { return lines.size() == 7u; }));

  // The game's own reconnection (a new client, as every Initialize makes) hears the last
  // five again.
  lines.clear();
  ASSERT_TRUE(JoinChat());
  ASSERT_TRUE(FramesUntil([&] { return lines.size() >= 5u; }));
  Settle();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines.front().message, "line 3");
  EXPECT_EQ(lines.back().message, "line 7");

  std::unique_ptr<OtherPlayer> owner = JoinAnotherPlayer("Latecomer", 1);
  OtherPlayer& other = *owner;
  ASSERT_TRUE(FramesUntil([&] { return other.lines.size() >= 5u; }, &other));
  Settle(&other);
  ASSERT_EQ(other.lines.size(), 5u);
  EXPECT_EQ(other.lines.front().message, "line 3");
  EXPECT_EQ(other.lines.front().sender,
            server().openid + ",Tester," + std::to_string(UserData::Instance().LastClearedStage()));
}

TEST_F(ChatFlowTest, WithTheServerGoneTheChatReportsADisconnection) {
  JoinOverTheServer();
  EXPECT_EQ(chat().State(), ChatClient::State::ConnectedToFrontEnd);
  std::optional<bool> dropped;
  chat().initializeTaskDone = [&](bool success) { dropped = success; };
  ASSERT_EQ(program.Signal(SIGTERM), 0);
  ASSERT_TRUE(FramesUntil([&] { return dropped.has_value(); }));
  EXPECT_FALSE(*dropped);
  EXPECT_FALSE(JoinChat()) << "nothing to reconnect to";
}

TEST(EmbeddedChatFlowTest, TheGameAloneChatsThroughItsOwnBackend) {
  TempFolder folder;
  TestDevice device;
  TestWorld test;
  Platform::SetDevice(&device);
  ServerMaster& server = ServerMaster::Instance();
  server.uuid = device.uniqueIdentifier;
  server.nickname = "Solo";
  // The program's own wiring without a server.
  OnlineServices::Register(std::nullopt, folder.Path());
  server.Initialize();
  const auto frames = [&](auto condition) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
      test.Step(1);
      std::this_thread::sleep_for(1ms);
    }
    return condition();
  };
  // Before a login there is no session to join the chat with.
  std::optional<bool> early;
  ChatMaster::Instance().Initialize([&](bool success) { early = success; });
  ASSERT_TRUE(frames([&] { return early.has_value(); }));
  EXPECT_FALSE(*early);

  std::optional<bool> login;
  server.AccessEvent([&](bool success, const std::string&) { login = success; });
  ASSERT_TRUE(frames([&] { return login.has_value(); }));
  ASSERT_TRUE(*login);

  std::vector<ChatData> lines;
  Subscription received =
      ChatMaster::NewChatUpdated.Subscribe([&](const ChatData& data) { lines.push_back(data); });
  std::optional<bool> joined;
  ChatMaster::Instance().Initialize([&](bool success) { joined = success; });
  ASSERT_TRUE(frames([&] { return joined.has_value(); }));
  ASSERT_TRUE(*joined);
  ChatMaster::Instance().SendMessage("anyone there?");
  ASSERT_TRUE(frames([&] { return !lines.empty(); }));
  EXPECT_EQ(lines[0].message, "anyone there?");
  EXPECT_EQ(lines[0].sender,
            server.openid + ",Solo," + std::to_string(UserData::Instance().LastClearedStage()));
  // Further on, on the same connection: the line says where the player is now.
  UserData::Instance().SetLastClearedStage(UserData::Instance().LastClearedStage() + 30);
  ChatMaster::Instance().SendMessage("still here");
  ASSERT_TRUE(frames([&] { return lines.size() == 2u; }));
  EXPECT_EQ(lines[1].sender,
            server.openid + ",Solo," + std::to_string(UserData::Instance().LastClearedStage()));
  OnlineServices::Unregister();
  Platform::SetDevice(nullptr);
}

}  // namespace
}  // namespace vanguard
