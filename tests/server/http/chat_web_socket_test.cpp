// The chat over a real WebSocket: the vanguard-server program as an operator runs it, the
// in-process server where its knobs are needed, the game's client, and a raw client that
// sends what the game never would.
#include <signal.h>
#include <sys/wait.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "net/web_socket_chat_client.h"
#include "server/core/backend_core.h"
#include "server/core/chat_service.h"
#include "server/http/http_backend_client.h"
#include "server/http/http_server.h"
#include "server/storage/sqlite_backend_storage.h"
#include "support/child_program.h"
#include "support/loopback_endpoint.h"
#include "support/raw_chat.h"
#include "support/recording_chat_listener.h"
#include "support/server_program.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using backend::BackendCore;
using backend::ChatService;
using backend::HttpEndpoint;
using backend::HttpServer;
using nlohmann::json;
using namespace std::chrono_literals;

const std::string kChannel(ChatService::channelName);
const std::string kAppId(ChatService::defaultAppId);

struct Player {
  std::string token;
  std::string openId;
  std::string nickname;
  std::string Identity() const { return openId + "," + nickname + ",7"; }
};

Player FromLogin(const backend::BackendReply& reply, const std::string& nickname) {
  EXPECT_EQ(reply.status, 200) << reply.body;
  return {reply.body.value("token", ""), reply.body.value("open_id", ""), nickname};
}

json LoginBody(const std::string& device, const std::string& nickname) {
  return {{"device_id", device}, {"nickname", nickname}, {"language", "English"}};
}

// The game's side: a client, what it raised, and the steps the chat front takes.
struct GameChat {
  GameChat(uint16_t port, std::string token,
           WebSocketChatClient::Timeouts timeouts = WebSocketChatClient::Timeouts{})
      : client(std::make_unique<WebSocketChatClient>(LoopbackEndpoint(port), std::move(token),
                                                     timeouts)) {
    events.Attach(*client);
  }

  // Connects and joins; false (with the events kept for a look) when it does not get there.
  bool Join(const std::string& identity, const std::string& appId = kAppId, int history = 5) {
    client->Connect(appId, "1.0", identity);
    if (!ServiceUntil({client.get()}, [&] { return events.connected + events.disconnected > 0; }) ||
        events.connected == 0) {
      return false;
    }
    client->Subscribe(kChannel, history);
    return ServiceUntil({client.get()}, [&] { return !events.subscribed.empty(); });
  }

  std::unique_ptr<WebSocketChatClient> client;
  RecordingChatListener events;
};

// ---- the program --------------------------------------------------------------------

TEST(ChatWebSocketProgramTest, TwoGamesChatUnderTheServersSendersAndALaterOneGetsTheHistory) {
  TempFolder folder;
  ServerProgram server(folder.Path());
  const uint16_t port = server.Start();
  ASSERT_NE(port, 0);
  backend::HttpBackendClient http(LoopbackEndpoint(port));
  const Player ana = FromLogin(http.Call("/login", LoginBody("ana-device", "Ana"), ""), "Ana");
  const Player ben = FromLogin(http.Call("/login", LoginBody("ben-device", "Ben"), ""), "Ben");

  {
    GameChat anaChat(port, ana.token);
    GameChat benChat(port, ben.token);
    ASSERT_TRUE(anaChat.Join(ana.Identity())) << server.output();
    ASSERT_TRUE(benChat.Join(ben.Identity())) << server.output();
    EXPECT_EQ(anaChat.events.states,
              (std::vector<ChatClient::State>{ChatClient::State::Connecting,
                                              ChatClient::State::ConnectedToFrontEnd}));
    EXPECT_EQ(anaChat.client->state(), ChatClient::State::ConnectedToFrontEnd);

    anaChat.client->Publish(kChannel, "hello from " + ben.Identity(), 7);
    ASSERT_TRUE(ServiceUntil({anaChat.client.get(), benChat.client.get()}, [&] {
      return !benChat.events.lines.empty() && !anaChat.events.lines.empty();
    }));
    EXPECT_EQ(benChat.events.lines[0].sender, ana.Identity());
    EXPECT_EQ(benChat.events.lines[0].message, "hello from " + ben.Identity());
    EXPECT_EQ(anaChat.events.lines[0].sender, ana.Identity());  // one's own line comes back

    // An announcement about someone else and an overlong line are refused to their sender
    // only; the channel carries on.
    benChat.client->Publish(kChannel, "_isSpecial_+Ana+hero_aldric+message.specialgachagrade4", 7);
    benChat.client->Publish(kChannel, std::string(61, 'x'), 7);
    benChat.client->Publish(kChannel, "_isSpecial_+Ben+hero_aldric+message.specialgachagrade4", 7);
    ASSERT_TRUE(ServiceUntil({anaChat.client.get(), benChat.client.get()},
                             [&] { return anaChat.events.lines.size() == 2; }));
    EXPECT_EQ(anaChat.events.lines[1].message,
              "_isSpecial_+Ben+hero_aldric+message.specialgachagrade4");
    EXPECT_EQ(anaChat.events.lines[1].sender, ben.Identity());
  }

  // Coming back: a new connection is handed the recent lines first, oldest first.
  GameChat again(port, ben.token);
  ASSERT_TRUE(again.Join(ben.Identity(), kAppId, 5));
  ASSERT_TRUE(ServiceUntil({again.client.get()}, [&] { return again.events.lines.size() == 2; }));
  EXPECT_EQ(again.events.lines[0].message, "hello from " + ben.Identity());
  EXPECT_EQ(again.events.lines[1].sender, ben.Identity());
  EXPECT_EQ(again.events.subscribed, std::vector<std::string>{kChannel});
  again.client.reset();

  // Without a session, or with a forged one, there is no upgrade at all.
  RawChat none(port, "");
  EXPECT_EQ(none.handshake(), websocket::error::upgrade_declined);
  EXPECT_EQ(none.status(), 401u);
  RawChat forged(port, ana.token + "x");
  EXPECT_EQ(forged.status(), 401u);
  GameChat forgedGame(port, "forged-token");
  EXPECT_FALSE(forgedGame.Join(ana.Identity()));
  EXPECT_EQ(forgedGame.events.disconnected, 1);
  EXPECT_EQ(forgedGame.client->state(), ChatClient::State::Disconnected);

  // One line as each connection opens and one as it closes, and never a token or a line.
  ASSERT_TRUE(ServiceUntil({}, [&] {
    return server.output().find("chat 3 closed") != std::string::npos;
  })) << server.output();
  const std::string log = server.output();
  EXPECT_NE(log.find("chat 1 open"), std::string::npos) << log;
  EXPECT_NE(log.find("chat 1 closed"), std::string::npos) << log;
  EXPECT_EQ(log.find(ana.token), std::string::npos);
  EXPECT_EQ(log.find("hello from"), std::string::npos);
  EXPECT_EQ(log.find("hero_aldric"), std::string::npos);
  EXPECT_NE(log.find("GET /chat 401"), std::string::npos) << log;

  ServerProgram help(folder.Path() / "help");
  std::filesystem::create_directories(folder.Path() / "help");
  EXPECT_EQ(help.Run({"--help"}), 0);
  EXPECT_NE(help.output().find("--chat-app-id"), std::string::npos) << help.output();
}

// Peak resident memory of a process, in bytes.
size_t PeakMemory(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("VmHWM:")) return std::stoul(line.substr(6)) * 1024;
  }
  return 0;
}

TEST(ChatWebSocketProgramTest, AMemberThatStopsReadingCostsAtMostItsQueueInBytes) {
  TempFolder folder;
  ServerProgram server(folder.Path());
  // One publisher floods, so its lines go unmetered here; the metering is tested below.
  const uint16_t port = server.Start({"--chat-burst", "0"});
  ASSERT_NE(port, 0);
  backend::HttpBackendClient http(LoopbackEndpoint(port));
  const Player ana = FromLogin(http.Call("/login", LoginBody("ana-device", "Ana"), ""), "Ana");
  const Player ben = FromLogin(http.Call("/login", LoginBody("ben-device", "Ben"), ""), "Ben");

  constexpr int kStalled = 50;
  std::vector<std::unique_ptr<RawChat>> stalled;
  for (int i = 0; i < kStalled; ++i) {
    stalled.push_back(std::make_unique<RawChat>(port, ben.token, "/chat", 4096));
    ASSERT_TRUE(stalled.back()->Join(ben.Identity())) << i;
  }
  const size_t before = PeakMemory(server.pid());

  // Lines as long as they may be, far more than the socket buffers and the queue hold.
  RawChat publisher(port, ana.token);
  ASSERT_TRUE(publisher.Join(ana.Identity()));
  std::string text;
  for (int i = 0; i < 55; ++i) text += "가";
  for (int i = 0; i < 2000; ++i) {
    ASSERT_FALSE(publisher.Send(
        json{{"type", "publish"}, {"channel", kChannel}, {"message", text + std::to_string(i)}}));
    ASSERT_TRUE(publisher.ReadType("messages")) << i;
  }
  const size_t growth = PeakMemory(server.pid()) - before;
  // A default queue of 64 KiB, and some room for the allocator's own. Under
  // AddressSanitizer freed memory is held back in quarantine, so the peak says nothing
  // about the queue there; the drops below still hold.
#ifndef __SANITIZE_ADDRESS__
  EXPECT_LT(growth / kStalled, 160u * 1024) << growth << " bytes in all";
#else
  static_cast<void>(growth);
#endif

  ASSERT_TRUE(ServiceUntil({}, [&] {
    const std::string log = server.output();
    size_t dropped = 0;
    for (size_t at = log.find("(queue overflow)"); at != std::string::npos;
         at = log.find("(queue overflow)", at + 1)) {
      ++dropped;
    }
    return dropped == kStalled;
  })) << server.output();
}

// One request with its whole answer, headers included.
http::response<http::string_body> Post(uint16_t port, const std::string& path, const json& body,
                                       const std::string& token) {
  asio::io_context ioc;
  beast::tcp_stream stream(ioc);
  stream.expires_after(10s);
  stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
  http::request<http::string_body> request{http::verb::post, path, 11};
  request.set(http::field::host, "127.0.0.1");
  request.set(http::field::authorization, "Bearer " + token);
  request.body() = body.dump();
  request.prepare_payload();
  http::write(stream, request);
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  beast::error_code ec;
  http::read(stream, buffer, response, ec);
  return response;
}

// Another program holding the database's write lock for seconds must not stall what needs
// no write: the clock and the chat go on, and a write is told at once to come back later.
TEST(ChatWebSocketProgramTest, WhileAnotherProgramHoldsTheDatabaseTimeAndChatGoOnAndWritesAre503) {
  TempFolder folder;
  ServerProgram server(folder.Path());
  const uint16_t port = server.Start();
  ASSERT_NE(port, 0);
  backend::HttpBackendClient http(LoopbackEndpoint(port));
  const Player ana = FromLogin(http.Call("/login", LoginBody("ana-device", "Ana"), ""), "Ana");
  RawChat chat(port, ana.token);
  ASSERT_TRUE(chat.Join(ana.Identity()));

  const std::filesystem::path said = folder / "holder.out";
  struct Holder {
    pid_t pid;
    ~Holder() {
      if (pid > 0) ::kill(pid, SIGKILL), ::waitpid(pid, nullptr, 0);
    }
  } holder{ChildProgram::Spawn({VANGUARD_PROGRAM_database_lock_holder, server.db().string(), "6"},
                               said)};
  const auto holding = [&] { return ::waitpid(holder.pid, nullptr, WNOHANG) == 0; };
  ASSERT_TRUE(ServiceUntil({}, [&] {
    std::ifstream in(said);
    return std::string(std::istreambuf_iterator<char>(in), {}).find("locked") != std::string::npos;
  }));

  // More writes at once than the server has network threads.
  std::vector<http::response<http::string_body>> writes(8);
  std::vector<std::thread> writers;
  for (size_t i = 0; i < writes.size(); ++i) {
    writers.emplace_back([&, i] {
      writes[i] = Post(port, "/storage/save", {{"key", "k" + std::to_string(i)}, {"value", "v"}},
                       ana.token);
    });
  }
  std::this_thread::sleep_for(100ms);  // so that they are waiting for the database first

  const backend::BackendReply time = http.Call("/time", json::object(), ana.token);
  EXPECT_EQ(time.status, 200) << time.body;
  EXPECT_TRUE(holding()) << "the clock waited for the database";
  chat.Send(json{{"type", "publish"}, {"channel", kChannel}, {"message", "still here"}});
  const std::optional<json> echo = chat.ReadType("messages");
  ASSERT_TRUE(echo);
  EXPECT_EQ((*echo)["lines"][0]["message"], "still here");
  EXPECT_TRUE(holding()) << "the chat waited for the database";

  for (std::thread& writer : writers) writer.join();
  EXPECT_TRUE(holding()) << "the writes waited for the lock to go";
  for (const auto& write : writes) {
    EXPECT_EQ(write.result_int(), 503u) << write.body();
    EXPECT_EQ(std::string(write[http::field::retry_after]), "1");
  }

  int status = -1;
  ::waitpid(holder.pid, &status, 0);
  holder.pid = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Nothing of the refused writes was kept, and the same write now goes through.
  EXPECT_EQ(http.Call("/storage/load", {{"key", "k0"}}, ana.token).body["value"], "");
  const auto saved = Post(port, "/storage/save", {{"key", "k0"}, {"value", "v"}}, ana.token);
  EXPECT_EQ(saved.result_int(), 200u) << saved.body();
}

// ---- the in-process server ----------------------------------------------------------

class ChatWebSocketTest : public ::testing::Test {
 protected:
  uint16_t Serve(HttpServer::Options options = {}) {
    server_ = std::make_unique<HttpServer>(core_, options, &log_);
    server_->Start();
    return server_->port();
  }

  Player Login(const std::string& device, const std::string& nickname) {
    return FromLogin(core_.Handle("/login", LoginBody(device, nickname), ""), nickname);
  }

  std::string Log() {
    server_.reset();  // every connection closes, and says so
    return log_.str();
  }

  TempFolder folder_;
  // Unmetered, for the floods below; the chat's limits are tested on the program.
  BackendCore core_{std::make_unique<backend::SqliteBackendStorage>(folder_ / "b.db"),
                    BackendCore::Clock{}, backend::BackendRules::Lenient()};
  std::ostringstream log_;
  std::unique_ptr<HttpServer> server_;
};

TEST_F(ChatWebSocketTest, AWrongAppIdOrSomeoneElsesIdentityIsRefusedThenClosed) {
  HttpServer::Options options;
  options.chat_app_id = "our-own-chat";
  const uint16_t port = Serve(options);
  const Player ana = Login("ana-device", "Ana");
  const Player ben = Login("ben-device", "Ben");

  GameChat wrongApp(port, ana.token);
  EXPECT_FALSE(wrongApp.Join(ana.Identity(), kAppId));
  EXPECT_EQ(wrongApp.events.disconnected, 1);
  EXPECT_EQ(wrongApp.events.connected, 0);
  GameChat rightApp(port, ana.token);
  EXPECT_TRUE(rightApp.Join(ana.Identity(), "our-own-chat"));

  for (const std::string& identity :
       {ben.Identity(), ana.openId + ",Ben,7", ana.openId + ",Ana,-3", std::string("x")}) {
    RawChat raw(port, ana.token);
    ASSERT_FALSE(raw.handshake()) << raw.handshake().message();
    raw.Send(json{{"type", "connect"},
                  {"app_id", "our-own-chat"},
                  {"app_version", "1.0"},
                  {"user_id", identity}});
    const std::optional<json> refusal = raw.Read();
    ASSERT_TRUE(refusal) << identity;
    EXPECT_EQ(refusal->value("type", ""), "error") << *refusal;
    EXPECT_EQ(refusal->value("request", ""), "connect");
    EXPECT_FALSE(raw.Read());
    EXPECT_EQ(raw.error(), websocket::error::closed);
    EXPECT_EQ(raw.close_reason().code, websocket::close_code::policy_error);
  }

  // Elsewhere than /chat there is no WebSocket, whatever the session.
  RawChat elsewhere(port, ana.token, "/login");
  EXPECT_EQ(elsewhere.status(), 404u);
  const std::string log = Log();
  EXPECT_EQ(log.find(ana.token), std::string::npos);
  EXPECT_NE(log.find("(refused)"), std::string::npos) << log;
}

TEST_F(ChatWebSocketTest, GarbageAndOversizedFramesGetAnErrorOrACloseAndServingGoesOn) {
  HttpServer::Options options;
  options.chat_frame_limit = 1024;
  const uint16_t port = Serve(options);
  const Player ana = Login("ana-device", "Ana");

  RawChat raw(port, ana.token);
  ASSERT_FALSE(raw.handshake());
  struct Case {
    std::string frame;
    bool binary;
    std::string request;
  };
  const Case cases[] = {
      {"not json", false, "frame"},
      {"[1, 2]", false, "frame"},
      {R"({"kind": "connect"})", false, "frame"},
      {R"({"type": "dance"})", false, "dance"},
      {R"({"type": "publish", "channel": "Channel 001", "message": "hi"})", false, "publish"},
      {R"({"type": "connect"})", true, "frame"},
      {R"({"type": "connect", "app_id": 5})", false, "connect"},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(raw.Send(c.frame, c.binary));
    const std::optional<json> answer = raw.Read();
    ASSERT_TRUE(answer) << c.frame << ": " << raw.error().message();
    EXPECT_EQ(answer->value("type", ""), "error") << c.frame;
    EXPECT_EQ(answer->value("request", ""), c.request) << c.frame;
  }

  // Once let in, malformed requests are answered and the connection stays.
  RawChat member(port, ana.token);
  ASSERT_TRUE(member.Join(ana.Identity()));
  for (const json& frame : {json{{"type", "subscribe"}, {"channel", "Channel 002"}, {"history", 1}},
                            json{{"type", "subscribe"}, {"channel", kChannel}},
                            json{{"type", "publish"}, {"channel", kChannel}, {"message", ""}},
                            json{{"type", "connect"},
                                 {"app_id", kAppId},
                                 {"app_version", "1.0"},
                                 {"user_id", ana.Identity()}}}) {
    member.Send(frame);
    const std::optional<json> answer = member.Read();
    ASSERT_TRUE(answer) << frame;
    EXPECT_EQ(answer->value("type", ""), "error") << frame;
    EXPECT_EQ(answer->value("request", ""), frame["type"]) << *answer;
  }
  member.Send(json{{"type", "publish"}, {"channel", kChannel}, {"message", "still here"}});
  const std::optional<json> echoed = member.ReadType("messages");
  ASSERT_TRUE(echoed);
  EXPECT_EQ((*echoed)["lines"][0]["message"], "still here");
  EXPECT_EQ((*echoed)["lines"][0]["sender"], ana.Identity());

  // A frame beyond the limit ends that connection, and only that one.
  member.Send(
      json{{"type", "publish"}, {"channel", kChannel}, {"message", std::string(2000, 'x')}});
  EXPECT_FALSE(member.ReadType("never"));
  EXPECT_EQ(member.close_reason().code, websocket::close_code::too_big);

  RawChat next(port, ana.token);
  ASSERT_TRUE(next.Join(ana.Identity()));
  backend::HttpBackendClient http(LoopbackEndpoint(port));
  EXPECT_EQ(http.Call("/time", json::object(), ana.token).status, 200);
  EXPECT_NE(Log().find("(frame too large)"), std::string::npos);
}

TEST_F(ChatWebSocketTest, APublishMayBringTheSendersStageWhichMustBeAWholeNumberInRange) {
  const uint16_t port = Serve();
  const Player ana = Login("ana-device", "Ana");
  RawChat member(port, ana.token);
  ASSERT_TRUE(member.Join(ana.Identity()));  // at stage 7
  const std::string prefix = ana.openId + ",Ana,";
  struct Case {
    json stage;          // null: no "stage" field
    std::string sender;  // empty: refused
  };
  const Case cases[] = {
      {nullptr, prefix + "7"},
      {431, prefix + "431"},
      {nullptr, prefix + "431"},
      {1000000, prefix + "1000000"},
      {1000001, ""},
      {-5, ""},
      {3.5, ""},
      {"12", ""},
      {true, ""},
      {json::array({12}), ""},
      {18446744073709551615u, ""},
      {0, prefix + "0"},
  };
  for (const Case& c : cases) {
    json frame = {{"type", "publish"}, {"channel", kChannel}, {"message", "hi"}};
    if (!c.stage.is_null()) frame["stage"] = c.stage;
    ASSERT_FALSE(member.Send(frame));
    const std::optional<json> answer = member.Read();
    ASSERT_TRUE(answer) << frame;
    if (c.sender.empty()) {
      EXPECT_EQ(answer->value("type", ""), "error") << frame;
      EXPECT_EQ(answer->value("request", ""), "publish") << *answer;
    } else {
      ASSERT_EQ(answer->value("type", ""), "messages") << *answer;
      EXPECT_EQ((*answer)["lines"][0]["sender"], c.sender) << frame;
    }
  }
}

TEST_F(ChatWebSocketTest, AClientThatStopsReadingIsDroppedAndDelaysNoOneElse) {
  HttpServer::Options options;
  options.chat_queue_bytes = 16 * 1024;
  const uint16_t port = Serve(options);
  const Player ana = Login("ana-device", "Ana");
  const Player ben = Login("ben-device", "Ben");

  RawChat stalled(port, ben.token, "/chat", 4096);
  ASSERT_TRUE(stalled.Join(ben.Identity()));
  GameChat reader(port, ben.token);
  ASSERT_TRUE(reader.Join(ben.Identity(), kAppId, 0));

  // Lines as long as they may be, until far more than any socket buffer holds went out.
  ChatService::Joined publisher = core_.chat().Join(ana.token, ana.Identity());
  ASSERT_TRUE(publisher.member);
  std::string text;
  for (int i = 0; i < 55; ++i) text += "가";
  // In bursts the reader keeps up with, while the other one's queue only grows.
  constexpr int kLines = 3200;  // whole bursts
  constexpr int kBurst = 32;
  for (int i = 0; i < kLines;) {
    for (const int end = i + kBurst; i < end; ++i) {
      ASSERT_EQ(publisher.member->Publish(kChannel, text + std::to_string(i)), std::nullopt);
    }
    ASSERT_TRUE(ServiceUntil({reader.client.get()},
                             [&] { return reader.events.lines.size() == size_t(i); }))
        << reader.events.lines.size() << " of " << i;
  }
  EXPECT_EQ(reader.events.lines.back().message, text + std::to_string(kLines - 1));
  EXPECT_EQ(reader.events.disconnected, 0);

  // The one that never read was let go; a newcomer is served as before.
  GameChat newcomer(port, ana.token);
  EXPECT_TRUE(newcomer.Join(ana.Identity(), kAppId, 1));
  newcomer.client.reset();
  reader.client.reset();
  EXPECT_NE(Log().find("(queue overflow)"), std::string::npos) << log_.str();
}

TEST_F(ChatWebSocketTest, EveryWayTheServerFailsBecomesADisconnectionAndNothingHangs) {
  WebSocketChatClient::Timeouts quick;
  quick.connect = 300ms;
  quick.idle = 600ms;
  const Player ana = Login("ana-device", "Ana");

  // Nobody listening.
  uint16_t closedPort = 0;
  {
    asio::io_context ioc;
    tcp::acceptor probe(ioc, {asio::ip::make_address("127.0.0.1"), 0});
    closedPort = probe.local_endpoint().port();
  }
  GameChat unreachable(closedPort, ana.token, quick);
  EXPECT_FALSE(unreachable.Join(ana.Identity()));
  EXPECT_EQ(unreachable.events.disconnected, 1);

  // Something that accepts and then never says a word: the upgrade times out, and a client
  // destroyed in the middle of it goes at once.
  asio::io_context silentContext;
  tcp::acceptor silent(silentContext, {asio::ip::make_address("127.0.0.1"), 0});
  const uint16_t silentPort = silent.local_endpoint().port();
  GameChat mute(silentPort, ana.token, quick);
  EXPECT_FALSE(mute.Join(ana.Identity()));
  EXPECT_EQ(mute.events.disconnected, 1);
  auto abandoned = std::make_unique<WebSocketChatClient>(LoopbackEndpoint(silentPort), ana.token);
  abandoned->Connect(kAppId, "1.0", ana.Identity());
  std::this_thread::sleep_for(50ms);
  const auto before = std::chrono::steady_clock::now();
  abandoned.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);

  // A server that goes away under a joined client.
  const uint16_t port = Serve();
  GameChat joined(port, ana.token, quick);
  ASSERT_TRUE(joined.Join(ana.Identity()));
  server_.reset();
  ASSERT_TRUE(ServiceUntil({joined.client.get()}, [&] { return joined.events.disconnected == 1; }));
  EXPECT_EQ(joined.client->state(), ChatClient::State::Disconnected);
  // Nothing can be sent now; asking is no error, and nothing more is raised.
  joined.client->Publish(kChannel, "anyone?", 7);
  joined.client->Subscribe(kChannel, 5);
  joined.client->Service();
  EXPECT_EQ(joined.events.disconnected, 1);
  EXPECT_TRUE(joined.events.unsubscribed.empty());
}

// ---- the program's rules: metering, nicknames, bans ------------------------------------

json PublishFrame(const std::string& message) {
  return {{"type", "publish"}, {"channel", kChannel}, {"message", message}};
}

// One publish and what it brings its sender: its own line back, or a refusal (others'
// lines on the way are passed over).
bool Accepted(RawChat& chat, const std::string& message) {
  chat.Send(PublishFrame(message));
  while (const std::optional<json> answer = chat.Read()) {
    if (answer->value("type", "") == "error") {
      EXPECT_EQ(answer->value("request", ""), "publish") << *answer;
      return false;
    }
    if ((*answer)["lines"][0]["message"] == message) return true;
  }
  ADD_FAILURE() << "no answer to a publish: " << chat.error().message();
  return false;
}

// What a reader got until its own marker line came back.
std::vector<json> FramesUntilOwn(RawChat& chat, const std::string& marker) {
  chat.Send(PublishFrame(marker));
  std::vector<json> frames;
  while (std::optional<json> frame = chat.Read()) {
    if (frame->value("type", "") == "messages" && (*frame)["lines"][0]["message"] == marker) break;
    frames.push_back(*frame);
  }
  return frames;
}

// The history a newcomer is handed: every kept line, oldest first.
std::vector<std::string> KeptLines(uint16_t port, const std::string& token,
                                   const std::string& identity) {
  RawChat newcomer(port, token);
  newcomer.Send(
      json{{"type", "connect"}, {"app_id", kAppId}, {"app_version", "1.0"}, {"user_id", identity}});
  EXPECT_TRUE(newcomer.ReadType("connected"));
  newcomer.Send(json{{"type", "subscribe"}, {"channel", kChannel}, {"history", 50}});
  EXPECT_TRUE(newcomer.ReadType("subscribed"));
  std::vector<std::string> messages;
  if (const std::optional<json> history = newcomer.ReadType("messages")) {
    for (const json& line : (*history)["lines"]) messages.push_back(line["message"]);
  }
  return messages;
}

class ChatRulesProgramTest : public ::testing::Test {
 protected:
  uint16_t Start(const std::vector<std::string>& flags) {
    const uint16_t port = server_.Start(flags);
    http_ = std::make_unique<backend::HttpBackendClient>(LoopbackEndpoint(port));
    return port;
  }
  Player Login(const std::string& device, const std::string& nickname) {
    return FromLogin(http_->Call("/login", LoginBody(device, nickname), ""), nickname);
  }

  TempFolder folder_;
  ServerProgram server_{folder_.Path()};
  std::unique_ptr<backend::HttpBackendClient> http_;
};

TEST_F(ChatRulesProgramTest, OneAccountsFloodIsCutToItsAllowanceRefusedToItAloneAndFlushesNoOne) {
  // An allowance that does not refill within the test, so that every count is exact.
  const uint16_t port = Start({"--chat-burst", "15", "--chat-lines-per-second", "0.01",
                               "--chat-kept-lines-per-account", "10"});
  ASSERT_NE(port, 0);
  const Player ana = Login("ana-device", "Ana");
  const Player ben = Login("ben-device", "Ben");
  RawChat anaChat(port, ana.token);
  RawChat benChat(port, ben.token);
  ASSERT_TRUE(anaChat.Join(ana.Identity()));
  ASSERT_TRUE(benChat.Join(ben.Identity()));
  ASSERT_TRUE(Accepted(benChat, "before the flood"));
  ASSERT_TRUE(anaChat.ReadType("messages"));

  int accepted = 0;
  for (int i = 1; i <= 40; ++i) accepted += Accepted(anaChat, "spam " + std::to_string(i)) ? 1 : 0;
  EXPECT_EQ(accepted, 15);
  // The allowance is the account's, not the connection's.
  RawChat anaAgain(port, ana.token);
  ASSERT_TRUE(anaAgain.Join(ana.Identity()));
  anaAgain.Send(PublishFrame("from another connection"));
  const std::optional<json> refusal = anaAgain.Read();
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->value("type", ""), "error") << *refusal;
  EXPECT_NE(refusal->value("message", "").find("too many lines"), std::string::npos) << *refusal;

  // The others saw the accepted lines and none of the refusals.
  const std::vector<json> seen = FramesUntilOwn(benChat, "after the flood");
  ASSERT_EQ(seen.size(), 15u);
  for (const json& frame : seen) EXPECT_EQ(frame.value("type", ""), "messages") << frame;
  EXPECT_EQ(seen.back()["lines"][0]["message"], "spam 15");

  // What newcomers are handed still holds Ben's line: Ana's share is her last ten.
  std::vector<std::string> expected{"before the flood"};
  for (int i = 6; i <= 15; ++i) expected.push_back("spam " + std::to_string(i));
  expected.push_back("after the flood");
  EXPECT_EQ(KeptLines(port, ben.token, ben.Identity()), expected);
}

TEST_F(ChatRulesProgramTest, ByDefaultFiveLinesGoAtOnceThenOneASecond) {
  const uint16_t port = Start({});
  ASSERT_NE(port, 0);
  const Player ana = Login("ana-device", "Ana");
  RawChat chat(port, ana.token);
  ASSERT_TRUE(chat.Join(ana.Identity()));

  // As fast as the server answers, for a second: the burst and about one line more.
  int accepted = 0;
  int sent = 0;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < 1s) {
    accepted += Accepted(chat, "line " + std::to_string(++sent)) ? 1 : 0;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(accepted, 5);
  EXPECT_LE(accepted, 5 + static_cast<int>(seconds) + 1) << sent << " sent in " << seconds << " s";
  EXPECT_GT(sent, 50);

  std::this_thread::sleep_for(1200ms);
  EXPECT_TRUE(Accepted(chat, "a second later"));

  ServerProgram help(folder_.Path() / "help");
  std::filesystem::create_directories(folder_.Path() / "help");
  EXPECT_EQ(help.Run({"--help"}), 0);
  for (const char* flag : {"--chat-burst", "--chat-lines-per-second",
                           "--chat-kept-lines-per-account", "--chat-recheck-seconds"}) {
    EXPECT_NE(help.output().find(flag), std::string::npos) << flag;
  }
}

TEST_F(ChatRulesProgramTest, ANicknameIsCheckedByOneRuleAtLoginRenameAndInTheChat) {
  const uint16_t port = Start({});
  ASSERT_NE(port, 0);
  struct Case {
    std::string nickname;
    bool accepted;
  };
  const Case cases[] = {
      {"Smith, John", false},    // would split the chat identity
      {"Ana+Ben", false},        // would split an announcement
      {"Ana\u202E", false},      // right-to-left override
      {"\u200BAna", false},      // zero width space
      {"An\u00ADa", false},      // soft hyphen
      {"Ana\u2066x", false},     // isolate
      {"Ana\u3000", false},      // ideographic space
      {"A\u00A0na", false},      // no-break space
      {"Ana\uE000", false},      // private use
      {"Ana\uFEFF", false},      // byte order mark
      {"Ana\U000E0041", false},  // tag character
      {"Ana\u0007", false},      // control
      {" Ana", false},           // a space at either end
      {"Ana ", false},
      {"", false},
      {std::string(25, 'a'), false},
      {"Smith John", true},
      {"플레이어 하나", true},
      {"O'Brien; --", true},
      {"Ana_isSpecial_", true},
      {std::string(24, 'a'), true},
  };
  const Player renamer = Login("renamer", "Renamer");
  int device = 0;
  for (const Case& c : cases) {
    const backend::BackendReply login =
        http_->Call("/login", LoginBody("device-" + std::to_string(++device), c.nickname), "");
    EXPECT_EQ(login.status, c.accepted ? 200 : 400) << c.nickname << ": " << login.body;
    const backend::BackendReply rename =
        http_->Call("/nickname", {{"nickname", c.nickname}}, renamer.token);
    EXPECT_EQ(rename.status, c.accepted ? 200 : 400) << c.nickname << ": " << rename.body;
    if (!c.accepted) {
      EXPECT_NE(login.body.value("error", "").find("nickname"), std::string::npos);
    } else {  // every name let in can chat under it
      const Player player = FromLogin(login, c.nickname);
      RawChat chat(port, player.token);
      EXPECT_TRUE(chat.Join(player.Identity())) << c.nickname;
    }
  }

  // A name stored before the rule (written to the database directly) is refused by the chat
  // with the same reason, rather than with a mangled identity.
  const Player smith = Login("smith-device", "Smith John");
  {
    backend::SqliteBackendStorage storage(server_.db());
    storage.SetNickname(smith.openId, "Smith, John");
  }
  GameChat game(port, smith.token);
  EXPECT_FALSE(game.Join(smith.openId + ",Smith, John,7"));
  RawChat raw(port, smith.token);
  raw.Send(json{{"type", "connect"},
                {"app_id", kAppId},
                {"app_version", "1.0"},
                {"user_id", smith.openId + ",Smith, John,7"}});
  const std::optional<json> refusal = raw.Read();
  ASSERT_TRUE(refusal);
  EXPECT_NE(refusal->value("message", "").find("may not hold \",\""), std::string::npos)
      << *refusal;
}

TEST_F(ChatRulesProgramTest, ABannedAccountIsKeptOutAndSilencedWhereItIsAlreadyIn) {
  const uint16_t port = Start({"--chat-recheck-seconds", "0"});
  ASSERT_NE(port, 0);
  const Player ana = Login("ana-device", "Ana");
  const Player ben = Login("ben-device", "Ben");
  RawChat anaChat(port, ana.token);
  RawChat benChat(port, ben.token);
  ASSERT_TRUE(anaChat.Join(ana.Identity()));
  ASSERT_TRUE(benChat.Join(ben.Identity()));
  ASSERT_TRUE(Accepted(anaChat, "before the ban"));

  ServerProgram admin(folder_.Path() / "admin");
  std::filesystem::create_directories(folder_.Path() / "admin");
  const std::string db = server_.db().string();
  ASSERT_EQ(admin.Run({"admin", "--db", db, "account", "ban", ana.openId}), 0) << admin.output();

  EXPECT_FALSE(Accepted(anaChat, "after the ban"));
  GameChat banned(port, ana.token);
  EXPECT_FALSE(banned.Join(ana.Identity()));
  EXPECT_EQ(banned.events.disconnected, 1);
  const std::vector<json> seen = FramesUntilOwn(benChat, "ben carries on");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]["lines"][0]["message"], "before the ban");

  ASSERT_EQ(admin.Run({"admin", "--db", db, "account", "unban", ana.openId}), 0) << admin.output();
  EXPECT_TRUE(Accepted(anaChat, "back again"));
  EXPECT_EQ(admin.Run({"admin", "--db", db, "account", "ban", "no-such-account"}), 1);
}

}  // namespace
}  // namespace vanguard
