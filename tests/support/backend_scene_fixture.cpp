/*
 * Runs scene tests against a backend that is either embedded in the client or behind a local HTTP
 * server, with the fixture supplying the time. StartBackend builds the chosen client and hands it
 * to master(), keeping plain pointers for later use. Answers are awaited by stepping the game on
 * the test's thread, and TearDown ends the game before the server.
 */
#include "support/backend_scene_fixture.h"

#include <chrono>
#include <thread>

#include "engine/platform.h"
#include "net/embedded_backend_client.h"
#include "net/http_backend_client_adapter.h"
#include "server/storage/sqlite_backend_storage.h"
#include "support/class_event_test_door.h"

namespace vanguard {

std::string BackendRouteName(const ::testing::TestParamInfo<BackendRoute>& info) {
  return info.param == BackendRoute::Embedded ? "Embedded" : "Server";
}

void BackendSceneTest::StartBackend(BackendRoute route) {
  Platform::SetDevice(&device);
  std::unique_ptr<QueuedBackendClient> client;
  if (route == BackendRoute::Embedded) {
    client = OpenEmbeddedBackend();
  } else {
    serverCore = std::make_unique<backend::BackendCore>(
        std::make_unique<backend::SqliteBackendStorage>(folder / "server.sqlite3"), BackendClock(),
        backend::BackendRules::Lenient());
    core = serverCore.get();
    server = std::make_unique<backend::HttpServer>(*serverCore, backend::HttpServer::Options{});
    // Started before port() is read below, so the client gets the port of the running server.
    server->Start();
    backend::HttpBackendClient::Timeouts timeouts;
    timeouts.connect = std::chrono::seconds(2);
    timeouts.request = std::chrono::seconds(5);
    client = std::make_unique<HttpBackendClientAdapter>(
        backend::HttpEndpoint{"127.0.0.1", server->port(), ""}, timeouts);
  }
  // Taken before the move below, after which master() owns the client and this pointer only
  // observes it.
  backend = client.get();
  master().uuid = device.uniqueIdentifier;
  master().nickname = "Tester";
  master().Initialize(std::move(client));
}

// While backendStalled is set, whoever asks for the time waits here, which holds up the backend's
// work until the flag clears.
backend::BackendCore::Clock BackendSceneTest::BackendClock() {
  return [this] {
    while (backendStalled.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return serverSeconds.load();
  };
}

std::unique_ptr<QueuedBackendClient> BackendSceneTest::OpenEmbeddedBackend() {
  auto embedded = std::make_unique<EmbeddedBackendClient>(folder.Path(), BackendClock(),
                                                          [this] { return bootSeconds.load(); });
  core = &embedded->Core();
  return embedded;
}

// The new client opens the same folder, and core and backend then point to it, so copies of the
// old pointers must not be kept across this call.
void BackendSceneTest::RestartEmbeddedBackend() {
  ASSERT_EQ(serverCore, nullptr) << "only the embedded backend restarts with the game";
  std::unique_ptr<QueuedBackendClient> client = OpenEmbeddedBackend();
  backend = client.get();
  master().Initialize(std::move(client));
}

void BackendSceneTest::TearDown() {
  // Cleared first, because a thread still waiting in BackendClock would never return and could
  // block the teardown.
  backendStalled = false;
  ClassEventTestDoor::Clear(ServerMaster::FocusStageEvent);
  // The game (and its client with any request in flight) goes before the server.
  GameSceneTest::TearDown();
  Platform::SetDevice(nullptr);
  // The server was built on a reference to *serverCore, so it goes first; both are null on the
  // embedded route.
  server.reset();
  serverCore.reset();
}

bool BackendSceneTest::AwaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    test().Step(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Checked once more, so a condition met in the last step before the deadline still counts.
  return done();
}

void BackendSceneTest::Await(const bool& answered) {
  ASSERT_TRUE(AwaitUntil([&answered] { return answered; })) << "no answer from the backend";
}

// Moves boot time too, which SetDeviceClockBy leaves as it is.
void BackendSceneTest::Advance(double seconds) {
  SetDeviceClockBy(seconds);
  bootSeconds = bootSeconds + seconds;
}

void BackendSceneTest::SetDeviceClockBy(double seconds) {
  test().clock().Advance(seconds);
  // The cast drops the fraction: 1.9 moves the device clock by 1.9 but serverSeconds by 1.
  serverSeconds += static_cast<int64_t>(seconds);
}

std::pair<bool, std::string> BackendSceneTest::Login(bool refresh) {
  bool answered = false;
  std::pair<bool, std::string> result;
  master().AccessEvent(
      [&](bool success, const std::string& message) {
        answered = true;
        result = {success, message};
      },
      refresh);
  Await(answered);
  return result;
}

std::string BackendSceneTest::SendMail(const std::string& message, const std::string& itemCode,
                                       int32_t count, int64_t seconds) {
  // The time passed is relative to the server's clock: at 1000, seconds = 60 gives 1060. A failed
  // send yields an empty string.
  return storage()
      .SendMail(master().openid, message, itemCode, count, serverSeconds + seconds)
      .value_or("");
}

void BackendSceneTest::OtherPlayer(const std::string& openId, const std::string& nickname,
                                   int32_t score, const std::string& data) {
  storage().LoginDevice("device-of-" + openId, openId, nickname, "English", serverSeconds);
  storage().RecordScore(master().totalRank, openId, score, data, serverSeconds);
}

}  // namespace vanguard
