/*
 * Checks where rectangles land in canvas units and in which order screen canvases are listed.
 * Tests place elements on the fixture's 750 by 1334 canvas and compare RectInCanvas with corners
 * worked out by hand, with the origin at the bottom left and y pointing up. The last test varies
 * sorting order, nesting and activity, then reads the names that CollectScreenCanvases yields.
 */
#include "engine/ui/canvas.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/debug_log.h"
#include "engine/ui/widget_fixture.h"

namespace vanguard {
namespace {

using CanvasTest = WidgetTest;

void ExpectRect(const CanvasRect& rect, Vector2 min, Vector2 max) {
  EXPECT_FLOAT_EQ(rect.min.x, min.x);
  EXPECT_FLOAT_EQ(rect.min.y, min.y);
  EXPECT_FLOAT_EQ(rect.max.x, max.x);
  EXPECT_FLOAT_EQ(rect.max.y, max.y);
}

TEST_F(CanvasTest, RectanglesFollowAnchorsPivotPositionAndSize) {
  struct Case {
    const char* name;
    Placement placement;
    Vector2 min;
    Vector2 max;
  };
  // A placement lists position, size, lower anchor, upper anchor and pivot. With equal anchors the
  // size is the element's own: centred, x starts at 375 - 50 = 325. With spread anchors it is
  // added to the anchored span: 750 - 20 = 730 wide about 375 runs from 10 to 740.
  const Case cases[] = {
      {"centred",
       {{0, 0}, {100, 50}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}},
       {325, 642},
       {425, 692}},
      {"top-left corner", {{10, -20}, {100, 50}, {0, 1}, {0, 1}, {0, 1}}, {10, 1264}, {110, 1314}},
      {"bottom-right pivot", {{-5, 5}, {100, 100}, {1, 0}, {1, 0}, {1, 0}}, {645, 5}, {745, 105}},
      {"stretched with insets",
       {{0, 0}, {-20, -40}, {0, 0}, {1, 1}, {0.5f, 0.5f}},
       {10, 20},
       {740, 1314}},
      {"stretched across the top",
       {{0, -10}, {0, 100}, {0, 1}, {1, 1}, {0.5f, 1}},
       {0, 1224},
       {750, 1324}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRect(RectInCanvas(*Element(c.name, &canvas, c.placement).rectTransform()), c.min, c.max);
  }
}

TEST_F(CanvasTest, ChildrenComposeTheirParentsPlacementAndScale) {
  GameObject& panel = Element("Panel", &canvas, {{0, 0}, {200, 200}});
  panel.transform().SetLocalScale({2, 2, 1});
  GameObject& child = Element("Child", &panel, At(10, 10, 20, 20));
  // The panel doubles about its pivot (the canvas centre); the child sits 10 units into
  // its lower-left corner, twice as large.
  const CanvasRect rect = RectInCanvas(*child.rectTransform());
  // The panel's corner lies at 375 - 200 = 175 and 667 - 200 = 467. Ten units in count double,
  // giving 195 and 487, and a size of 20 becomes 40. LocalSize leaves the scale out.
  ExpectRect(rect, {195, 487}, {235, 527});
  EXPECT_FLOAT_EQ(rect.scale.x, 2.0f);
  EXPECT_FLOAT_EQ(LocalSize(*child.rectTransform()).x, 20.0f);
}

TEST_F(CanvasTest, TheRootCanvasIsItsReferenceResolutionAndOtherRootsUseTheDesignSize) {
  canvas.rectTransform()->SetSizeDelta({5, 5});  // a canvas's own size plays no part
  GameObject& full = Element("Full", &canvas, {{0, 0}, {0, 0}, {0, 0}, {1, 1}, {0.5f, 0.5f}});
  ExpectRect(RectInCanvas(*full.rectTransform()), {0, 0}, {750, 1334});
  canvas.GetComponent<Canvas>()->SetReferenceResolution({1000, 1334});
  ExpectRect(RectInCanvas(*full.rectTransform()), {0, 0}, {1000, 1334});

  // With no canvas above it the design size applies, not the 1000 just set: the centre is 375,
  // 667, with 50 units to each side.
  GameObject& loose = Element("Loose", nullptr, {{0, 0}, {100, 100}});
  ExpectRect(RectInCanvas(*loose.rectTransform()), {325, 617}, {425, 717});
}

TEST_F(CanvasTest, RefusesNonPositiveResolutionsAndScales) {
  LogCapture log;
  auto& own = *canvas.GetComponent<Canvas>();
  // A refused value leaves the previous one in place.
  own.SetReferenceResolution({0, 1334});
  own.SetScaleFactor(-1.0f);
  EXPECT_EQ(own.referenceResolution(), Canvas::designResolution);
  EXPECT_FLOAT_EQ(own.scaleFactor(), 1.0f);
}

TEST_F(CanvasTest, ScreenCanvasesAreListedBottomFirstBySortingOrder) {
  GameObject& popup = MakeCanvas("Popup", 10);
  GameObject& hud = MakeCanvas("Hud", 0);  // same order as "Canvas", enabled later
  GameObject& world3d = MakeCanvas("World", 50);
  world3d.GetComponent<Canvas>()->SetRenderMode(RenderMode::WorldSpace);
  GameObject& nested = MakeCanvas("Nested", 99);
  nested.SetParent(&popup);
  GameObject& sorted = MakeCanvas("Sorted", 5);
  sorted.SetParent(&hud);
  sorted.GetComponent<Canvas>()->SetOverrideSorting(true);
  GameObject& hidden = MakeCanvas("Hidden", 7);
  hidden.SetActive(false);

  std::vector<Canvas*> listed;
  Canvas::CollectScreenCanvases(listed);
  std::vector<std::string> names;
  for (const Canvas* each : listed) names.push_back(each->gameObject().name());
  // World is left out by its render mode, Nested because it sits inside another canvas without
  // overriding the sorting, Hidden because it is inactive. Sorted is nested too, but its override
  // lists it at 5.
  EXPECT_EQ(names, (std::vector<std::string>{"Canvas", "Hud", "Sorted", "Popup"}));

  canvas.SetActive(false);
  canvas.SetActive(true);  // re-enabled: now the later of the two at order 0
  // The vector still holds the first list; Hud can come first because the call replaces what was
  // there.
  Canvas::CollectScreenCanvases(listed);
  EXPECT_EQ(listed[0]->gameObject().name(), "Hud");
  EXPECT_EQ(listed[1]->gameObject().name(), "Canvas");
}

}  // namespace
}  // namespace vanguard
