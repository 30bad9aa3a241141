#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "battle/game_scene_fixture.h"
#include "net/queued_backend_client.h"
#include "online/server_master.h"
#include "server/core/backend_core.h"
#include "server/http/http_server.h"
#include "server/storage/backend_storage.h"
#include "support/test_device.h"
#include "support/test_world.h"

namespace vanguard {

// The two ways the game reaches its backend: the core in process, and a backend server
// on a loopback port over HTTP.
enum class BackendRoute { Embedded, Server };

// Names the parameter of a test over both routes: "Embedded" or "Server".
std::string BackendRouteName(const ::testing::TestParamInfo<BackendRoute>& info);

// A fresh world (with the "Game" scene at hand) whose ServerMaster talks to the real
// backend core in a fresh SQLite file, by either route. The device clock (the test world's,
// 2024-03-15) and the backend's clock differ on purpose, so that only a correctly learned
// offset gives the server's time. Other players, coupons and mail are made in the
// backend's storage beside the game's requests, as an operator would.
class BackendSceneTest : public GameSceneTest {
 protected:
  // 2023-11-14 22:13:20 UTC, the backend's clock at the start of each test.
  static constexpr int64_t kServerStart = 1700000000;

  // Starts the backend by `route` and gives ServerMaster its client; call once, after
  // SetUp.
  void StartBackend(BackendRoute route);
  // The embedded backend as the next start of the game opens it: a new client over the same
  // file, with nothing of the last one's but what that file keeps.
  void RestartEmbeddedBackend();
  void TearDown() override;

  ServerMaster& master() { return ServerMaster::Instance(); }
  backend::BackendStorage& storage() { return core->storage(); }

  // Frames, in real time, until `done` holds or ten seconds have gone; answers whether
  // it holds.
  bool AwaitUntil(const std::function<bool()>& done);
  // Until the worker's answer has reached the game.
  void Await(const bool& answered);
  // Both the device and the backend move on by the same time.
  void Advance(double seconds);
  // The player sets the device's clock: the game's device clock and the clock the embedded
  // backend reads both jump, while no time passes.
  void SetDeviceClockBy(double seconds);

  std::pair<bool, std::string> Login(bool refresh = false);
  // An item in the player's mailbox that expires `seconds` from now; its uid.
  std::string SendMail(const std::string& message, const std::string& itemCode, int32_t count,
                       int64_t seconds = 3600);
  // Another player with a record in the game's ranking table.
  void OtherPlayer(const std::string& openId, const std::string& nickname, int32_t score,
                   const std::string& data);

  // serverSeconds, read as the backend reads its clock (waiting while it is stalled).
  backend::BackendCore::Clock BackendClock();
  // The embedded backend over the fixture's file and clocks; `core` is its core.
  std::unique_ptr<QueuedBackendClient> OpenEmbeddedBackend();

  TestDevice device;
  TempFolder folder;
  std::atomic<int64_t> serverSeconds{kServerStart};
  // While set, the backend answers nothing: every request waits at its first look at the
  // backend's clock, as over a slow network, so that frames run with an answer on its way.
  std::atomic<bool> backendStalled{false};
  // The embedded backend's forward-only clock (the time since boot), which only Advance moves.
  std::atomic<double> bootSeconds{1000.0};
  std::unique_ptr<backend::BackendCore> serverCore;
  std::unique_ptr<backend::HttpServer> server;
  backend::BackendCore* core = nullptr;
  QueuedBackendClient* backend = nullptr;
};

}  // namespace vanguard
