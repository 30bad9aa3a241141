/*
 * Covers the alert popup, a window with a title, a message and one or two buttons that starts
 * hidden and is filled anew by each Show. A click plays the button sound, hides the popup and runs
 * the callback given for that button, if there is one. A callback may itself call Show, and the
 * popup must then stay open with the new content. Clicks go through the event system, which also
 * tells whether a hidden button or an element beneath the popup would still take them.
 */
#include "screens/common/ui_alert_popup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio_clip.h"
#include "engine/audio_clip_library.h"
#include "engine/audio_output.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"
#include "screens/common/screen_layout.h"
#include "support/recording_audio_output.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

class UIAlertPopupTest : public ::testing::Test {
 protected:
  UIAlertPopupTest() {
    AudioClipLibrary::Add("button");
    // Register hands back the output it replaces. It is kept so that the destructor can put it
    // back before the recording one is destroyed.
    previousOutput_ = AudioOutput::Register(&audio);
  }
  ~UIAlertPopupTest() override { AudioOutput::Register(previousOutput_); }

  Button& ButtonOf(GameObject* object) { return *object->GetComponent<Button>(); }
  bool Click(GameObject* object) { return EventSystem::Current().Click(ButtonOf(object)); }

  TestWorld world;
  RecordingAudioOutput audio;
  Canvas& canvas = ScreenLayout::CreateCanvas("Title", 0);
  UIAlertPopup& popup = UIAlertPopup::Create(canvas.gameObject());

 private:
  AudioOutput* previousOutput_ = nullptr;
};

TEST_F(UIAlertPopupTest, ShowsTextsAndDefaultCaptions) {
  EXPECT_FALSE(popup.gameObject().activeSelf());
  popup.Show("Network", "Could not reach the server.", true);
  EXPECT_TRUE(popup.gameObject().activeInHierarchy());
  EXPECT_EQ(popup.textTitle->text(), "Network");
  EXPECT_EQ(popup.textMessage->text(), "Could not reach the server.");
  EXPECT_EQ(popup.textOkay->text(), "OK");
  EXPECT_EQ(popup.textCancel->text(), "Cancel");
  EXPECT_TRUE(popup.objectOkay->activeInHierarchy());
  EXPECT_TRUE(popup.objectCancel->activeInHierarchy());

  Localization::Instance().SetLanguage("ko");
  // The last two arguments are caption keys, translated into the current language. The false hides
  // the cancel button, yet its caption is still set.
  popup.Show("t", "m", false, {}, {}, "ui.gold", "ui.gem");
  EXPECT_EQ(popup.textOkay->text(), Localize("ui.gold"));
  EXPECT_EQ(popup.textCancel->text(), Localize("ui.gem"));
  // Without this, a key that came back untranslated would match on both sides above and prove
  // nothing.
  EXPECT_NE(popup.textOkay->text(), "ui.gold");
  EXPECT_TRUE(popup.objectOkay->activeInHierarchy());
  EXPECT_FALSE(popup.objectCancel->activeInHierarchy());
}

TEST_F(UIAlertPopupTest, EachButtonRunsItsOwnCallbackPlaysTheButtonSoundAndHides) {
  struct Case {
    const char* name;
    bool pressOkay;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"okay", true, {"okay"}},
      {"cancel", false, {"cancel"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The callbacks given to Show refer to this local, so each turn must give the popup new ones
    // before it clicks.
    std::vector<std::string> ran;
    audio.started.clear();
    popup.Show(
        "Quit", "Leave the game?", true, [&] { ran.push_back("okay"); },
        [&] { ran.push_back("cancel"); });
    world.Step();
    ASSERT_TRUE(Click(c.pressOkay ? popup.objectOkay : popup.objectCancel));
    EXPECT_EQ(ran, c.expected);
    EXPECT_EQ(audio.started, std::vector<std::string>{"button"});
    EXPECT_FALSE(popup.gameObject().activeSelf());
    // Hidden, the buttons take no more taps.
    EXPECT_FALSE(Click(popup.objectOkay));
    EXPECT_EQ(ran, c.expected);
  }
}

TEST_F(UIAlertPopupTest, EmptyCallbacksJustClose) {
  popup.Show("t", "m", true);
  world.Step();
  ASSERT_TRUE(Click(popup.objectCancel));
  EXPECT_FALSE(popup.gameObject().activeSelf());
  EXPECT_EQ(audio.started, std::vector<std::string>{"button"});
}

TEST_F(UIAlertPopupTest, AnAnswerThatShowsTheNextAlertLeavesItOpen) {
  int secondAnswered = 0;
  // The callback calls Show while the first click is still being handled. If the popup were hidden
  // after its callback instead of before, Step 2 would vanish at once and the check on activeSelf
  // would fail.
  popup.Show("Step 1", "Sure?", true,
             [&] { popup.Show("Step 2", "Done.", false, [&] { ++secondAnswered; }); });
  world.Step();
  ASSERT_TRUE(Click(popup.objectOkay));
  EXPECT_TRUE(popup.gameObject().activeSelf());
  EXPECT_EQ(popup.textTitle->text(), "Step 2");
  // Step 2 asks for no cancel button, so the one shown for Step 1 must be gone.
  EXPECT_FALSE(popup.objectCancel->activeSelf());

  world.Step();
  ASSERT_TRUE(Click(popup.objectOkay));
  EXPECT_EQ(secondAnswered, 1);
  EXPECT_FALSE(popup.gameObject().activeSelf());
}

TEST_F(UIAlertPopupTest, TheShadeKeepsTapsFromTheScreenBeneath) {
  GameObject& under =
      ScreenLayout::CreateElement("Under", canvas.gameObject(), {0, 0}, {750, 1334});
  // The popup was created earlier on the same canvas. Left last among the siblings, this element
  // would lie above the popup's shade and not beneath it.
  under.SetSiblingIndex(0);
  ScreenLayout::AddPanel(under, Color::white(), true);
  int pressed = 0;
  Subscription click = under.AddComponent<Button>().onClick.Subscribe([&] { ++pressed; });
  world.Step();
  // Proves first that the button can be clicked at all, so that the refusal further down is the
  // popup's doing.
  ASSERT_TRUE(EventSystem::Current().Click(*under.GetComponent<Button>()));
  EXPECT_EQ(pressed, 1);

  popup.Show("t", "m", false);
  world.Step();
  EXPECT_FALSE(EventSystem::Current().Click(*under.GetComponent<Button>()));
  EXPECT_EQ(pressed, 1);
}

}  // namespace
}  // namespace vanguard
