// The title screen as a player meets it in the window with the game's own backend: the
// nickname chosen on the first launch heads the main screen, then and on every later start.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/game_startup.h"
#include "definitions/game_definitions.h"
#include "definitions/stage_data.h"
#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/platform.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "net/online_services.h"
#include "online/chat_master.h"
#include "online/house_advert_network.h"
#include "online/server_master.h"
#include "presentation/stage_backdrop.h"
#include "presentation/theme.h"
#include "progress/save_keys.h"
#include "progress/user_data.h"
#include "screens/play/ui_main.h"
#include "screens/shop/ui_logo.h"
#include "screens/shop/ui_nickname_popup.h"
#include "support/test_device.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

class TitleEmbeddedFlowTest : public ::testing::Test {
 protected:
  ~TitleEmbeddedFlowTest() override {
    OnlineServices::Unregister();
    Platform::SetDevice(nullptr);
  }

  // One launch of the game on the save in `folder`, as the window starts it; answers the
  // title screen.
  UILogo& Launch(TestWorld& world) {
    Platform::SetDevice(&device);
    OnlineServices::Register(std::nullopt, folder.Path());
    GameStartup::Begin(world.world(), HouseAdvertNetwork::Settings{}, true);
    world.Step(2);
    GameObject* canvas = GameObject::FindInScenes("TitleCanvas");
    UILogo* logo = canvas != nullptr ? canvas->GetComponentInChildren<UILogo>() : nullptr;
    if (logo == nullptr) ADD_FAILURE() << "no title screen";
    return *logo;
  }

  // Frames in real time until the main screen is up (the backend answers from its worker).
  static bool UntilTheMainScreen(TestWorld& world) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (UIMain::Instance() == nullptr && std::chrono::steady_clock::now() < deadline) {
      world.Step(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return UIMain::Instance() != nullptr;
  }

  TempFolder folder;
  TestDevice device;
};

TEST_F(TitleEmbeddedFlowTest, TheChosenNicknameHeadsTheMainScreenNowAndAfterARestart) {
  const std::string nickname = "Voyager 가나";
  {
    TestWorld world({.saveFile = folder / "save.db"});
    UILogo& logo = Launch(world);
    ASSERT_TRUE(EventSystem::Current().Click(*logo.startGameButton));
    UINicknamePopup& popup = *logo.nicknamePopup;
    ASSERT_TRUE(popup.gameObject().activeInHierarchy());
    popup.inputField->SetText(nickname);
    ASSERT_TRUE(EventSystem::Current().Click(
        *popup.gameObject().Find("Box/OkayButton")->GetComponent<Button>()));
    ASSERT_TRUE(UntilTheMainScreen(world));
    EXPECT_EQ(UIMain::Instance()->textNickname->text(), nickname);
  }
  // The next launch, with a fresh backend client, asks for no name and shows the saved one.
  TestWorld world({.saveFile = folder / "save.db"});
  UILogo& logo = Launch(world);
  ASSERT_TRUE(EventSystem::Current().Click(*logo.startGameButton));
  EXPECT_FALSE(logo.nicknamePopup->gameObject().activeInHierarchy());
  ASSERT_TRUE(UntilTheMainScreen(world));
  EXPECT_EQ(UIMain::Instance()->textNickname->text(), nickname);
}

// The title stands on the field of the stage the player comes back to, and the battle
// comes up on that same field.
TEST_F(TitleEmbeddedFlowTest, TheTitleAndThenTheBattleStandOnTheFieldOfTheSavedStage) {
  const auto look = [] {
    GameObject* field = GameObject::FindInScenes("Backdrop");
    const auto* backdrop = field != nullptr ? field->GetComponent<StageBackdrop>() : nullptr;
    EXPECT_NE(backdrop, nullptr);
    return backdrop != nullptr ? backdrop->look() : BackdropLook::meadow;
  };
  TestWorld world({.saveFile = folder / "save.db"});
  world.store().SetString(SaveKeys::nickname, "Returning");
  UserData::Instance().SetLastClearedStage(50);
  UserData::Instance().SetLastPlayingStage(50);
  const BackdropLook desert = Theme::BackdropFor(GameDefinitions::Shared().FindStage(50)->bgm);
  ASSERT_NE(desert, BackdropLook::meadow) << "stage 50 should not share the first band's look";
  UILogo& logo = Launch(world);
  EXPECT_NE(Camera::Main(), nullptr) << "the title has no view of the field";
  EXPECT_EQ(look(), desert);
  ASSERT_TRUE(EventSystem::Current().Click(*logo.startGameButton));
  ASSERT_TRUE(UntilTheMainScreen(world));
  EXPECT_EQ(look(), desert);
}

}  // namespace
}  // namespace vanguard
