#include "engine/game_object.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/debug_log.h"
#include "engine/time.h"
#include "engine/world.h"

namespace vanguard {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Writes "<tag>.<Hook>" for every hook into a shared journal; an optional action runs
// inside Update so a test can change the world from there.
class Recorder : public Component {
 public:
  Recorder(std::vector<std::string>& journal, std::string tag)
      : journal_(journal), tag_(std::move(tag)) {}

  std::function<void()> onUpdate;

 protected:
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override {
    Note("Update");
    if (onUpdate) onUpdate();
  }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  void Note(const char* hook) { journal_.push_back(tag_ + "." + hook); }
  std::vector<std::string>& journal_;
  std::string tag_;
};

class Marker final : public Component {};

class GameObjectTest : public ::testing::Test {
 protected:
  // No fixed steps unless a test asks for them: they would only pad the journals.
  GameObjectTest() { Time::SetFixedDeltaTime(1000.0f); }

  std::vector<std::string> journal;  // outlives the world, whose teardown still writes to it
  World world;
};

TEST_F(GameObjectTest, HooksRunInLifeCycleOrder) {
  Time::SetFixedDeltaTime(0.02f);
  GameObject& object = GameObject::Create("Hero");
  object.AddComponent<Recorder>(journal, "a");
  EXPECT_THAT(journal, ElementsAre("a.Awake", "a.OnEnable"));

  journal.clear();
  world.Step(0.02f);  // exactly one fixed step
  EXPECT_THAT(journal, ElementsAre("a.Start", "a.FixedUpdate", "a.Update", "a.LateUpdate"));

  journal.clear();
  world.Step(0.01f);  // half a fixed step: none runs
  EXPECT_THAT(journal, ElementsAre("a.Update", "a.LateUpdate"));

  journal.clear();
  GameObject::Destroy(&object);
  EXPECT_THAT(journal, IsEmpty());  // deferred to the end of the frame
  world.Step(0.01f);  // completes a fixed step, which the doomed object no longer gets
  EXPECT_THAT(journal, ElementsAre("a.OnDisable", "a.OnDestroy"));
}

TEST_F(GameObjectTest, InactiveObjectDefersAwakeUntilFirstActivation) {
  GameObject& object = GameObject::Create("Pooled");
  object.SetActive(false);
  Recorder& recorder = object.AddComponent<Recorder>(journal, "a");
  world.Step(0.01f);
  EXPECT_THAT(journal, IsEmpty());

  object.SetActive(true);
  world.Step(0.01f);
  object.SetActive(false);
  object.SetActive(true);
  EXPECT_THAT(journal, ElementsAre("a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate",
                                   "a.OnDisable", "a.OnEnable"));

  // A component added disabled is awoken, but neither enabled nor started nor updated.
  journal.clear();
  recorder.SetEnabled(false);
  auto second = std::make_unique<Recorder>(journal, "b");
  second->SetEnabled(false);
  object.AddComponent(std::move(second));
  world.Step(0.01f);
  EXPECT_THAT(journal, ElementsAre("a.OnDisable", "b.Awake"));
}

TEST_F(GameObjectTest, DeactivatingAParentDisablesTheWholeTree) {
  GameObject& parent = GameObject::Create("Parent");
  GameObject& child = GameObject::Create("Child", &parent);
  child.AddComponent<Recorder>(journal, "child");
  parent.SetActive(false);
  EXPECT_TRUE(child.activeSelf());
  EXPECT_FALSE(child.activeInHierarchy());
  world.Step(0.01f);
  parent.SetActive(true);
  EXPECT_THAT(journal,
              ElementsAre("child.Awake", "child.OnEnable", "child.OnDisable", "child.OnEnable"));
}

TEST_F(GameObjectTest, ChangesMadeDuringUpdateAreSafeAndTakeEffectInOrder) {
  GameObject& host = GameObject::Create("Host");
  GameObject& victim = GameObject::Create("Victim");
  GameObject& sleeper = GameObject::Create("Sleeper");
  Recorder& driver = host.AddComponent<Recorder>(journal, "host");
  victim.AddComponent<Recorder>(journal, "victim");
  sleeper.AddComponent<Recorder>(journal, "sleeper");
  world.Step(0.01f);
  journal.clear();

  driver.onUpdate = [&] {
    GameObject::Destroy(&victim);
    GameObject::Destroy(&host);  // itself, from inside its own Update
    sleeper.SetActive(false);
    GameObject& spawned = GameObject::Create("Spawned");
    spawned.AddComponent<Recorder>(journal, "spawned");
    driver.onUpdate = nullptr;
  };
  world.Step(0.01f);
  // The destroyed are skipped for the rest of the frame and go at its end; a component
  // added during Update starts on the next frame.
  EXPECT_THAT(journal, ElementsAre("host.Update", "sleeper.OnDisable", "spawned.Awake",
                                   "spawned.OnEnable", "victim.OnDisable", "victim.OnDestroy",
                                   "host.OnDisable", "host.OnDestroy"));
  EXPECT_EQ(GameObject::FindInScenes("Host"), nullptr);
  EXPECT_EQ(GameObject::FindInScenes("Victim"), nullptr);

  journal.clear();
  world.Step(0.01f);
  EXPECT_THAT(journal, ElementsAre("spawned.Start", "spawned.Update", "spawned.LateUpdate"));
}

TEST_F(GameObjectTest, DestroyTakesChildrenAndIsHiddenFromLookupsAtOnce) {
  GameObject& parent = GameObject::Create("Parent");
  GameObject& child = GameObject::Create("Child", &parent);
  child.AddComponent<Recorder>(journal, "child");
  parent.AddComponent<Recorder>(journal, "parent");
  journal.clear();

  GameObject::Destroy(&parent);
  GameObject::Destroy(&child);  // already going with its parent: harmless
  GameObject::Destroy(&parent);
  EXPECT_TRUE(child.IsDestroyed());
  EXPECT_EQ(parent.Find("Child"), nullptr);
  EXPECT_EQ(GameObject::FindInScenes("Parent"), nullptr);
  world.Step(0.01f);
  EXPECT_THAT(journal, ElementsAre("parent.OnDisable", "child.OnDisable", "parent.OnDestroy",
                                   "child.OnDestroy"));
  EXPECT_EQ(world.sceneManager().activeScene().rootCount(), 0u);
}

TEST_F(GameObjectTest, ComponentDestroyRemovesOnlyThatComponent) {
  GameObject& object = GameObject::Create("Object");
  Recorder& doomed = object.AddComponent<Recorder>(journal, "doomed");
  object.AddComponent<Marker>();
  GameObject::Destroy(&doomed);
  EXPECT_EQ(object.GetComponent<Recorder>(), nullptr);
  world.Step(0.01f);
  EXPECT_THAT(journal, ElementsAre("doomed.Awake", "doomed.OnEnable", "doomed.OnDisable",
                                   "doomed.OnDestroy"));
  EXPECT_EQ(object.components().size(), 1u);
  EXPECT_NE(object.GetComponent<Marker>(), nullptr);
}

TEST_F(GameObjectTest, DestroyCallbacksMayDestroyAndCreateMore) {
  // OnDestroy that destroys a sibling and creates a replacement: the sibling goes in the
  // same frame, the replacement lives on.
  class Chain final : public Component {
   public:
    GameObject* next = nullptr;

   protected:
    void OnDestroy() override {
      GameObject::Destroy(next);
      GameObject::Create("Replacement");
    }
  };
  GameObject& first = GameObject::Create("First");
  GameObject& second = GameObject::Create("Second");
  first.AddComponent<Chain>().next = &second;
  GameObject::Destroy(&first);
  world.Step(0.01f);
  const auto roots = world.sceneManager().activeScene().GetRootGameObjects();
  ASSERT_EQ(roots.size(), 1u);
  EXPECT_EQ(roots[0]->name(), "Replacement");
}

// A recorder that can take itself out of the Update pass and be put back.
class Pausing final : public Recorder {
 public:
  using Component::PauseUpdate;
  using Component::ResumeUpdate;
  using Recorder::Recorder;
};

// A paused component misses only Update, keeps its place among the others when it comes
// back, and a pause while disabled still holds once it is enabled again.
TEST_F(GameObjectTest, APausedUpdateComesBackInItsPlace) {
  GameObject& object = GameObject::Create("Object");
  object.AddComponent<Recorder>(journal, "a");
  Pausing& b = object.AddComponent<Pausing>(journal, "b");
  object.AddComponent<Recorder>(journal, "c");
  world.Step(0.01f);
  journal.clear();

  b.PauseUpdate();
  world.Step(0.01f);
  EXPECT_THAT(journal,
              ElementsAre("a.Update", "c.Update", "a.LateUpdate", "b.LateUpdate", "c.LateUpdate"));
  journal.clear();
  b.ResumeUpdate();
  world.Step(0.01f);
  EXPECT_THAT(journal, ElementsAre("a.Update", "b.Update", "c.Update", "a.LateUpdate",
                                   "b.LateUpdate", "c.LateUpdate"));

  b.PauseUpdate();
  b.SetEnabled(false);
  b.SetEnabled(true);
  journal.clear();
  world.Step(0.01f);
  EXPECT_THAT(journal,
              ElementsAre("a.Update", "c.Update", "a.LateUpdate", "b.LateUpdate", "c.LateUpdate"));
}

// Interfaces that sit past the component in memory, as the pointer handlers do.
class Clickable {
 public:
  virtual ~Clickable() = default;
  int clicks = 0;
};
class Scrollable {
 public:
  virtual ~Scrollable() = default;
  int steps = 0;
};
class ClickTarget final : public Component, public Clickable {};
class ScrollTarget final : public Component, public Clickable, public Scrollable {};

// Lookups remember per type where an interface lies; every later one must land on the
// same object as the first, for each type apart, and a type without it must stay without.
TEST_F(GameObjectTest, InterfaceLookupsLandOnTheComponentEveryTime) {
  GameObject& object = GameObject::Create("Object");
  Marker& marker = object.AddComponent<Marker>();
  ScrollTarget& scroll = object.AddComponent<ScrollTarget>();
  GameObject& other = GameObject::Create("Other");
  ClickTarget& click = other.AddComponent<ClickTarget>();
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(object.GetComponent<Scrollable>(), static_cast<Scrollable*>(&scroll));
    EXPECT_EQ(object.GetComponent<Clickable>(), static_cast<Clickable*>(&scroll));
    EXPECT_EQ(other.GetComponent<Clickable>(), static_cast<Clickable*>(&click));
    EXPECT_EQ(other.GetComponent<Scrollable>(), nullptr);
    EXPECT_EQ(object.GetComponent<Component>(), &marker);
    EXPECT_THAT(object.GetComponents<Clickable>(), ElementsAre(static_cast<Clickable*>(&scroll)));
  }
  object.GetComponent<Scrollable>()->steps = 3;
  EXPECT_EQ(scroll.steps, 3);
}

TEST_F(GameObjectTest, ComponentLookupsFollowTheTree) {
  GameObject& root = GameObject::Create("Root");
  GameObject& panel = GameObject::Create("Panel", &root);
  GameObject& hidden = GameObject::Create("Hidden", &panel);
  GameObject& label = GameObject::Create("Label", &panel);
  Marker& hiddenMarker = hidden.AddComponent<Marker>();
  Marker& labelMarker = label.AddComponent<Marker>();
  hidden.SetActive(false);

  EXPECT_EQ(root.GetComponent<Marker>(), nullptr);
  EXPECT_EQ(root.GetComponentInChildren<Marker>(), &labelMarker);
  EXPECT_EQ(root.GetComponentInChildren<Marker>(true), &hiddenMarker);
  EXPECT_THAT(root.GetComponentsInChildren<Marker>(true), ElementsAre(&hiddenMarker, &labelMarker));
  EXPECT_THAT(label.GetComponents<Marker>(), ElementsAre(&labelMarker));
  EXPECT_EQ(root.Find("Panel/Hidden"), &hidden);
  EXPECT_EQ(root.Find("Hidden"), nullptr);  // only direct children without a path
  EXPECT_EQ(GameObject::FindInScenes("Label"), &label);
  EXPECT_EQ(GameObject::FindInScenes("Hidden"), nullptr);  // inactive
}

TEST_F(GameObjectTest, SiblingOrderCanBeChanged) {
  GameObject& parent = GameObject::Create("Parent");
  GameObject& a = GameObject::Create("A", &parent);
  GameObject& b = GameObject::Create("B", &parent);
  GameObject& c = GameObject::Create("C", &parent);
  a.SetAsLastSibling();
  EXPECT_EQ(parent.GetChild(0), &b);
  EXPECT_EQ(parent.GetChild(2), &a);
  c.SetSiblingIndex(0);
  EXPECT_EQ(c.GetSiblingIndex(), 0);
  EXPECT_EQ(parent.GetChild(1), &b);
  EXPECT_EQ(parent.GetChild(2), &a);
}

TEST_F(GameObjectTest, ReparentingKeepsAddressesAndRefusesCycles) {
  GameObject& a = GameObject::Create("A");
  GameObject& b = GameObject::Create("B", &a);
  Marker& marker = b.AddComponent<Marker>();
  GameObject& other = GameObject::Create("Other");
  other.SetActive(false);

  b.SetParent(&other);
  EXPECT_EQ(b.parent(), &other);
  EXPECT_EQ(&b.GetComponent<Marker>()->gameObject(), &b);
  EXPECT_EQ(b.GetComponent<Marker>(), &marker);
  EXPECT_FALSE(b.activeInHierarchy());
  EXPECT_EQ(a.childCount(), 0u);

  LogCapture log;
  other.SetParent(&b);
  EXPECT_EQ(other.parent(), nullptr);
  EXPECT_TRUE(log.Contains("own child"));
}

}  // namespace
}  // namespace vanguard
