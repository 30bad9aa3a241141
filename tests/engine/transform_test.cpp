/*
 * Checks how local and world placement follow from each other through parents, and how a rect
 * places its pivot from its anchors. Each transform test builds a small hierarchy in the fixture's
 * world, sets local or world values and compares the derived ones within a tolerance. The last
 * test covers the vector and color helpers, which need no world.
 */
#include "engine/transform.h"

#include <gtest/gtest.h>

#include "engine/color.h"
#include "engine/game_object.h"
#include "engine/rect_transform.h"
#include "engine/world.h"

namespace vanguard {
namespace {

// Compares each axis by itself with a tolerance, since rotations go through trigonometry and don't
// come back exact; the label tells which axis failed.
void ExpectVectorNear(Vector3 actual, Vector3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4) << "x";
  EXPECT_NEAR(actual.y, expected.y, 1e-4) << "y";
  EXPECT_NEAR(actual.z, expected.z, 1e-4) << "z";
}

class TransformTest : public ::testing::Test {
 protected:
  // Has to exist before a test calls GameObject::Create, so it lives in the fixture.
  World world;
};

TEST_F(TransformTest, WorldValuesComposeThroughTheParents) {
  GameObject& parent = GameObject::Create("Parent");
  parent.transform().SetLocalPosition({10, 0, 0});
  parent.transform().SetLocalRotation({0, 0, 90});
  parent.transform().SetLocalScale({2, 2, 1});
  GameObject& child = GameObject::Create("Child", &parent);
  child.transform().SetLocalPosition({1, 0, 0});
  child.transform().SetLocalRotation({0, 0, 45});

  // One unit along x, doubled and turned a quarter to the left, from (10, 0).
  ExpectVectorNear(child.transform().position(), {10, 2, 0});
  // Angles about the same axis add up: 90 from the parent and 45 of its own.
  ExpectVectorNear(child.transform().rotation(), {0, 0, 135});
  ExpectVectorNear(child.transform().lossyScale(), {2, 2, 1});

  // Moving the parent moves the child; the child's local values stay.
  parent.transform().SetLocalPosition({0, 0, 5});
  ExpectVectorNear(child.transform().position(), {0, 2, 5});
  ExpectVectorNear(child.transform().localPosition(), {1, 0, 0});

  // Undoes the parent step by step: (-4, 0, 5) minus (0, 0, 5) is (-4, 0, 0), turned back a
  // quarter it is (0, 4, 0), and halved it is (0, 2, 0).
  child.transform().SetPosition({-4, 0, 5});
  ExpectVectorNear(child.transform().localPosition(), {0, 2, 0});
  ExpectVectorNear(
      child.transform().InverseTransformPoint(child.transform().TransformPoint({3, -1, 2})),
      {3, -1, 2});
}

TEST_F(TransformTest, EulerAnglesComeBackTheWayTheyWereSet) {
  GameObject& object = GameObject::Create("Object");
  // Angles are read back from 0 up to 360, so -90 returns as 270 while the other cases return
  // unchanged.
  const Vector3 cases[] = {{0, 0, 0}, {30, 0, 0}, {0, 200, 0}, {10, 20, 30}, {0, 0, -90}};
  const Vector3 expected[] = {{0, 0, 0}, {30, 0, 0}, {0, 200, 0}, {10, 20, 30}, {0, 0, 270}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    object.transform().SetRotation(cases[i]);
    ExpectVectorNear(object.transform().rotation(), expected[i]);
  }
}

TEST_F(TransformTest, SetParentKeepsWorldOrLocalPlacement) {
  GameObject& holder = GameObject::Create("Holder");
  holder.transform().SetLocalPosition({5, 5, 0});
  holder.transform().SetLocalScale({2, 2, 2});
  GameObject& item = GameObject::Create("Item");
  item.transform().SetLocalPosition({7, 5, 0});

  // Keeping the world placement rewrites the local values: (7 - 5) / 2 gives x = 1, and a scale of
  // 1 under a parent of 2 becomes 0.5.
  item.SetParent(&holder, true);
  ExpectVectorNear(item.transform().position(), {7, 5, 0});
  ExpectVectorNear(item.transform().localPosition(), {1, 0, 0});
  ExpectVectorNear(item.transform().localScale(), {0.5f, 0.5f, 0.5f});

  // With false the local values stay, so the item jumps to its local (1, 0, 0), now counted from
  // the scene's origin.
  item.SetParent(nullptr, false);
  ExpectVectorNear(item.transform().position(), {1, 0, 0});
  EXPECT_EQ(item.scene(), holder.scene());
}

TEST_F(TransformTest, RectTransformPlacesThePivotFromTheAnchors) {
  GameObject& canvas = GameObject::Create("Canvas");
  RectTransform& canvasRect = canvas.AddComponent<RectTransform>();
  // There is no parent rect to stretch over, so this is the full size of the canvas.
  canvasRect.SetSizeDelta({750, 1334});
  GameObject& banner = GameObject::Create("Banner", &canvas);
  RectTransform& rect = banner.AddComponent<RectTransform>();
  EXPECT_EQ(banner.rectTransform(), &rect);

  // Centred anchors: the anchored position is the offset from the parent's centre.
  rect.SetAnchoredPosition({0, 300});
  EXPECT_EQ(rect.localPivotPosition(), Vector2(0, 300));

  // Stretched across the top edge, 20 narrower than the parent, pivot at the top.
  rect.SetAnchorMin({0, 1});
  rect.SetAnchorMax({1, 1});
  rect.SetPivot({0.5f, 1});
  rect.SetSizeDelta({-20, 100});
  rect.SetAnchoredPosition({0, -10});
  // The width is the anchor span plus the delta, 750 - 20 = 730. The vertical anchors coincide and
  // span nothing, so the height is the delta itself.
  EXPECT_EQ(rect.size(), Vector2(730, 100));
  // From the parent's centre the top edge is at 1334 / 2 = 667, and the anchored -10 brings the
  // pivot to 657.
  EXPECT_EQ(rect.localPivotPosition(), Vector2(0, 657));
  // Measured from the pivot: half of 730 to the left and, with the pivot on the top edge, the full
  // 100 down.
  EXPECT_EQ(rect.rectMin(), Vector2(-365, -100));
}

TEST(VectorTest, SmallOperations) {
  EXPECT_EQ(Vector3(1, 2, 3) + Vector3(1, 1, 1) * 2.0f, Vector3(3, 4, 5));
  EXPECT_EQ(Vector3::Lerp({0, 0, 0}, {10, 20, 0}, 0.25f), Vector3(2.5f, 5, 0));
  // The factor is clamped to 1, so 2 ends at the target instead of twice as far.
  EXPECT_EQ(Vector3::Lerp({0, 0, 0}, {10, 20, 0}, 2.0f), Vector3(10, 20, 0));
  EXPECT_FLOAT_EQ(Vector3::Distance({1, 1, 0}, {4, 5, 0}), 5.0f);
  EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {0, 10, 0}, 3.0f), Vector3(0, 3, 0));
  // A step longer than the distance left stops at the target and doesn't overshoot.
  EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {0, 1, 0}, 3.0f), Vector3(0, 1, 0));
  // The target is 10 away, since 8, 6 and 10 form a right triangle, so a step of 5 goes half way.
  EXPECT_EQ(Vector2::MoveTowards({0, 0}, {-8, 6}, 5.0f), Vector2(-4, 3));
  EXPECT_EQ(Color::Lerp(Color::white(), Color::clear(), 0.5f), Color(0.5f, 0.5f, 0.5f, 0.5f));
}

}  // namespace
}  // namespace vanguard
