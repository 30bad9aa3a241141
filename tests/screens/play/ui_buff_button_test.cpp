/*
 * Tests the row of timed buff buttons inside the running game scene, and once more across a
 * restart from a saved file. Each buff has an end time in server time, an on/off switch and
 * possibly a pass, all held in user data; the buttons show that state and the game speed follows
 * it. A tap either flips the switch or asks for a rewarded video, whose reward sets a new end
 * time. Tests write an end time, refresh the button, tap it, and run frames with the clock moving
 * alongside, since the countdown is measured against the clock.
 */
#include "screens/play/ui_buff_button.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "battle/game_scene_fixture.h"
#include "engine/game_object.h"
#include "engine/time.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "online/ad_master.h"
#include "online/house_advert_network.h"
#include "progress/passive_master.h"
#include "progress/server_time.h"
#include "screens/common/message_master.h"
#include "screens/common/screen_layout.h"
#include "screens/play/timed_buff.h"
#include "screens/play/ui_buff_buttons.h"
#include "screens/play/ui_main.h"

namespace vanguard {
namespace {

class UIBuffButtonTest : public GameSceneTest {
 protected:
  // The game has to be started before the row is created on its own canvas. The order of 100 puts
  // that canvas above the main screen, so taps land on this row.
  void SetUp() override {
    GameSceneTest::SetUp();
    StartGame();
    Canvas& canvas = ScreenLayout::CreateCanvas("PlayCanvas", 100);
    row = &UIBuffButtons::Create(canvas.gameObject(), {0.0f, 0.0f}, true);
  }

  DateTime Now() const { return ServerTime::Current().Time(); }

  // Frames with the device clock moving along, as on a phone.
  void Run(float seconds, float frame = 1.0f / 20.0f) {
    // Adding a half rounds to the nearest frame. A quotient such as 7.5 / 0.05 can come out just
    // under 150 in floating point, and plain truncation would then lose a frame.
    const int frames = static_cast<int>(seconds / frame + 0.5f);
    for (int i = 0; i < frames; ++i) {
      // The clock moves before the step, so the frame already sees the new time when it updates
      // the countdown.
      test().clock().Advance(static_cast<double>(frame));
      test().Step(1, frame);
    }
  }

  // Buffs are told apart by address, which works because each accessor returns the same object
  // every time. Anything that is neither game speed nor auto boss is taken as power.
  static UIBuffButton& Button(UIBuffButtons& buttons, const TimedBuff& buff) {
    if (&buff == &TimedBuff::GameSpeed()) return *buttons.gameSpeed;
    if (&buff == &TimedBuff::AutoBoss()) return *buttons.autoBoss;
    return *buttons.power;
  }

  // Writes the end time straight into user data, without a video or a tap. Tests that check the
  // button right afterwards call its update method first.
  static void SetEndTime(const TimedBuff& buff, DateTime end) {
    UserData& user = UserData::Instance();
    if (&buff == &TimedBuff::GameSpeed()) user.SetEnableGameSpeedBuffTime(end);
    if (&buff == &TimedBuff::AutoBoss()) user.SetEnableAutoBossBuffTime(end);
    if (&buff == &TimedBuff::Power()) user.SetEnablePowerBuffTime(end);
  }

  // The player's tap on a button of the row, which sits above every other screen here.
  static bool Tap(const UIBuffButton* button) {
    return EventSystem::Current().Click(*button->button);
  }

  UIBuffButtons* row = nullptr;
};

TEST_F(UIBuffButtonTest, NewPlayerStartsWithEveryBuffExpired) {
  row->InitializeBuffs();
  for (UIBuffButton* button : {row->gameSpeed, row->autoBoss, row->power}) {
    EXPECT_FALSE(button->objectTime->activeSelf());
    EXPECT_FALSE(button->imageEnabled->enabled());
  }
  EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(UIBuffButtonTest, EachButtonHasItsIconAndAVideoMarkWhereTheTimerIsWhileATapPlaysAVideo) {
  // A set drops duplicates, so a size of three proves that no two buttons share an icon.
  std::set<std::string> icons;
  for (UIBuffButton* button : {row->gameSpeed, row->autoBoss, row->power}) {
    const Text* icon = button->gameObject().Find("Icon")->GetComponent<Text>();
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->text().empty());
    icons.insert(icon->text());
  }
  EXPECT_EQ(icons.size(), 3u);

  const auto video = [](const UIBuffButton* button) { return button->objectVideo->activeSelf(); };
  row->InitializeBuffs();
  EXPECT_TRUE(video(row->gameSpeed));  // a new player's buffs all wait for a video
  SetEndTime(TimedBuff::GameSpeed(), Now().AddSeconds(3.0));
  row->UpdateGameSpeedBuff();
  EXPECT_FALSE(video(row->gameSpeed));
  EXPECT_TRUE(row->gameSpeed->objectTime->activeSelf());
  // Half a second more than the three that were left, so the end is clearly passed whatever the
  // rounding of the frames.
  Run(3.5f);  // ran out: the mark is back as the timer goes
  EXPECT_FALSE(row->gameSpeed->objectTime->activeSelf());
  EXPECT_TRUE(video(row->gameSpeed));
  // No frame is run and no update is called before the check, so the pass itself has to make the
  // mark go.
  UserData::Instance().SetPowerPass(true);
  EXPECT_FALSE(video(row->power));  // a pass never needs one
}

TEST_F(UIBuffButtonTest, TapSwitchesOnlyWithEnoughTimeLeftElseAsksForAVideo) {
  struct Case {
    const TimedBuff* buff;
    double secondsLeft;
    bool switches;
    const char* analytics;
  };
  // The rows with 9 and 11 seconds bracket the least time at which game speed and power still
  // switch. Auto boss has no such margin: 3 seconds left is enough, and an end one second in the
  // past asks for a video.
  const std::vector<Case> cases = {
      {&TimedBuff::GameSpeed(), 9.0, false, "RV_GameSpeed"},
      {&TimedBuff::GameSpeed(), 11.0, true, ""},
      {&TimedBuff::Power(), 9.0, false, "RV_DamageBuff"},
      {&TimedBuff::Power(), 11.0, true, ""},
      {&TimedBuff::AutoBoss(), 3.0, true, ""},
      {&TimedBuff::AutoBoss(), -1.0, false, "RV_AutoBoss"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.buff->analyticsEvent) + " " + std::to_string(c.secondsLeft));
    const DateTime end = Now().AddSeconds(c.secondsLeft);
    SetEndTime(*c.buff, end);
    UIBuffButton& button = Button(*row, *c.buff);
    button.UpdateBuff();
    // Holds for the expired row as well: IsEnabled reports the player's switch, not whether time
    // is left. Each case therefore starts switched on, and a change after the tap can only come
    // from the tap.
    ASSERT_TRUE(c.buff->IsEnabled());
    const size_t eventsBefore = test().analytics().Events().size();

    ASSERT_TRUE(Tap(&button));

    // Neither outcome moves the end time: switching off does not use up the buff, and asking for a
    // video grants nothing yet.
    EXPECT_EQ(c.buff->EndTime(), end);
    EXPECT_EQ(MessageMaster::Instance().IsIndicatorShown(), !c.switches);
    const std::vector<std::string> events = test().analytics().Events();
    if (c.switches) {
      EXPECT_FALSE(c.buff->IsEnabled());
      EXPECT_FALSE(button.imageEnabled->enabled());
      EXPECT_EQ(events.size(), eventsBefore);
      // Switches the buff back on, because the next case asserts that it starts enabled.
      c.buff->Toggle();
    } else {
      EXPECT_TRUE(c.buff->IsEnabled());
      ASSERT_EQ(events.size(), eventsBefore + 1);
      EXPECT_NE(events.back().find(c.analytics), std::string::npos) << events.back();
      // The video request leaves the indicator up, and the next case would read it as its own.
      MessageMaster::Instance().HideIndicator();
    }
  }
}

TEST_F(UIBuffButtonTest, VideoStartsAFullLengthFromNowWithTheDurationBonus) {
  PassiveMaster::instance->AddPassive("bonus", PassiveType::BuffDuration, 600.0f);
  user().SetADSkipPass(true);  // the pass grants the video's reward at once
  // Switched off beforehand to show that the reward also turns the buff on.
  user().SetEnablePower(false);
  SetEndTime(TimedBuff::Power(), Now().AddSeconds(5.0));
  row->UpdatePowerBuff();

  ASSERT_TRUE(Tap(row->power));

  // 1800 seconds plus the bonus of 600 make 2400, shown as 40:00. Counting starts now: the 5
  // seconds still left are replaced, not added, or the end would lie at 2405.
  EXPECT_EQ(TimedBuff::Power().EndTime(), Now().AddSeconds(2400.0));
  EXPECT_TRUE(user().EnablePower());
  EXPECT_TRUE(row->power->objectTime->activeSelf());
  EXPECT_TRUE(row->power->imageEnabled->enabled());
  EXPECT_EQ(row->power->textTime->text(), "40:00");
  EXPECT_FALSE(MessageMaster::Instance().IsIndicatorShown());
  Run(1.0f);
  EXPECT_EQ(row->power->textTime->text(), "39:59");
}

TEST_F(UIBuffButtonTest, GameSpeedFollowsItsSwitchAndFallsBackWhenItRunsOut) {
  PassiveMaster::instance->AddPassive("bonus", PassiveType::GameSpeed, 0.1f);
  EXPECT_NEAR(Time::timeScale(), 1.1f, 1e-5f);
  SetEndTime(TimedBuff::GameSpeed(), Now().AddSeconds(12.0));
  row->UpdateGameSpeedBuff();
  // The bonuses add up: 1 + 0.1 from the passive + 0.3 from the buff = 1.4. Multiplying them would
  // give 1.43, well outside the tolerance.
  EXPECT_NEAR(Time::timeScale(), 1.4f, 1e-5f);
  EXPECT_EQ(row->gameSpeed->textTime->text(), "0:12");

  // Both taps come while the full 12 seconds are left, enough for a tap to switch instead of
  // asking for a video.
  ASSERT_TRUE(Tap(row->gameSpeed));
  EXPECT_NEAR(Time::timeScale(), 1.1f, 1e-5f);
  EXPECT_FALSE(row->gameSpeed->imageEnabled->enabled());
  ASSERT_TRUE(Tap(row->gameSpeed));
  EXPECT_NEAR(Time::timeScale(), 1.4f, 1e-5f);
  EXPECT_TRUE(row->gameSpeed->imageEnabled->enabled());

  Run(5.0f);
  EXPECT_EQ(row->gameSpeed->textTime->text(), "0:07");
  // Together with the 5 seconds above this makes 12.5, just past the end at 12. The speed falls
  // back to 1.1 and not 1, as the passive stays.
  Run(7.5f);
  EXPECT_NEAR(Time::timeScale(), 1.1f, 1e-5f);
  EXPECT_FALSE(row->gameSpeed->objectTime->activeSelf());
  EXPECT_FALSE(row->gameSpeed->imageEnabled->enabled());
}

TEST_F(UIBuffButtonTest, PassShowsInfinityNeedsNoCountdownAndTapToggles) {
  user().SetPowerPass(true);  // the main screen's row follows the pass event
  EXPECT_TRUE(row->power->objectTime->activeSelf());
  EXPECT_EQ(row->power->textTime->text(), "∞");
  EXPECT_TRUE(row->power->imageEnabled->enabled());
  Run(2.0f);
  EXPECT_EQ(row->power->textTime->text(), "∞");

  ASSERT_TRUE(EventSystem::Current().Click(*row->power->button));
  EXPECT_FALSE(user().EnablePower());
  EXPECT_FALSE(row->power->imageEnabled->enabled());
  EXPECT_FALSE(MessageMaster::Instance().IsIndicatorShown());
  ASSERT_TRUE(Tap(row->power));
  EXPECT_TRUE(user().EnablePower());

  // The new player's own end time had already run out, so without the pass there is no time left
  // to show, even though the switch is still on.
  user().SetPowerPass(false);
  EXPECT_FALSE(row->power->objectTime->activeSelf());
}

TEST_F(UIBuffButtonTest, WatchedVideoStartsTheBuffAndAClosedOneLeavesItAlone) {
  ADMaster::Instance().InitializeMediation("", "interstitial", "rewarded");
  // Gives the network a few frames to have a video ready; the assertion below stops the test early
  // if it has none.
  Run(0.2f);
  ASSERT_TRUE(ADMaster::Instance().HasRewardedVideo());
  MessageMaster& messages = MessageMaster::Instance();

  // Closed before its end: nothing changes and the indicator goes with the overlay.
  const DateTime powerEnd = Now().AddSeconds(-1.0);
  SetEndTime(TimedBuff::Power(), powerEnd);
  ASSERT_TRUE(Tap(row->power));
  ASSERT_TRUE(messages.IsIndicatorShown());
  Run(1.0f);
  GameObject* overlay = GameObject::FindInScenes(HouseAdvertNetwork::overlayName);
  ASSERT_NE(overlay, nullptr);
  // Inside the fixture, Button names the helper function, so the component type needs its
  // namespace.
  ASSERT_TRUE(
      EventSystem::Current().Click(*overlay->Find("Close")->GetComponent<vanguard::Button>()));
  Run(0.2f);
  EXPECT_FALSE(messages.IsIndicatorShown());
  // Runs on well after the close so that a reward arriving late would be noticed; the end time
  // must still be the old one.
  Run(6.0f);
  EXPECT_EQ(TimedBuff::Power().EndTime(), powerEnd);
  EXPECT_FALSE(row->power->objectTime->activeSelf());

  // Watched to the end: the reward starts the buff from the moment it arrives.
  SetEndTime(TimedBuff::AutoBoss(), Now().AddSeconds(-1.0));
  ASSERT_TRUE(Tap(row->autoBoss));
  // Three seconds in, the video is still playing: no reward yet, and the indicator stays up.
  Run(3.0f);
  EXPECT_LT(TimedBuff::AutoBoss().EndTime(), Now());
  EXPECT_TRUE(messages.IsIndicatorShown());
  float waited = 0.0f;
  // Steps one frame at a time to stop close to the moment the overlay closes, which keeps the
  // tolerance below small. The cap of 5 seconds turns an indicator that never goes into a failed
  // check instead of an endless loop.
  while (messages.IsIndicatorShown() && waited < 5.0f) {
    Run(0.05f);
    waited += 0.05f;
  }
  EXPECT_FALSE(messages.IsIndicatorShown());
  Run(0.05f);  // the result comes the frame after the overlay closes
  EXPECT_NEAR((TimedBuff::AutoBoss().EndTime() - Now()).TotalSeconds(), 1800.0, 0.1);
  EXPECT_TRUE(row->autoBoss->objectTime->activeSelf());
  EXPECT_TRUE(row->autoBoss->imageEnabled->enabled());
}

TEST_F(UIBuffButtonTest, RewardArrivingAfterTheButtonWentStillStartsTheBuff) {
  ADMaster::Instance().InitializeMediation("", "interstitial", "rewarded");
  Run(0.2f);
  SetEndTime(TimedBuff::GameSpeed(), Now());
  ASSERT_TRUE(Tap(row->gameSpeed));
  // Removes the whole row while the video is playing, so the reward cannot depend on the button
  // that asked for it.
  GameObject::Destroy(&row->gameObject());
  Run(7.0f);
  EXPECT_FALSE(MessageMaster::Instance().IsIndicatorShown());
  // The reward arrives somewhere within the 7 seconds just run, so at least 1793 of its 1800
  // seconds remain. The bound of 1790 leaves some slack without fixing the length of the video.
  EXPECT_GT(TimedBuff::GameSpeed().EndTime(), Now().AddSeconds(1790.0));
  EXPECT_NEAR(Time::timeScale(), 1.3f, 1e-5f);
}

// A buff bought before the game was closed, as the player finds it on the next start: the
// save is an SQLite file that a second world opens ten minutes later.
TEST(UIBuffButtonRestartTest, ActiveBuffsShowTheirTimeLeftFromTheFirstFrameOnBothScreens) {
  // Declared before both worlds, so it outlives them and the save file stays in place while they
  // use it.
  TempFolder folder;
  const auto file = folder / "save.db";
  const DateTime start = TestWorld::StartTime();
  {
    // Lives in its own block so that it is destroyed before the second world opens the same file;
    // what the second one knows of these buffs comes from the save.
    TestWorld first({.saveFile = file, .now = start});
    UserData& user = UserData::Instance();
    user.SetEnablePowerBuffTime(start.AddMinutes(30.0));
    user.SetEnableAutoBossBuffTime(start.AddMinutes(5.0));
    user.SetGameSpeedPass(true);
  }
  TestWorld world({.saveFile = file, .now = start.AddMinutes(10.0)});
  GameScene::Register(world.world().sceneManager());
  ASSERT_TRUE(world.world().sceneManager().LoadScene(GameScene::sceneName));
  // A single frame: the buttons must be right from the start, not after a first tick of the
  // countdown.
  world.Step(1);
  ASSERT_NE(UIMain::instance, nullptr);
  GameObject& main = UIMain::instance->gameObject();
  const auto buttonsOf = [](GameObject& row) {
    // The order here matters, because expectShown picks the buttons by index: game speed, auto
    // boss, power.
    return std::array<UIBuffButton*, 3>{row.Find("GameSpeedBuff")->GetComponent<UIBuffButton>(),
                                        row.Find("AutoBossBuff")->GetComponent<UIBuffButton>(),
                                        row.Find("PowerBuff")->GetComponent<UIBuffButton>()};
  };
  // Game speed by its pass, auto boss run out, power with twenty minutes left.
  const auto expectShown = [](const std::array<UIBuffButton*, 3>& buttons, const char* power) {
    EXPECT_TRUE(buttons[0]->objectTime->activeSelf());
    EXPECT_EQ(buttons[0]->textTime->text(), "∞");
    EXPECT_FALSE(buttons[1]->objectTime->activeSelf());
    EXPECT_TRUE(buttons[2]->objectTime->activeSelf());
    EXPECT_TRUE(buttons[2]->imageEnabled->enabled());
    EXPECT_EQ(buttons[2]->textTime->text(), power);
  };
  const auto run = [&world](int seconds) {
    // Twenty frames of 0.05 seconds make one second, with clock and frames moving together.
    for (int i = 0; i < seconds * 20; ++i) {
      world.clock().Advance(0.05);
      world.Step(1, 0.05f);
    }
  };
  const std::array<UIBuffButton*, 3> onMain = buttonsOf(*main.Find("BuffSlot/BuffButtons"));
  {
    // The checks sit in a shared lambda, so a failure would report the same lines for each call;
    // the trace tells which moment it was.
    SCOPED_TRACE("main screen, first frame");
    expectShown(onMain, "20:00");
  }
  run(2);
  {
    SCOPED_TRACE("main screen, two seconds on");
    expectShown(onMain, "19:58");
  }

  // The lower panel's own buttons were hidden until now: they count from their first frame.
  EventSystem& input = EventSystem::Current();
  ASSERT_TRUE(input.Click(*main.Find("ButtonLow")->GetComponent<Button>()));
  const std::array<UIBuffButton*, 3> onLow = buttonsOf(*main.Find("UILow/BuffButtons"));
  {
    SCOPED_TRACE("lower panel, as it opens");
    // No frame runs between the tap and this check, so the panel has to fill in its buttons as it
    // opens. The value matches the main screen's, since both count down to the same end time.
    expectShown(onLow, "19:58");
  }
  run(3);
  {
    SCOPED_TRACE("lower panel, three seconds on");
    expectShown(onLow, "19:55");
  }
  input.PressBackKey();
  EXPECT_FALSE(main.Find("UILow")->activeSelf());
  {
    SCOPED_TRACE("main screen, back from the panel");
    // Again without a frame in between: the main row must show the 3 seconds that passed while the
    // panel was open, 19:58 less 3 being 19:55.
    expectShown(onMain, "19:55");
  }
}

}  // namespace
}  // namespace vanguard
