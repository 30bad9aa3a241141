/*
 * Checks how alpha, interactability and raycast blocking combine through nested canvas groups. The
 * fixture stacks canvas, panel, row and button, with the group outer on the panel and inner on the
 * row; tests change a group and read the effect at the button. The static queries answer at once,
 * whereas the graphic's tint is read after a world step.
 */
#include "engine/ui/canvas_group.h"

#include <gtest/gtest.h>

#include "engine/ui/widget_fixture.h"

namespace vanguard {
namespace {

class CanvasGroupTest : public WidgetTest {
 protected:
  GameObject& panel = Element("Panel", &canvas, {});
  GameObject& row = Element("Row", &panel, {});
  Button& button = MakeButton("Button", &row, {});
  CanvasGroup& outer = panel.AddComponent<CanvasGroup>();
  CanvasGroup& inner = row.AddComponent<CanvasGroup>();
};

TEST_F(CanvasGroupTest, AlphasMultiplyDownTheHierarchyUpToAGroupThatIgnoresItsParents) {
  outer.SetAlpha(0.5f);
  inner.SetAlpha(0.5f);
  button.targetGraphic()->SetColor(Color::white().WithAlpha(0.8f));
  EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(button.gameObject()), 0.25f);
  EXPECT_FLOAT_EQ(button.targetGraphic()->DisplayColor().a, 0.2f);

  // Cuts off outer, so inner's 0.5 stands alone. Disabling inner then gives 0.5 as well, but from
  // outer: the query passes over inner.
  inner.SetIgnoreParentGroups(true);
  EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(button.gameObject()), 0.5f);
  inner.SetEnabled(false);  // a disabled group counts for nothing, its flag included
  EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(button.gameObject()), 0.5f);
  inner.SetAlpha(7.0f);
  EXPECT_FLOAT_EQ(inner.alpha(), 1.0f);
}

TEST_F(CanvasGroupTest, InteractableAndBlockingHoldOnlyWhereEveryGroupAboveAgrees) {
  outer.SetInteractable(false);
  EXPECT_FALSE(CanvasGroup::IsInteractable(button.gameObject()));
  EXPECT_FALSE(button.IsInteractable());
  // The button's own switch stays on; it is the combined answer that turns false.
  EXPECT_TRUE(button.interactable());
  EXPECT_EQ(button.CurrentTint(), button.colors().disabledColor);
  world.Step(0.0f);  // the tint catches up with group changes within a frame
  EXPECT_EQ(button.targetGraphic()->tint(), button.colors().disabledColor);

  inner.SetIgnoreParentGroups(true);
  EXPECT_TRUE(button.IsInteractable());
  inner.SetIgnoreParentGroups(false);
  outer.SetInteractable(true);
  EXPECT_TRUE(button.IsInteractable());

  // Acts on the row and what lies below it, so the panel above still blocks.
  inner.SetBlocksRaycasts(false);
  EXPECT_FALSE(CanvasGroup::BlocksRaycasts(button.gameObject()));
  EXPECT_TRUE(CanvasGroup::BlocksRaycasts(panel));
}

// A control that has seen many quiet frames still catches each later change of a group
// above it within a frame, and a move under a group that is off as well.
TEST_F(CanvasGroupTest, TheTintFollowsGroupChangesAfterQuietFramesAndMoves) {
  // Repeated so that a change is also caught after the tint has already gone to disabled and back.
  for (int round = 0; round < 3; ++round) {
    for (int frame = 0; frame < 5; ++frame) world.Step(0.01f);
    outer.SetInteractable(false);
    world.Step(0.01f);
    EXPECT_EQ(button.targetGraphic()->tint(), button.colors().disabledColor) << round;
    for (int frame = 0; frame < 5; ++frame) world.Step(0.01f);
    outer.SetInteractable(true);
    world.Step(0.01f);
    EXPECT_EQ(button.targetGraphic()->tint(), button.colors().normalColor) << round;
  }
  GameObject& closed = Element("Closed", &canvas, {});
  closed.AddComponent<CanvasGroup>().SetInteractable(false);
  for (int frame = 0; frame < 5; ++frame) world.Step(0.01f);
  button.gameObject().SetParent(&closed);
  world.Step(0.01f);
  EXPECT_EQ(button.targetGraphic()->tint(), button.colors().disabledColor);
}

TEST_F(CanvasGroupTest, FadeRunsOnTheTweenClock) {
  outer.Fade(0.0f, 1.0f);
  // Five steps reach 0.25 s of the 1 s fade, where alpha must lie strictly between the ends. The
  // twenty after them run past the end, and alpha rests at 0.
  world.Step(0.05f);
  world.Step(0.05f);
  world.Step(0.05f);
  world.Step(0.05f);
  world.Step(0.05f);
  EXPECT_GT(outer.alpha(), 0.0f);
  EXPECT_LT(outer.alpha(), 1.0f);
  for (int i = 0; i < 20; ++i) world.Step(0.05f);
  EXPECT_FLOAT_EQ(outer.alpha(), 0.0f);
}

}  // namespace
}  // namespace vanguard
