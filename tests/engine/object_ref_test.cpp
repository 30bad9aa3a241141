/*
 * Checks that an ObjectRef leads to its target while the target's object lives and gives null
 * afterwards, even when the object's id has been taken by another object or the world has been
 * replaced. Each fixture case starts with one object carrying a Holder, takes references, destroys
 * something and steps the world, since destruction takes effect only in that step. The old
 * references are then asked again, often next to a fresh one made from a live pointer.
 */
#include "engine/object_ref.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/world.h"

namespace vanguard {
namespace {

class Holder final : public Component {
 public:
  Holder() = default;
  // Copies the base part alone, so a clone gets its own `kept` with the initial {1, 2, 3} whatever
  // the source holds.
  Holder(const Holder& other) : Component(other) {}
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Holder>(*this); }

  std::vector<int> kept{1, 2, 3};
};

class Other final : public Component {};

class ObjectRefTest : public ::testing::Test {
 protected:
  // Members are initialised in this order and depend on it: the world must stand before the object
  // is created, and the object before the component is added.
  World world;
  GameObject& object = GameObject::Create("Monster");
  Holder& marker = object.AddComponent<Holder>();
};

TEST_F(ObjectRefTest, ResolvesWhileTheObjectLivesAndToNullOnceItIsDestroyed) {
  GameObject& child = GameObject::Create("Eye", &object);
  const ObjectRef<GameObject> toObject = &object;
  const ObjectRef<Holder> toMarker = &marker;
  const ObjectRef<const std::vector<int>> toPart(object, marker.kept);
  const ObjectRef<GameObject> toChild = &child;
  EXPECT_EQ(toObject.Get(), &object);
  EXPECT_EQ(toMarker.Get(), &marker);
  EXPECT_EQ(toPart.Get(), &marker.kept);
  EXPECT_TRUE(toChild);

  // Destruction is carried out at the end of the frame; until then the object is there.
  GameObject::Destroy(&object);
  EXPECT_EQ(toObject.Get(), &object);
  world.Step(0.016f);
  EXPECT_EQ(toObject.Get(), nullptr);
  EXPECT_EQ(toMarker.Get(), nullptr);
  EXPECT_EQ(toPart.Get(), nullptr);
  EXPECT_FALSE(toChild) << "children go with their parent";
}

TEST_F(ObjectRefTest, AnIdFreedByADestroyedObjectNeverLeadsAnOldReferenceToItsNextOwner) {
  const ObjectRef<Holder> old = &marker;
  // Noted now because `object` must not be touched once the step has destroyed it.
  const uint32_t id = object.id();
  GameObject::Destroy(&object);
  world.Step(0.016f);

  GameObject& next = GameObject::Create("Monster");
  Holder& nextMarker = next.AddComponent<Holder>();
  // Without the reused id the next check would prove nothing, so the test stops here if the id
  // differs.
  ASSERT_EQ(next.id(), id) << "the freed id is taken again";
  EXPECT_EQ(old.Get(), nullptr);
  EXPECT_EQ(ObjectRef<Holder>(&nextMarker).Get(), &nextMarker);
}

TEST_F(ObjectRefTest, RemovingAComponentLetsGoTheReferencesIntoItsObject) {
  Other& other = object.AddComponent<Other>();
  const ObjectRef<Other> toOther = &other;
  const ObjectRef<Holder> toMarker = &marker;
  GameObject::Destroy(&other);
  world.Step(0.016f);
  EXPECT_EQ(toOther.Get(), nullptr);
  // The Holder is still attached, yet the earlier reference to it has ended along with the one to
  // the removed component. A reference made afterwards from the same pointer resolves, so code
  // that keeps one has to take it again after a removal.
  EXPECT_EQ(toMarker.Get(), nullptr);
  EXPECT_EQ(ObjectRef<Holder>(&marker).Get(), &marker);
}

TEST_F(ObjectRefTest, ACopyIsAnotherObjectAndAnEmptyReferenceIsNull) {
  GameObject& copy = GameObject::Instantiate(object);
  EXPECT_NE(copy.id(), object.id());
  const ObjectRef<Holder> toCopy = copy.GetComponent<Holder>();
  GameObject::Destroy(&copy);
  world.Step(0.016f);
  EXPECT_EQ(toCopy.Get(), nullptr);
  EXPECT_EQ(ObjectRef<Holder>(&marker).Get(), &marker) << "the original is untouched";

  ObjectRef<Holder> empty;
  EXPECT_EQ(empty.Get(), nullptr);
  EXPECT_EQ(ObjectRef<Holder>(nullptr).Get(), nullptr);
  empty = &marker;
  EXPECT_TRUE(empty == &marker);
  empty.Reset();
  EXPECT_FALSE(empty);
}

// A reference that outlives its world (a static, a cache) must not resolve in the next
// one, where the same id belongs to something else.
TEST(ObjectRefWorldsTest, AReferenceFromAnEndedWorldResolvesToNothingInTheNext) {
  ObjectRef<GameObject> fromFirst;
  uint32_t id = 0;
  {
    World first;
    GameObject& object = GameObject::Create("Hero");
    fromFirst = &object;
    id = object.id();
  }
  EXPECT_EQ(fromFirst.Get(), nullptr) << "no world at all";
  World second;
  GameObject& object = GameObject::Create("Hero");
  // The same id in the second world is what makes the last check meaningful.
  ASSERT_EQ(object.id(), id);
  EXPECT_EQ(fromFirst.Get(), nullptr);
}

}  // namespace
}  // namespace vanguard
