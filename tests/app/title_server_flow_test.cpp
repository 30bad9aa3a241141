// The title screen as a player meets it with the game pointed at a running vanguard-server
// (what `--server URL` sets up): first launch, nickname, login, the game scene; and the
// error alert once the server is gone.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "engine/date_time.h"
#include "engine/game_object.h"
#include "engine/platform.h"
#include "engine/preferences_store.h"
#include "engine/scene_manager.h"
#include "engine/system_clock.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "net/http_backend_client_adapter.h"
#include "online/server_master.h"
#include "progress/save_keys.h"
#include "screens/common/ui_alert_popup.h"
#include "screens/shop/title_scene.h"
#include "screens/shop/ui_logo.h"
#include "screens/shop/ui_nickname_popup.h"
#include "server/storage/sqlite_backend_storage.h"
#include "support/server_program.h"
#include "support/test_device.h"
#include "support/test_world.h"
#include "support/title_start.h"

namespace vanguard {
namespace {

namespace fs = std::filesystem;

// Drives the title screen through real taps while a separate server process answers over HTTP on
// 127.0.0.1. A test starts the program, keeps its port in the fixture, then starts the title
// scene, because the client factory builds its endpoint from that port. Answers arrive in real
// time, so the tests keep stepping frames until a condition holds. The results are then read from
// the screen, from the shared ServerMaster and from the server's own database.
class TitleServerFlowTest : public ::testing::Test {
 protected:
  TitleServerFlowTest() {
    Platform::SetDevice(&device);
    // The lambda reads `port` when a client is made, not when it is installed, so a test may set
    // the port after the fixture is built.
    ServerMaster::SetClientFactory([this] {
      backend::HttpBackendClient::Timeouts timeouts;
      timeouts.connect = std::chrono::seconds(2);
      timeouts.request = std::chrono::seconds(5);
      return std::make_unique<HttpBackendClientAdapter>(
          backend::HttpEndpoint{"127.0.0.1", port, ""}, timeouts);
    });
  }
  ~TitleServerFlowTest() override {
    // The factory captures this fixture, so it is cleared first. The world is then destroyed while
    // its device is still installed.
    ServerMaster::SetClientFactory({});
    test.reset();
    Platform::SetDevice(nullptr);
  }

  UILogo& StartTitle() { return StartTitleScene(*test, gameBuilds); }

  // Frames in real time until the condition holds (the answers come from another process).
  template <class Condition>
  bool FramesUntil(Condition condition) {
    // Fifteen seconds outlast the client's 2-second connect and 5-second request timeouts, so a
    // failing request can still report before the wait ends.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
      test->Step(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Asked once more, so a condition met by the last frame counts even if the deadline has
    // passed.
    return condition();
  }

  TempFolder folder;
  // Takes the folder's path, so it must be declared after the folder; it is also destroyed before
  // it.
  ServerProgram program{folder.Path()};
  uint16_t port = 0;
  TestDevice device;
  std::unique_ptr<TestWorld> test = std::make_unique<TestWorld>();
  int gameBuilds = 0;
};

TEST_F(TitleServerFlowTest, FirstLaunchNamesThePlayerLogsInAndLoadsTheGame) {
  port = program.Start();
  ASSERT_NE(port, 0);
  device.uniqueIdentifier = "title-flow-device";
  UILogo& logo = StartTitle();

  ASSERT_TRUE(EventSystem::Current().Click(*logo.startGameButton));
  UINicknamePopup& popup = *logo.nicknamePopup;
  ASSERT_TRUE(popup.gameObject().activeInHierarchy());
  popup.inputField->SetText("Voyager 가나");
  ASSERT_TRUE(EventSystem::Current().Click(
      *popup.gameObject().Find("Box/OkayButton")->GetComponent<Button>()));
  // No frame has run since the click, so the indicator must come on at once, before any answer.
  EXPECT_TRUE(logo.indicator->activeSelf());

  ASSERT_TRUE(FramesUntil([&] { return gameBuilds == 1; })) << program.output();
  const ServerMaster& server = ServerMaster::Instance();
  EXPECT_TRUE(server.isInitialize);
  EXPECT_FALSE(server.openid.empty());
  EXPECT_EQ(server.PostCount, 0);
  // The device clock says 2024; the server's clock is this machine's, and the game now
  // keeps the server's.
  const double offBy = (server.Time() - SystemClock().UtcNow()).TotalSeconds();
  EXPECT_LT(std::abs(offBy), 5.0) << server.Time().ToString();

  // The account is the server's, under the nickname as typed.
  backend::SqliteBackendStorage storage(program.db());
  // Reads the database the server wrote, so the check does not rely on what the client believes.
  const auto account = storage.FindAccount(server.openid);
  ASSERT_TRUE(account.has_value());
  EXPECT_EQ(account->nickname, "Voyager 가나");
  EXPECT_TRUE(program.OutputShows("/login")) << program.output();
}

TEST_F(TitleServerFlowTest, AServerThatIsGoneLeavesThePlayerOnTheTitleWithTheError) {
  port = program.Start();
  ASSERT_NE(port, 0);
  ASSERT_EQ(program.Signal(SIGTERM), 0);
  // With a nickname stored, this test goes from the start button straight to the alert, with no
  // naming step.
  test->store().SetString(SaveKeys::nickname, "Returning");
  UILogo& logo = StartTitle();

  ASSERT_TRUE(EventSystem::Current().Click(*logo.startGameButton));
  UIAlertPopup& alert = *logo.alertPopup;
  ASSERT_TRUE(FramesUntil([&] { return alert.gameObject().activeInHierarchy(); }));
  EXPECT_EQ(alert.textTitle->text(), "Error");
  EXPECT_FALSE(alert.textMessage->text().empty());
  EXPECT_FALSE(logo.indicator->activeSelf());
  EXPECT_EQ(gameBuilds, 0);
  EXPECT_FALSE(ServerMaster::Instance().isInitialize);
}

}  // namespace
}  // namespace vanguard
