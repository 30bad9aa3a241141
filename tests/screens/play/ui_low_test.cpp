/*
 * Checks the low-power panel, which covers the main screen, counts what is earned while it is open
 * and draws with its own camera at a lower frame rate. The first fixture adds a second camera, a
 * buff row and a panel to the running game scene and keeps pointers to them, so that tests can see
 * both what the panel shows and what it gives back on closing. Tests open it with the main
 * screen's button, change the user's data or run frames, and read the texts. The last fixture uses
 * the scene's own panel to check its captions in each language.
 */
#include "screens/play/ui_low.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "battle/game_scene_fixture.h"
#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/random.h"
#include "engine/scripted_random.h"
#include "engine/time.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "progress/server_time.h"
#include "screens/common/escape_action.h"
#include "screens/common/screen_layout.h"
#include "screens/play/ui_buff_button.h"
#include "screens/play/ui_buff_buttons.h"
#include "screens/play/ui_main.h"

namespace vanguard {
namespace {

// 0.05 seconds, the length of a frame at the 20 frames per second the panel asks for.
constexpr float kLowFrame = 1.0f / 20.0f;

class UILowTest : public GameSceneTest {
 protected:
  // The order matters: the base fixture and StartGame provide the main camera and UIMain, and the
  // panel takes both when it is created. A failed assertion here makes the framework skip the test
  // body.
  void SetUp() override {
    GameSceneTest::SetUp();
    StartGame();
    gameCamera = Camera::Main();
    ASSERT_NE(gameCamera, nullptr);
    GameObject& uiCameraObject = GameObject::Create("UICamera");
    uiCamera = &uiCameraObject.AddComponent<Camera>();
    Canvas& canvas = ScreenLayout::CreateCanvas("PlayCanvas", 10);
    ASSERT_NE(UIMain::instance, nullptr);
    mainBuffs = &UIBuffButtons::Create(canvas.gameObject(), {0.0f, 300.0f}, false);
    // The main screen is given this row so that the tests can see it refreshed when the panel
    // closes.
    UIMain::instance->buff = mainBuffs;
    mainBuffs->InitializeBuffs();
    // Created after the scene's own panel, so ButtonLow opens this one, which Open() confirms.
    low = &UILow::Create(canvas.gameObject(), gameCamera, uiCamera, UIMain::instance);
  }

  static bool Tap(Button& button) { return EventSystem::Current().Click(button); }
  // From the main screen's button, and back with the panel's own.
  void Open() {
    ASSERT_TRUE(Tap(*UIMain::instance->gameObject().Find("ButtonLow")->GetComponent<Button>()));
    ASSERT_TRUE(low->gameObject().activeSelf());
  }
  void Close() { ASSERT_TRUE(Tap(*low->gameObject().Find("Close")->GetComponent<Button>())); }

  // Frames at the panel's rate with the device clock moving along.
  void Run(float seconds) {
    // Adding 0.5 rounds to the nearest frame: 0.25 / 0.05 may come out just under 5, and a plain
    // cast would then run 4 frames.
    const int frames = static_cast<int>(seconds / kLowFrame + 0.5f);
    for (int i = 0; i < frames; ++i) {
      // The clock moves before the frame, by the same amount, so the frame already sees the new
      // time.
      test().clock().Advance(static_cast<double>(kLowFrame));
      test().Step(1, kLowFrame);
    }
  }

  // The wording is English, so the tests that use it need the game to run in that language.
  std::string StageLine(const char* dots) const {
    return "Fighting on stage " + std::to_string(StageMaster::instance->GetCurrentStage()) + dots;
  }

  Camera* gameCamera = nullptr;
  Camera* uiCamera = nullptr;
  UIBuffButtons* mainBuffs = nullptr;
  UILow* low = nullptr;
};

TEST_F(UILowTest, TotalsCountFromZeroAtEveryOpening) {
  Open();
  EXPECT_EQ(low->textGold->text(), "0");
  EXPECT_EQ(low->textTreasure->text(), "0");
  // No frame is stepped between the change and the checks, so the panel has to react to the
  // balance event itself. What it shows is the difference, not the balance.
  user().SetGold(user().Gold() + 1234);
  EXPECT_EQ(low->goldCount, 1234);
  EXPECT_EQ(low->textGold->text(), "1,234");
  user().SetNCoupon(user().NCoupon() + 300);
  user().SetPCoupon(user().PCoupon() + 2500);
  EXPECT_EQ(low->textNCoupon->text(), "300");
  EXPECT_EQ(low->textPCoupon->text(), "2,500");

  Close();
  user().SetGold(user().Gold() + 50);  // not counted while closed
  Open();
  EXPECT_EQ(low->goldCount, 0);
  EXPECT_EQ(low->textGold->text(), "0");
  EXPECT_EQ(low->textPCoupon->text(), "0");
}

TEST_F(UILowTest, OnlyTreasureBossRewardsCountAsTreasures) {
  Open();
  // The stage controller's rolls: no coupon (50), then the first drop treasure (0).
  auto previous = Random::SetSource(
      std::make_unique<ScriptedRandom>(std::initializer_list<ScriptedRandom::Value>{50.0f, 0.0f}));
  // The scripted source has to be in place before this call, which draws its values in the listed
  // order.
  stage().AddBossReward(10);
  EXPECT_EQ(low->textTreasure->text(), "1");

  // A normal coupon (1, then 50) of 400.
  Random::SetSource(std::make_unique<ScriptedRandom>(
      std::initializer_list<ScriptedRandom::Value>{1.0f, 50.0f, int32_t{400}}));
  stage().AddBossReward(10);
  // previous still holds the source from before the first script. The second SetSource call handed
  // back the first script, which was dropped, so this restores the original for later tests.
  Random::SetSource(std::move(previous));
  EXPECT_EQ(low->treasureCount, 1);
  // Counted once, through the coupon's own event and not the reward's.
  EXPECT_EQ(low->textNCoupon->text(), "400");
}

TEST_F(UILowTest, StageLineCyclesItsEllipsisEveryHalfSecond) {
  // The half-second rhythm below is worked out for normal speed. A running speed buff would shift
  // it.
  ASSERT_FLOAT_EQ(Time::timeScale(), 1.0f);
  Open();
  EXPECT_EQ(low->textCurrentStage->text(), StageLine("."));
  // The checks fall at 0.25, 0.75, 1.25 and 1.75 seconds, midway between the changes at 0.5, 1.0
  // and 1.5, so a frame more or less cannot alter the result.
  Run(0.25f);
  EXPECT_EQ(low->textCurrentStage->text(), StageLine("."));
  Run(0.5f);
  EXPECT_EQ(low->textCurrentStage->text(), StageLine(".."));
  Run(0.5f);
  EXPECT_EQ(low->textCurrentStage->text(), StageLine("..."));
  Run(0.5f);
  EXPECT_EQ(low->textCurrentStage->text(), StageLine("."));

  Close();
  Open();  // starts again with one dot
  EXPECT_EQ(low->textCurrentStage->text(), StageLine("."));
}

TEST_F(UILowTest, OnlyItsOwnCameraDrawsAtTwentyFramesUntilBackClosesIt) {
  Open();
  EXPECT_TRUE(low->lowCamera->enabled());
  EXPECT_FALSE(gameCamera->enabled());
  EXPECT_FALSE(uiCamera->enabled());
  EXPECT_EQ(Time::targetFrameRate(), 20);
  // Taken while the panel is open, so it includes the panel's own action. Closing has to remove
  // exactly that one and leave the others.
  const size_t before = EscapeAction::Instance().escapeActionList.size();
  ASSERT_GE(before, 1u);

  EventSystem::Current().PressBackKey();
  EXPECT_FALSE(low->gameObject().activeSelf());
  EXPECT_FALSE(low->lowCamera->enabled());
  EXPECT_TRUE(gameCamera->enabled());
  EXPECT_TRUE(uiCamera->enabled());
  EXPECT_EQ(Time::targetFrameRate(), 60);
  EXPECT_EQ(EscapeAction::Instance().escapeActionList.size(), before - 1);

  // Closed, the panel hears no earnings.
  user().SetGold(user().Gold() + 10);
  EXPECT_EQ(low->goldCount, 0);
}

TEST_F(UILowTest, PanelButtonsRunTheBuffsAndTheMainScreenCatchesUpOnClose) {
  Open();
  EXPECT_FALSE(low->objectGameSpeedTime->activeSelf());
  // The panel's field and its buff row point to the same label, so the later checks through either
  // one look at the same object.
  EXPECT_EQ(low->objectGameSpeedTime, low->buffs->gameSpeed->objectTime);

  // The panel's game-speed button, paid with a ticket: the buff runs for its half hour.
  user().SetADSkip(1);
  ASSERT_TRUE(Tap(*low->buffs->gameSpeed->button));
  EXPECT_EQ(user().ADSkip(), 0);
  // The test clock has not moved since the tap, so the end time can be compared exactly.
  EXPECT_EQ(user().EnableGameSpeedBuffTime(),
            ServerTime::Current().Time().AddSeconds(UserData::defaultBuffSeconds));
  EXPECT_TRUE(low->objectGameSpeedTime->activeSelf());
  EXPECT_EQ(low->textGameSpeedTime->text(), "30:00");
  EXPECT_NEAR(Time::timeScale(), 1.3f, 1e-5f);
  EXPECT_FALSE(mainBuffs->gameSpeed->objectTime->activeSelf());  // not yet told

  // Tapped again while it runs, it switches the buff off.
  ASSERT_TRUE(Tap(*low->buffs->gameSpeed->button));
  // Switching off stops the effect but not the countdown: the paid time goes on running, so two
  // seconds later the label reads 29:58.
  EXPECT_FALSE(user().EnableGameSpeed());
  EXPECT_FALSE(low->imageGameSpeedEnabled->enabled());
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
  Run(2.0f);
  EXPECT_EQ(low->textGameSpeedTime->text(), "29:58");

  // Closing is what brings the main row up to date. It has to take over all three facts: time
  // left, switched off, and the same remaining time.
  Close();
  EXPECT_TRUE(mainBuffs->gameSpeed->objectTime->activeSelf());
  EXPECT_FALSE(mainBuffs->gameSpeed->imageEnabled->enabled());
  EXPECT_EQ(mainBuffs->gameSpeed->textTime->text(), "29:58");
}

// The panel as the player opens it from the main screen, in both languages.
class UILowOnMainScreenTest : public GameSceneTest,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(UILowOnMainScreenTest, EarningsCaptionsReadInThePlayersLanguage) {
  Localization::Instance().SetLanguage(GetParam());
  StartGame();
  ASSERT_NE(UIMain::instance, nullptr);
  GameObject& main = UIMain::instance->gameObject();
  ASSERT_TRUE(EventSystem::Current().Click(*main.Find("ButtonLow")->GetComponent<Button>()));
  // Found by name below the main screen, since this fixture builds no panel of its own.
  GameObject& panel = *main.Find("UILow");
  ASSERT_TRUE(panel.activeInHierarchy());
  const auto caption = [&panel](const char* line) {
    return panel.Find(std::string(line) + "/Caption")->GetComponent<Text>()->text();
  };
  const bool korean = std::string(GetParam()) == "ko";
  // Fixed words instead of table lookups, so a wrong or missing table entry shows up.
  EXPECT_EQ(caption("Gold"), korean ? "골드" : "Gold");
  EXPECT_EQ(caption("NCoupon"), korean ? "소환 쿠폰" : "Summon Coupons");
  EXPECT_EQ(caption("PCoupon"), korean ? "고급 소환 쿠폰" : "Premium Coupons");
  EXPECT_EQ(caption("Treasure"), korean ? "보물" : "Treasures");
  EventSystem::Current().PressBackKey();
  EXPECT_FALSE(panel.activeSelf());
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, UILowOnMainScreenTest, ::testing::Values("en", "ko"));

}  // namespace
}  // namespace vanguard
