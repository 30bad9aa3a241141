/*
 * Follows the pointer through raycast, press, drag and release, and checks which widget hears what
 * and in which order. Buttons overlap or lie under other canvases, groups and filters, and a
 * ClickRecorder writes what its button hears into a string. PointerDown and PointerUp take a
 * position or a button, while Click reports whether the button could be reached. The scroll and
 * slider tests at the end add drags that go on outside the widget.
 */
#include "engine/ui/event_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/canvas_group.h"
#include "engine/ui/raycast_filter.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/widget_fixture.h"

namespace vanguard {
namespace {

// Counts what a button hears.
struct ClickRecorder {
  // The callbacks hold this, so a recorder has to stay where it was built; a moved one would leave
  // them writing to the old address. Because log is declared first, it exists before the
  // subscriptions and outlives them.
  explicit ClickRecorder(Button& button)
      : click(button.onClick.Subscribe([this] { log += "click "; })),
        down(button.onPointerDown.Subscribe([this] { log += "down "; })),
        up(button.onPointerUp.Subscribe([this] { log += "up "; })) {}
  std::string log;
  Subscription click;
  Subscription down;
  Subscription up;
};

class RefuseAll final : public Component, public RaycastFilter {
 public:
  // Refuses at whatever point is asked, so a graphic on the same object can't be hit.
  bool IsRaycastLocationValid(Vector2, const Camera*) const override { return false; }
};

class EventSystemTest : public WidgetTest {
 protected:
  // Two overlapping buttons; "Front" is the later sibling.
  Button& back = MakeButton("Back", &canvas, At(100, 100, 200, 200));
  Button& front = MakeButton("Front", &canvas, At(150, 150, 200, 200));
  ClickRecorder backLog{back};
  ClickRecorder frontLog{front};
  // Back spans 100 to 300 and Front 150 to 350 on both axes: 200 lies in both, 120 in Back alone.
  const Vector2 overlap{200, 200};
  const Vector2 backOnly{120, 120};
};

TEST_F(EventSystemTest, TheTopmostTargetTakesThePointer) {
  EXPECT_EQ(events().Raycast(overlap), front.targetGraphic());
  EXPECT_EQ(events().Raycast(backOnly), back.targetGraphic());
  EXPECT_EQ(events().Raycast({10, 10}), nullptr);

  // A child is above its parent, and a canvas sorted higher above everything in a lower one,
  // whenever it was made.
  GameObject& badge = Element("Badge", &back.gameObject(), At(0, 0, 50, 50));
  auto& badgeImage = badge.AddComponent<Image>();
  EXPECT_EQ(events().Raycast({110, 110}), &badgeImage);
  // Made after the buttons but sorted at -1, so its full-canvas image stays beneath them.
  GameObject& low = MakeCanvas("Low", -1);
  Element("Cover", &low, {{0, 0}, {0, 0}, {0, 0}, {1, 1}}).AddComponent<Image>();
  EXPECT_EQ(events().Raycast(overlap), front.targetGraphic());
  GameObject& high = MakeCanvas("High", 1);
  auto& cover = Element("Cover", &high, {{0, 0}, {0, 0}, {0, 0}, {1, 1}}).AddComponent<Image>();
  EXPECT_EQ(events().Raycast(overlap), &cover);
}

TEST_F(EventSystemTest, WhatDoesNotTakeThePointerLetsItThrough) {
  struct Case {
    const char* name;
    void (*hide)(Button&);
    void (*restore)(Button&);
  };
  // Each row takes Front out of the raycast in its own way and undoes it again. The lambdas
  // capture nothing, which lets them convert to plain function pointers.
  const Case cases[] = {
      {"inactive object", [](Button& b) { b.gameObject().SetActive(false); },
       [](Button& b) { b.gameObject().SetActive(true); }},
      {"disabled graphic", [](Button& b) { b.targetGraphic()->SetEnabled(false); },
       [](Button& b) { b.targetGraphic()->SetEnabled(true); }},
      {"not a raycast target", [](Button& b) { b.targetGraphic()->SetRaycastTarget(false); },
       [](Button& b) { b.targetGraphic()->SetRaycastTarget(true); }},
      {"group not blocking",
       [](Button& b) { b.gameObject().AddComponent<CanvasGroup>().SetBlocksRaycasts(false); },
       [](Button& b) { GameObject::Destroy(b.gameObject().GetComponent<CanvasGroup>()); }},
      {"filter refusing", [](Button& b) { b.gameObject().AddComponent<RefuseAll>(); },
       [](Button& b) { GameObject::Destroy(b.gameObject().GetComponent<RefuseAll>()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.hide(front);
    EXPECT_EQ(events().Raycast(overlap), back.targetGraphic());
    events().PointerDown(overlap);
    events().PointerUp(overlap);
    EXPECT_EQ(backLog.log, "down up click ");
    EXPECT_EQ(frontLog.log, "");
    EXPECT_FALSE(events().Click(front));
    // Cleared so that the next case compares a single press; frontLog has stayed empty.
    backLog.log.clear();
    c.restore(front);
    world.Step(0.0f);  // removed components go at the end of the frame
    EXPECT_EQ(events().Raycast(overlap), front.targetGraphic());
  }
}

TEST_F(EventSystemTest, ANonInteractableButtonSwallowsThePressWithoutActing) {
  // The group round comes last because the reset at the end turns on just the button's own switch;
  // the added group stays off.
  for (const bool byGroup : {false, true}) {
    SCOPED_TRACE(byGroup ? "group" : "own switch");
    if (byGroup) {
      front.gameObject().AddComponent<CanvasGroup>().SetInteractable(false);
    } else {
      front.SetInteractable(false);
    }
    // True means that the pointer reaches the button, not that the button acts on it.
    EXPECT_TRUE(events().Click(front));
    events().PointerDown(overlap);
    events().PointerUp(overlap);
    EXPECT_EQ(frontLog.log, "");
    EXPECT_EQ(backLog.log, "");  // nothing beneath hears it either
    front.SetInteractable(true);
  }
}

TEST_F(EventSystemTest, PressHoldAndReleaseReachTheButtonInOrder) {
  EXPECT_TRUE(events().PointerDown(front));
  EXPECT_EQ(frontLog.log, "down ");
  EXPECT_TRUE(front.isPressed());
  EXPECT_EQ(front.targetGraphic()->tint(), front.colors().pressedColor);
  EXPECT_TRUE(events().PointerUp(front));
  EXPECT_EQ(frontLog.log, "down up click ");
  EXPECT_EQ(front.targetGraphic()->tint(), front.colors().normalColor);

  // Released elsewhere: the press ends, no click, and the other button hears nothing.
  frontLog.log.clear();
  events().PointerDown(overlap);
  events().PointerUp(backOnly);
  // The release lies over Back. Front still gets its up because the press belongs to it, but a
  // click needs the release on the pressed button.
  EXPECT_EQ(frontLog.log, "down up ");
  EXPECT_EQ(backLog.log, "");

  // A button that turns non-interactable mid-hold still hears the release, not a click.
  frontLog.log.clear();
  events().PointerDown(overlap);
  front.SetInteractable(false);
  events().PointerUp(overlap);
  EXPECT_EQ(frontLog.log, "down up ");
  EXPECT_EQ(front.targetGraphic()->tint(), front.colors().disabledColor);

  // Hidden mid-hold: the hold ends at once, and the later release adds nothing.
  front.SetInteractable(true);
  frontLog.log.clear();
  events().PointerDown(overlap);
  front.gameObject().SetActive(false);
  EXPECT_EQ(frontLog.log, "down up ");
  events().PointerUp(overlap);
  EXPECT_EQ(frontLog.log, "down up ");
}

TEST_F(EventSystemTest, AButtonUnderAFullScreenBlockerCannotBeClicked) {
  GameObject& busy = MakeCanvas("Busy", 100);
  // A clear colour does not let the pointer through: the image still takes it across the whole
  // canvas, until the canvas is deactivated.
  Element("Shield", &busy, {{0, 0}, {0, 0}, {0, 0}, {1, 1}})
      .AddComponent<Image>()
      .SetColor(Color::clear());
  EXPECT_FALSE(events().Click(front));
  EXPECT_EQ(frontLog.log, "");
  busy.SetActive(false);
  EXPECT_TRUE(events().Click(front));
  EXPECT_EQ(frontLog.log, "down up click ");
}

TEST_F(EventSystemTest, TheBackKeyIsAnEventThatAnOverlayTakesWhileItIsUp) {
  int presses = 0;
  int overlayPresses = 0;
  Subscription listening = EventSystem::BackKeyPressed.Subscribe([&] { ++presses; });
  events().PressBackKey();
  EXPECT_EQ(presses, 1);
  // While this event has a listener the plain one stays quiet, so presses holds at 1. Reset drops
  // the listener, and the next key press goes to the plain event again.
  Subscription overlay = EventSystem::OverlayBackKeyPressed.Subscribe([&] { ++overlayPresses; });
  events().PressBackKey();
  EXPECT_EQ(overlayPresses, 1);
  EXPECT_EQ(presses, 1);
  overlay.Reset();
  events().PressBackKey();
  EXPECT_EQ(overlayPresses, 1);
  EXPECT_EQ(presses, 2);
}

TEST_F(EventSystemTest, ADestroyedPressTargetIsForgotten) {
  events().PointerDown(overlap);
  GameObject::Destroy(&front.gameObject());
  // From here on front refers to a destroyed button and must not be used; the test reads
  // pressTarget and Back's log instead.
  world.Step(0.0f);
  EXPECT_EQ(events().pressTarget(), nullptr);
  events().PointerUp(overlap);  // must not reach the freed button
  EXPECT_EQ(backLog.log, "");
}

class ScrollRoutingTest : public WidgetTest {
 protected:
  // Runs after the member initialisers below, so viewObject and content exist and the null in
  // scroll is replaced here. The window shows canvas y 100 to 500; row 0 spans 400 to 500 and each
  // further row lies 100 lower.
  ScrollRoutingTest() {
    auto& view = viewObject.AddComponent<ScrollView>();
    view.SetContent(content.rectTransform());
    scroll = &view;
    content.AddComponent<Image>();  // the list's background takes drags between rows
    for (int i = 0; i < 10; ++i) {
      rows.push_back(&MakeButton("Row" + std::to_string(i), &content,
                                 {{0, -100.0f * i}, {0, 100}, {0, 1}, {1, 1}, {0.5f, 1}}));
    }
  }

  // A 400-unit window onto a 1000-unit column, its top showing.
  GameObject& viewObject = [this]() -> GameObject& {
    GameObject& object = Element("Scroll", &canvas, At(100, 100, 300, 400));
    object.AddComponent<Image>();
    return object;
  }();
  // Anchored to the window's top edge with the pivot there too, so the anchored y equals the
  // distance scrolled, from 0 to 1000 - 400 = 600.
  GameObject& content =
      Element("Content", &viewObject, {{0, 0}, {0, 1000}, {0, 1}, {1, 1}, {0.5f, 1}});
  ScrollView* scroll = nullptr;
  std::vector<Button*> rows;
};

TEST_F(ScrollRoutingTest, ADragScrollsTheListAndCancelsTheRowsClick) {
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.0f);
  ClickRecorder row{*rows[0]};
  events().PointerDown({200, 450});
  events().PointerMove({200, 455});  // under the threshold: still a press
  EXPECT_EQ(events().dragTarget(), nullptr);
  events().PointerMove({200, 550});
  EXPECT_EQ(events().dragTarget(), scroll);
  events().PointerUp({200, 550});
  EXPECT_EQ(row.log, "down up ");
  // The full 100 units from press to release count, including the 5 spent under the threshold.
  EXPECT_FLOAT_EQ(content.rectTransform()->anchoredPosition().y, 100.0f);
  EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1.0f - 100.0f / 600.0f, 1e-5f);

  // Dragged past the end it stops at the bottom; the wheel scrolls back up.
  events().PointerDown({200, 150});
  events().PointerMove({200, 2000});
  events().PointerUp({200, 2000});
  // The drag of 1850 units is cut to the 500 that were left.
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.0f);
  events().Scroll({200, 300}, {0, 1});
  EXPECT_FLOAT_EQ(content.rectTransform()->anchoredPosition().y,
                  600.0f - scroll->scrollSensitivity());
}

TEST_F(ScrollRoutingTest, RowsOutsideTheViewportDoNotTakeThePointer) {
  // Row 5 lies below the window (canvas y 0 to 100), beside the blank canvas.
  EXPECT_EQ(events().Raycast({200, 50}), nullptr);
  EXPECT_FALSE(events().Click(*rows[5]));
  // Moves the content up by 600: row 9 now spans y 100 to 200, inside the window, and row 0 lies
  // above it.
  scroll->SetVerticalNormalizedPosition(0.0f);
  EXPECT_TRUE(events().Click(*rows[9]));
  EXPECT_FALSE(events().Click(*rows[0]));
}

TEST_F(WidgetTest, ASliderFollowsThePressAndTheDrag) {
  GameObject& object = Element("Slider", &canvas, At(100, 100, 200, 20));
  object.AddComponent<Image>();
  auto& slider = object.AddComponent<Slider>();
  slider.SetMaxValue(10.0f);
  std::vector<float> values;
  Subscription changed = slider.onValueChanged.Subscribe([&](float v) { values.push_back(v); });
  // The track runs from x 100 to 300, so 150 is a quarter of the way, or 2.5, and 250 gives 7.5.
  // At 900 the pointer has left the slider yet still drives it, clamped to 10; the release adds no
  // value.
  events().PointerDown({150, 110});
  events().PointerMove({250, 110});
  events().PointerMove({900, 110});
  events().PointerUp({900, 110});
  EXPECT_EQ(values, (std::vector<float>{2.5f, 7.5f, 10.0f}));
}

}  // namespace
}  // namespace vanguard
