/*
 * Checks that a screen can be opened by name only while the registration made for it is held.
 * Registering returns a subscription that the screen component keeps, so destroying the screen's
 * object withdraws the opener, whether the screen was ever active or not. A later registration
 * under the same name replaces the earlier one, and the end of the earlier one must then leave it
 * in place. The scene test repeats this with the game's own screens across a scene reload.
 */
#include "screens/common/screen_openers.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "battle/game_scene_fixture.h"
#include "engine/component.h"
#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/platform.h"
#include "engine/subscription.h"
#include "engine/ui/event_system.h"
#include "screens/common/screen_names.h"
#include "support/test_device.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

// A screen as the game's are: it registers when made and holds the registration.
class NamedScreen final : public Component {
 public:
  static NamedScreen& Create(std::string_view name, bool active) {
    GameObject& object = GameObject::Create(std::string(name));
    // Set before the component is added, so with active false the component is never enabled; its
    // opener must still go when the object does.
    object.SetActive(active);
    NamedScreen& screen = object.AddComponent<NamedScreen>();
    // The lambda refers to the component itself, so the opener must not outlive it. Keeping the
    // subscription as a member ties the two together.
    screen.opener_ = ScreenOpeners::Register(std::string(name), [&screen] { ++screen.opened; });
    return screen;
  }
  int opened = 0;

 private:
  Subscription opener_;
};

TEST(ScreenOpenersTest, AScreenNeverShownTakesItsOpenerWithItWhenItGoes) {
  TestWorld test;
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "shown" : "never shown");
    NamedScreen& screen = NamedScreen::Create("probe", shown);
    ASSERT_TRUE(ScreenOpeners::Open("probe"));
    EXPECT_EQ(screen.opened, 1);
    GameObject::Destroy(&screen.gameObject());
    test.Step();
    EXPECT_FALSE(ScreenOpeners::IsRegistered("probe"));
    LogCapture log;
    EXPECT_FALSE(ScreenOpeners::Open("probe"));
    EXPECT_TRUE(log.Contains("\"probe\" is not there yet"));
  }
}

TEST(ScreenOpenersTest, AReplacedRegistrationTakesNothingAwayWhenItGoes) {
  TestWorld test;
  NamedScreen& old = NamedScreen::Create("probe", false);
  NamedScreen& fresh = NamedScreen::Create("probe", false);
  GameObject::Destroy(&old.gameObject());
  // The old subscription ends after fresh has taken over the name. If it withdrew whatever stands
  // under that name, Open would fail here.
  test.Step();
  ASSERT_TRUE(ScreenOpeners::Open("probe"));
  EXPECT_EQ(fresh.opened, 1);

  // Reset by hand, it goes at once.
  std::vector<std::string> opened;
  Subscription standIn = ScreenOpeners::Register("probe", [&] { opened.emplace_back("stand-in"); });
  ASSERT_TRUE(ScreenOpeners::Open("probe"));
  EXPECT_TRUE(standIn.IsSubscribed());
  standIn.Reset();
  EXPECT_FALSE(ScreenOpeners::IsRegistered("probe"));
  EXPECT_EQ(opened, std::vector<std::string>{"stand-in"});
  EXPECT_EQ(fresh.opened, 1);
}

// The game's screens, by the name they open under and the name of their object.
struct GameScreen {
  std::string_view name;
  const char* object;
};
constexpr GameScreen kGameScreens[] = {
    {ScreenNames::buffScreen, "UIBuff"},
    {ScreenNames::chatScreen, "UIChat"},
    {ScreenNames::characterInfoScreen, "UICharacterInfo"},
    {ScreenNames::settingScreen, "UISettingPopup"},
    {ScreenNames::shopScreen, "UIShop"},
    {ScreenNames::treasureScreen, "UITreasure"},
    {ScreenNames::lowScreen, "UILow"},
    {ScreenNames::postScreen, "UIPost"},
    {ScreenNames::rankingScreen, "UIRanking"},
    {ScreenNames::resetScreen, "UIStageReset"},
};

class ScreenOpenersSceneTest : public GameSceneTest {
 protected:
  // The settings show the device's version and account.
  void SetUp() override {
    GameSceneTest::SetUp();
    Platform::SetDevice(&device_);
  }

  void Load(std::string_view scene) {
    // A failed ASSERT leaves only this helper; the test that called Load goes on.
    ASSERT_TRUE(test().world().sceneManager().LoadScene(scene));
    test().Step(2);
    ASSERT_EQ(test().world().sceneManager().activeScene().name(), scene);
  }

  TestDevice device_;
};

TEST_F(ScreenOpenersSceneTest, AReloadedSceneLeavesNoOpenerOfItsOldScreensAndOpensTheNewOnes) {
  StartGame();  // every screen made, none ever opened
  for (const GameScreen& screen : kGameScreens) {
    EXPECT_TRUE(ScreenOpeners::IsRegistered(screen.name)) << screen.name;
  }
  // The empty scene in between shows that the openers go with the old scene, and are not merely
  // replaced by those of the reloaded one.
  test().world().sceneManager().RegisterScene("Empty", [](Scene&) {});
  Load("Empty");
  for (const GameScreen& screen : kGameScreens) {
    EXPECT_FALSE(ScreenOpeners::IsRegistered(screen.name)) << screen.name;
  }

  Load(ScreenNames::gameScene);
  Scene& scene = test().world().sceneManager().activeScene();
  for (const GameScreen& screen : kGameScreens) {
    SCOPED_TRACE(screen.name);
    // The lookup finds nothing before the opener runs and finds the object afterwards, in the
    // newly loaded scene, so the opener acts on a new screen and not on one from the first load.
    ASSERT_EQ(GameObject::FindInScenes(screen.object), nullptr);
    ASSERT_TRUE(ScreenOpeners::Open(screen.name));
    GameObject* shown = GameObject::FindInScenes(screen.object);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->scene(), &scene);
    // Closes the screen before the next turn, so the back key is tried on each of them.
    EventSystem::Current().PressBackKey();
    EXPECT_FALSE(shown->activeSelf());
  }
}

}  // namespace
}  // namespace vanguard
