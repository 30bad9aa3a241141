/*
 * Follows toast messages frame by frame and compares position, scale, opacity and visibility at
 * chosen times. A new normal toast cuts off the running one, while the three coloured banners
 * sweep independently, and repeating a colour first completes its old sweep. Drop messages instead
 * wait in a queue of at most ten and appear one after another, two seconds each. The toast object
 * also receives what is sent through Toasts and BattleToasts while it lives, and gives that up
 * when it is destroyed.
 */
#include "screens/common/ui_toast_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/battle_toasts.h"
#include "engine/game_object.h"
#include "engine/rect_transform.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"
#include "progress/toasts.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

constexpr float kToastFrame = 0.02f;  // 50 frames a second: every toast time is a whole frame count

class UIToastMessageTest : public ::testing::Test {
 protected:
  void Frames(int count) { world.Step(count, kToastFrame); }
  static Vector2 Position(GameObject* object) {
    return object->rectTransform()->anchoredPosition();
  }
  static float ScaleOf(GameObject* object) { return object->transform().localScale().x; }

  TestWorld world;
  // Some tests destroy this object; from the next frame on they must use only the static members
  // and not this reference.
  UIToastMessage& toast = UIToastMessage::Create();
};

TEST_F(UIToastMessageTest, NormalToastPopsRisesFadesAndHides) {
  EXPECT_EQ(UIToastMessage::instance, &toast);
  EXPECT_FALSE(toast.objectNormal->activeSelf());

  toast.ShowNormal("Saved");
  EXPECT_EQ(toast.textNormal->text(), "Saved");
  EXPECT_TRUE(toast.objectNormal->activeSelf());
  EXPECT_EQ(Position(toast.objectNormal), Vector2(0.0f, 300.0f));
  EXPECT_FLOAT_EQ(ScaleOf(toast.objectNormal), 0.0f);
  EXPECT_FLOAT_EQ(toast.canvasGroupNormal->alpha(), 1.0f);

  Frames(2);  // on the way out
  EXPECT_GT(ScaleOf(toast.objectNormal), 0.0f);
  EXPECT_LT(ScaleOf(toast.objectNormal), 1.0f);
  Frames(3);  // the flash reaches full size by half time
  EXPECT_FLOAT_EQ(ScaleOf(toast.objectNormal), 1.0f);
  Frames(5);  // 0.2 s
  EXPECT_FLOAT_EQ(ScaleOf(toast.objectNormal), 1.0f);
  EXPECT_FLOAT_EQ(Position(toast.objectNormal).y, 300.0f);

  // 10 + 25 frames are 0.7 s, the middle of the rise that lasts from 0.2 s to 1.2 s.
  Frames(25);  // halfway up
  EXPECT_GT(Position(toast.objectNormal).y, 300.0f);
  EXPECT_LT(Position(toast.objectNormal).y, 400.0f);
  EXPECT_FLOAT_EQ(toast.canvasGroupNormal->alpha(), 1.0f);
  Frames(25);  // 1.2 s: up, and the fade begins
  EXPECT_EQ(Position(toast.objectNormal), Vector2(0.0f, 400.0f));
  EXPECT_FLOAT_EQ(toast.canvasGroupNormal->alpha(), 1.0f);

  Frames(5);
  EXPECT_GT(toast.canvasGroupNormal->alpha(), 0.0f);
  EXPECT_LT(toast.canvasGroupNormal->alpha(), 1.0f);
  EXPECT_TRUE(toast.objectNormal->activeSelf());
  // 70 frames in all: 0.2 s to pop, 1 s to rise and 0.2 s to fade.
  Frames(5);  // 1.4 s
  EXPECT_FLOAT_EQ(toast.canvasGroupNormal->alpha(), 0.0f);
  EXPECT_FALSE(toast.objectNormal->activeSelf());
}

TEST_F(UIToastMessageTest, NewNormalToastCutsTheOldOneOffAndStartsOver) {
  toast.ShowNormal("first");
  // 40 frames are 0.8 s, so the first toast is 0.6 s into its rise.
  Frames(40);  // rising
  ASSERT_GT(Position(toast.objectNormal).y, 300.0f);

  toast.ShowNormal("second");
  EXPECT_EQ(toast.textNormal->text(), "second");
  EXPECT_EQ(Position(toast.objectNormal), Vector2(0.0f, 300.0f));
  EXPECT_FLOAT_EQ(ScaleOf(toast.objectNormal), 0.0f);

  // The first toast's end (1.4 s after it began) passes without hiding the second.
  Frames(30);
  // 40 + 30 frames is when the first toast would have ended. The second is only 0.6 s old and
  // still on its way up.
  EXPECT_TRUE(toast.objectNormal->activeSelf());
  EXPECT_LT(Position(toast.objectNormal).y, 400.0f);
  Frames(40);
  EXPECT_FALSE(toast.objectNormal->activeSelf());
}

TEST_F(UIToastMessageTest, ANewToastDuringTheFadeShowsFullyOpaque) {
  toast.ShowNormal("first");
  // 65 frames are 1.3 s, the middle of the fade from 1.2 s to 1.4 s.
  Frames(65);
  ASSERT_LT(toast.canvasGroupNormal->alpha(), 1.0f);
  toast.ShowNormal("second");
  EXPECT_FLOAT_EQ(toast.canvasGroupNormal->alpha(), 1.0f);
  // The first toast had five frames of fade left. If that fade were still running, these 20 frames
  // would bring it to its end and hide the new toast.
  Frames(20);
  EXPECT_FLOAT_EQ(toast.canvasGroupNormal->alpha(), 1.0f);
  EXPECT_TRUE(toast.objectNormal->activeSelf());
}

TEST_F(UIToastMessageTest, PlayerRecordNoticesShowInTheNormalToastWhileItLives) {
  Toasts::Normal("Not enough Gold.");
  EXPECT_EQ(toast.textNormal->text(), "Not enough Gold.");
  EXPECT_TRUE(toast.objectNormal->activeSelf());
  // A notice goes to one presenter at a time, so the world's own records nothing while the toast
  // is there.
  EXPECT_TRUE(world.toasts().normal.empty());

  GameObject::Destroy(&toast.gameObject());
  Frames(1);
  EXPECT_EQ(UIToastMessage::instance, nullptr);
  // The presenter that was there before takes the notices again.
  Toasts::Normal("Not enough Amethyst.");
  EXPECT_EQ(world.toasts().normal, std::vector<std::string>{"Not enough Amethyst."});
}

TEST_F(UIToastMessageTest, ASecondSceneToastHandsBackToTheOriginalPresenter) {
  // Made while the first toast still lives, so the presenter it takes over from is that toast.
  // When both are gone, the notices must reach the world's presenter and not go back to the first
  // toast, which no longer exists.
  UIToastMessage& next = UIToastMessage::Create();
  EXPECT_EQ(UIToastMessage::instance, &next);
  GameObject::Destroy(&toast.gameObject());
  Frames(1);
  Toasts::Normal("one");
  EXPECT_EQ(next.textNormal->text(), "one");
  GameObject::Destroy(&next.gameObject());
  Frames(1);
  Toasts::Normal("two");
  EXPECT_EQ(world.toasts().normal, std::vector<std::string>{"two"});
}

TEST_F(UIToastMessageTest, ColorToastSweepsInDriftsAndLeavesThenRunsTaskDone) {
  int done = 0;
  // Read before the sweep, which moves the banner sideways only and must leave this height
  // unchanged.
  const float y = Position(toast.objectRed).y;
  toast.ShowColor(UIToastMessage::ColorType::Red, "The boss has appeared!", [&] { ++done; });
  EXPECT_EQ(toast.textRed->text(), "The boss has appeared!");
  EXPECT_TRUE(toast.objectRed->activeSelf());
  EXPECT_EQ(Position(toast.objectRed), Vector2(3000.0f, y));

  // The sweep has three parts of 25 frames: in from 3000 to 1, a slow drift from 1 to -1, and out
  // to -3000.
  Frames(25);
  EXPECT_NEAR(Position(toast.objectRed).x, 1.0f, 1e-3f);
  Frames(25);
  EXPECT_NEAR(Position(toast.objectRed).x, -1.0f, 1e-3f);
  Frames(12);
  EXPECT_LT(Position(toast.objectRed).x, -1.0f);
  EXPECT_GT(Position(toast.objectRed).x, -3000.0f);
  EXPECT_EQ(done, 0);
  // 12 + 13 frames finish the last part. By then the banner has arrived, is hidden and has run its
  // task.
  Frames(13);  // 1.5 s
  EXPECT_EQ(Position(toast.objectRed), Vector2(-3000.0f, y));
  EXPECT_FALSE(toast.objectRed->activeSelf());
  EXPECT_EQ(done, 1);
  // Another second shows that the task does not run twice.
  Frames(50);
  EXPECT_EQ(done, 1);
}

TEST_F(UIToastMessageTest, ColorValuesPickTheirBanner) {
  struct Case {
    int value;
    // Pointers to members let the table name a banner and its text without a toast;
    // toast.*c.object applies them to the real one.
    GameObject* UIToastMessage::*object;
    Text* UIToastMessage::*text;
  };
  // Values beyond the three colours, here 7 and -1, end up on the purple banner just as 2 does.
  const Case cases[] = {
      {0, &UIToastMessage::objectRed, &UIToastMessage::textRed},
      {1, &UIToastMessage::objectYellow, &UIToastMessage::textYellow},
      {2, &UIToastMessage::objectPurple, &UIToastMessage::textPurple},
      {7, &UIToastMessage::objectPurple, &UIToastMessage::textPurple},
      {-1, &UIToastMessage::objectPurple, &UIToastMessage::textPurple},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // 100 frames are 2 s, longer than the 1.5 s of a sweep. Without them the banner of the case
    // before would still be active and fail the loop over all three.
    Frames(100);  // every banner gone
    const std::string message = "colour " + std::to_string(c.value);
    toast.ShowColor(static_cast<UIToastMessage::ColorType>(c.value), message);
    for (GameObject* banner : {toast.objectRed, toast.objectYellow, toast.objectPurple}) {
      EXPECT_EQ(banner->activeSelf(), banner == toast.*c.object);
    }
    EXPECT_EQ((toast.*c.text)->text(), message);
  }
}

TEST_F(UIToastMessageTest, ColorsAreIndependent) {
  int yellowDone = 0;
  int redDone = 0;
  toast.ShowColor(UIToastMessage::ColorType::Yellow, "knocked back", [&] { ++yellowDone; });
  Frames(30);
  const Vector2 yellowBefore = Position(toast.objectYellow);
  toast.ShowColor(UIToastMessage::ColorType::Red, "boss", [&] { ++redDone; });
  // No frame has passed since the position was read, so a difference would mean that showing red
  // had completed or restarted yellow.
  EXPECT_EQ(Position(toast.objectYellow), yellowBefore);
  EXPECT_TRUE(toast.objectYellow->activeSelf());
  EXPECT_TRUE(toast.objectRed->activeSelf());

  // Yellow reaches 30 + 45 = 75 frames here, while red is at 45 and needs the 30 that follow.
  Frames(45);  // yellow's 1.5 s
  EXPECT_EQ(yellowDone, 1);
  EXPECT_FALSE(toast.objectYellow->activeSelf());
  EXPECT_EQ(redDone, 0);
  EXPECT_TRUE(toast.objectRed->activeSelf());
  Frames(30);
  EXPECT_EQ(redDone, 1);
}

TEST_F(UIToastMessageTest, SameColorAgainCompletesTheOldSweepAndStartsAnew) {
  std::vector<std::string> done;
  toast.ShowColor(UIToastMessage::ColorType::Red, "A", [&] { done.push_back("A"); });
  Frames(30);
  toast.ShowColor(UIToastMessage::ColorType::Red, "B", [&] { done.push_back("B"); });
  // The first one was completed, its task included, before the second began.
  EXPECT_EQ(done, std::vector<std::string>{"A"});
  EXPECT_TRUE(toast.objectRed->activeSelf());
  EXPECT_EQ(toast.textRed->text(), "B");
  // Back at the starting point, not where the first sweep stood after 30 frames.
  EXPECT_FLOAT_EQ(Position(toast.objectRed).x, 3000.0f);
  // One frame short of the 75 that make up 1.5 s, counted from the second call.
  Frames(74);
  EXPECT_TRUE(toast.objectRed->activeSelf());
  Frames(1);
  EXPECT_EQ(done, (std::vector<std::string>{"A", "B"}));
}

TEST_F(UIToastMessageTest, BattleAnnouncementsReachTheColourBanners) {
  BattleToasts::Show(BattleToasts::ColorType::Red, "The boss has appeared!");
  EXPECT_TRUE(toast.objectRed->activeSelf());
  EXPECT_EQ(toast.textRed->text(), "The boss has appeared!");
  BattleToasts::Show(BattleToasts::ColorType::Yellow, "The boss's blow throws your party back!");
  EXPECT_TRUE(toast.objectYellow->activeSelf());
  EXPECT_EQ(toast.textYellow->text(), "The boss's blow throws your party back!");

  GameObject::Destroy(&toast.gameObject());
  Frames(1);
  // Normal notices go back to the world's presenter, but here no presenter is left at all.
  EXPECT_EQ(BattleToasts::Registered(), nullptr);
}

TEST_F(UIToastMessageTest, DropMessagesOfTheFirstMinuteAreLost) {
  world.clock().Advance(30.0);
  toast.AddShowDropList("too early");
  world.clock().Advance(30.0);  // exactly the minute: still not later than it
  toast.AddShowDropList("on the minute");
  EXPECT_TRUE(toast.dropMessages.empty());
  Frames(200);
  EXPECT_FALSE(toast.objectDrop->activeSelf());

  world.clock().Advance(0.001);
  toast.AddShowDropList("welcome");
  // The message waits in the queue until a frame runs, so it is counted here and looked for on
  // screen only after Frames(1).
  EXPECT_EQ(toast.dropMessages.size(), 1u);
  Frames(1);
  EXPECT_TRUE(toast.objectDrop->activeSelf());
  EXPECT_EQ(toast.textDrop->text(), "welcome");
}

TEST_F(UIToastMessageTest, DropTickerSlidesInAndHolds) {
  world.clock().Advance(61.0);
  toast.AddShowDropList("hello");
  Frames(1);  // the pump puts it on screen
  ASSERT_TRUE(toast.isDropMessaging);
  RectTransform& text = *toast.textDrop->gameObject().rectTransform();
  // The frame that takes the message off the queue does not move it yet. The slide from 5000 to 0
  // takes 50 frames from here, so after 25 the text is at 2500.
  EXPECT_FLOAT_EQ(text.anchoredPosition().x, 5000.0f);
  Frames(25);
  EXPECT_NEAR(text.anchoredPosition().x, 2500.0f, 0.5f);  // linear
  Frames(25);
  EXPECT_FLOAT_EQ(text.anchoredPosition().x, 0.0f);
  // 50 + 49 frames, the last one before the two seconds are over.
  Frames(49);
  EXPECT_FLOAT_EQ(text.anchoredPosition().x, 0.0f);
  EXPECT_TRUE(toast.objectDrop->activeSelf());
  Frames(1);
  EXPECT_FALSE(toast.objectDrop->activeSelf());
  EXPECT_FALSE(toast.isDropMessaging);
}

TEST_F(UIToastMessageTest, ElevenDropMessagesShowTenInOrderTwoSecondsEach) {
  world.clock().Advance(61.0);
  for (int i = 0; i < 11; ++i) toast.AddShowDropList("line " + std::to_string(i));
  // No frame has run to take a line off the queue, so the eleventh call finds ten waiting and its
  // line is dropped.
  EXPECT_EQ(toast.dropMessages.size(), 10u);

  struct Shown {
    std::string text;
    int frames = 0;
  };
  std::vector<Shown> shown;
  // 1500 frames, or 30 s, leave ample room for ten lines of about two seconds each.
  for (int frame = 0; frame < 30 * 50; ++frame) {
    Frames(1);
    if (!toast.objectDrop->activeSelf()) continue;
    // A new entry starts when the text changes, which works because the numbers make each line
    // different from the one before.
    if (shown.empty() || shown.back().text != toast.textDrop->text()) {
      shown.push_back({toast.textDrop->text(), 0});
    }
    ++shown.back().frames;
  }
  ASSERT_EQ(shown.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shown[i].text, "line " + std::to_string(i));
    // Two seconds on screen; the next line starts on the frame after one leaves.
    EXPECT_GE(shown[i].frames, 100);
    // Two seconds are 100 frames; up to two more are accepted.
    EXPECT_LE(shown[i].frames, 102);
  }
  EXPECT_TRUE(toast.dropMessages.empty());
}

TEST_F(UIToastMessageTest, DropQueueRefillsAsItDrains) {
  world.clock().Advance(61.0);
  for (int i = 0; i < 10; ++i) toast.AddShowDropList("line " + std::to_string(i));
  Frames(1);  // one taken off the queue onto the screen
  EXPECT_EQ(toast.dropMessages.size(), 9u);
  // With nine waiting there is one free place: the first of these calls fills it and the second is
  // turned away. The line already on screen does not count towards the ten.
  toast.AddShowDropList("late");
  toast.AddShowDropList("lost");
  EXPECT_EQ(toast.dropMessages.size(), 10u);
  EXPECT_EQ(toast.dropMessages.back(), "late");
}

}  // namespace
}  // namespace vanguard
