// The chat of the game's own backend, over the real core: the same events as over the
// network, raised only from Service().
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "net/embedded_backend_client.h"
#include "net/embedded_chat_client.h"
#include "server/core/backend_core.h"
#include "server/core/chat_service.h"
#include "server/storage/sqlite_backend_storage.h"
#include "support/recording_chat_listener.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

using backend::ChatService;
const std::string kChatChannel(ChatService::channelName);
const std::string kChatAppId(ChatService::defaultAppId);

// The clients share one core, so a line published by one can reach another. A login through the
// core gives each client its own session token.
class EmbeddedChatClientTest : public ::testing::Test {
 protected:
  struct Chat {
    std::unique_ptr<EmbeddedChatClient> client;
    RecordingChatListener events;
    std::string identity;
  };

  // Logs a player in by calling the core directly, then builds the client on the token from the
  // reply. The identity is three fields joined by commas, so Ana's is her open_id followed by
  // ",Ana,3". The pair lives on the heap, so the recorder keeps one address after Attach.
  std::unique_ptr<Chat> Make(const std::string& device, const std::string& nickname) {
    const backend::BackendReply login = core_.Handle(
        "/login", {{"device_id", device}, {"nickname", nickname}, {"language", "English"}}, "");
    // EXPECT and not ASSERT, because ASSERT returns without a value and this method returns one.
    // After a refused login the missing fields fall back to empty strings.
    EXPECT_EQ(login.status, 200);
    auto chat = std::make_unique<Chat>();
    chat->client =
        std::make_unique<EmbeddedChatClient>(core_.chat(), login.body.value("token", ""));
    chat->events.Attach(*chat->client);
    chat->identity = login.body.value("open_id", "") + "," + nickname + ",3";
    return chat;
  }

  // Declared before the core, so the core and its storage are destroyed before the folder that
  // holds the database file.
  TempFolder folder_;
  backend::BackendCore core_{std::make_unique<backend::SqliteBackendStorage>(folder_ / "b.db")};
};

TEST_F(EmbeddedChatClientTest, EventsComeOnlyFromServiceAndLinesComeBackToEveryone) {
  auto ana = Make("ana-device", "Ana");
  auto ben = Make("ben-device", "Ben");
  ana->client->Connect(kChatAppId, "1.0", ana->identity);
  // The state changes inside Connect itself; the events about it wait for Service, which then
  // reports Connecting and ConnectedToFrontEnd in one go.
  EXPECT_EQ(ana->client->state(), ChatClient::State::Connecting);
  EXPECT_EQ(ana->events.connected, 0);  // not before Service
  ana->client->Service();
  EXPECT_EQ(ana->events.states,
            (std::vector<ChatClient::State>{ChatClient::State::Connecting,
                                            ChatClient::State::ConnectedToFrontEnd}));
  EXPECT_EQ(ana->events.connected, 1);

  ana->client->Subscribe(kChatChannel, 5);
  // Published before the subscription has been answered: a single Service delivers both, and the
  // line arrives once.
  ana->client->Publish(kChatChannel, "first", 3);
  EXPECT_TRUE(ana->events.subscribed.empty());
  ana->client->Service();
  EXPECT_EQ(ana->events.subscribed, std::vector<std::string>{kChatChannel});
  ASSERT_EQ(ana->events.Messages(), std::vector<std::string>{"first"});
  EXPECT_EQ(ana->events.lines[0].sender, ana->identity);

  ben->client->Connect(kChatAppId, "1.0", ben->identity);
  ben->client->Service();
  ben->client->Subscribe(kChatChannel, 5);
  ben->client->Publish(kChatChannel, "second", 3);
  // This line names Ana but is sent by Ben, and it turns up in neither list of messages below.
  ben->client->Publish(kChatChannel, "_isSpecial_+Ana+hero_aldric+message.specialgachagrade4", 3);
  ben->client->Service();
  ana->client->Service();
  EXPECT_EQ(ben->events.Messages(), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(ana->events.Messages(), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(ana->events.lines[1].sender, ben->identity);
  EXPECT_EQ(ben->events.batches, 2);  // the history, then the new line
}

TEST_F(EmbeddedChatClientTest, RefusalsBecomeDisconnectionsAndUnsubscriptions) {
  auto ana = Make("ana-device", "Ana");
  auto ben = Make("ben-device", "Ben");

  ana->client->Connect("another-app", "1.0", ana->identity);
  ana->client->Service();
  EXPECT_EQ(ana->events.disconnected, 1);
  EXPECT_EQ(ana->client->state(), ChatClient::State::Disconnected);

  // The client holds the token of Ben's session, so an identity with Ana's open_id does not match
  // it and the connection is refused.
  ben->client->Connect(kChatAppId, "1.0", ana->identity);  // someone else's identity
  ben->client->Service();
  EXPECT_EQ(ben->events.disconnected, 1);
  EXPECT_EQ(ben->events.connected, 0);
  // Subscribing while disconnected raises no subscribed event, even after Service.
  ben->client->Subscribe(kChatChannel, 5);
  ben->client->Service();
  EXPECT_TRUE(ben->events.subscribed.empty());

  // A refused connection may be tried again, rightly this time.
  ben->client->Connect(kChatAppId, "1.0", ben->identity);
  ben->client->Service();
  EXPECT_EQ(ben->events.connected, 1);
  // A refused channel is reported through the unsubscribed event.
  ben->client->Subscribe("Channel 002", 5);
  ben->client->Service();
  EXPECT_EQ(ben->events.unsubscribed, std::vector<std::string>{"Channel 002"});
}

TEST_F(EmbeddedChatClientTest, AListenerMayDestroyTheClientFromItsCallback) {
  auto ana = Make("ana-device", "Ana");
  ChatClient::Listener listener;
  // Service() is still running when this destroys the client, so it must not touch its own members
  // once the callback returns.
  listener.connected = [&ana] { ana->client.reset(); };
  listener.disconnected = [] { ADD_FAILURE() << "nothing is raised after the client is gone"; };
  ana->client->SetListener(std::move(listener));
  ana->client->Connect(kChatAppId, "1.0", ana->identity);
  ana->client->Service();
  // Null here also proves that the connected callback ran.
  EXPECT_EQ(ana->client, nullptr);
}

// What the game does: the chat joins with the session the backend client's login made.
TEST(EmbeddedChatOverTheBackendClientTest, JoinsWithTheSessionOfTheLogin) {
  TempFolder folder;
  EmbeddedBackendClient backend(folder.Path());
  backend.SetIdentity("device-1");
  backend.SetNickname("Ana");
  backend.SetLanguage("English");
  std::string openId;
  bool answered = false;
  backend.Access([&](const std::string&, const std::string&, const std::string&,
                     const nlohmann::json& dictionary) {
    answered = true;
    openId = dictionary.value("open_id", "");
  });
  // The answer to Access arrives through the backend's Service, so the condition pumps it before
  // looking at the flag.
  ASSERT_TRUE(ServiceUntil({}, [&] {
    backend.Service();
    return answered;
  }));
  ASSERT_TRUE(backend.HasSession());

  // Built on the backend's own core, where the session token was made. Declared after the backend,
  // the chat is destroyed first and does not outlive that core.
  EmbeddedChatClient chat(backend.Core().chat(), backend.SessionToken());
  RecordingChatListener events;
  events.Attach(chat);
  // The last field is 0 here and 3 in the fixture above; the chat accepts both.
  chat.Connect(kChatAppId, "1.0", openId + ",Ana,0");
  chat.Service();
  EXPECT_EQ(events.connected, 1);
}

}  // namespace
}  // namespace vanguard
