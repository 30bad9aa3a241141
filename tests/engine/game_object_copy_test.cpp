/*
 * Checks what GameObject::Instantiate produces from a template tree: an independent copy of the
 * objects, settings and components. Components are copied through Clone, which leaves pointers
 * aimed at the template, and then RemapReferences turns those that point into the tree toward
 * their counterparts. Awake and OnEnable run after that, and a journal shared by template and
 * copies records their order. The hero template is kept inactive so that its own hooks stay silent
 * and journal entries come from copies.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/clone_context.h"
#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/rect_transform.h"
#include "engine/scene.h"
#include "engine/scene_manager.h"
#include "engine/sprite_renderer.h"
#include "engine/world.h"

namespace vanguard {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A behaviour with references of every kind a battle component keeps (an object, a
// transform, a component), which journals its hooks and what it could see in Awake.
class Wired final : public Component {
 public:
  // Keeps the address of the journal, so the vector must outlive the component and its copies.
  Wired(std::vector<std::string>& journal, std::string tag)
      : journal_(&journal), tag_(std::move(tag)) {}

  GameObject* target = nullptr;
  Transform* anchor = nullptr;
  SpriteRenderer* figure = nullptr;
  int power = 0;

  std::unique_ptr<Component> Clone() const override {
    // The copy constructor is private, so make_unique could not call it.
    return std::unique_ptr<Component>(new Wired(*this));
  }
  void RemapReferences(const CloneContext& context) override {
    // Map returns the counterpart for something inside the copied tree and the same pointer for
    // anything else, null included; a reference missed here would go on pointing into the
    // template.
    target = context.Map(target);
    anchor = context.Map(anchor);
    figure = context.Map(figure);
  }

 protected:
  // Adds " figure" when the figure sits on a direct child of this object and is found there by
  // lookup; a null figure, or one still aimed at the template, gives a plain Awake entry.
  void Awake() override {
    // What a hero's Awake needs: its references already aimed into its own copy, with
    // the components there in place.
    const bool ownFigure = figure && figure->gameObject().parent() == &gameObject() &&
                           figure->gameObject().GetComponent<SpriteRenderer>() == figure;
    journal_->push_back(tag_ + ".Awake" + (ownFigure ? " figure" : ""));
  }
  void OnEnable() override { journal_->push_back(tag_ + ".OnEnable"); }

 private:
  Wired(const Wired& other) = default;

  std::vector<std::string>* journal_;
  std::string tag_;
};

// Does not override Clone, which is what makes Instantiate leave it out.
class Uncopyable final : public Component {};

class GameObjectCopyTest : public ::testing::Test {
 protected:
  // A hero model as a pool keeps it: an inactive root with a figure child, an inactive
  // shadow child with a grandchild, and a behaviour on the root aimed into itself.
  GameObject& MakeTemplate() {
    GameObject& root = GameObject::Create("Hero");
    // Done before any component is added, so building the template journals nothing.
    root.SetActive(false);
    root.SetLayer(5);
    root.transform().SetLocalPosition({1.0f, 2.0f, 3.0f});
    root.transform().SetLocalRotation({0.0f, 0.0f, 30.0f});
    root.transform().SetLocalScale({2.0f, 2.0f, 1.0f});
    GameObject& body = GameObject::Create("Body", &root);
    body.SetLayer(7);
    auto& sprite = body.AddComponent<SpriteRenderer>();
    sprite.SetGlyph("A");
    sprite.SetColor({1.0f, 0.5f, 0.25f, 0.75f});
    sprite.SetFlipX(true);
    sprite.SetSortingOrder(3);
    auto& rect = body.AddComponent<RectTransform>();
    rect.SetSizeDelta({40.0f, 60.0f});
    GameObject& shadow = GameObject::Create("Shadow", &root);
    shadow.SetActive(false);
    shadow.transform().SetLocalPosition({0.0f, 0.0f, -10.0f});
    GameObject::Create("Blob", &shadow).AddComponent<Wired>(journal, "blob");
    auto& wired = root.AddComponent<Wired>(journal, "root");
    // Raw pointers into the template's own tree, the ones a copy has to retarget.
    wired.target = &body;
    wired.anchor = &body.transform();
    wired.figure = &sprite;
    wired.power = 42;
    // References stay null here, so its Awake entry has no figure suffix.
    body.AddComponent<Wired>(journal, "body");
    return root;
  }

  // Declared before world so that it is destroyed after it; components in the world hold its
  // address.
  std::vector<std::string> journal;
  World world;
};

TEST_F(GameObjectCopyTest, CopiesTheWholeTreeWithItsSettings) {
  GameObject& original = MakeTemplate();
  GameObject& holder = GameObject::Create("Pool Hero");
  GameObject& copy = GameObject::Instantiate(original, &holder);

  EXPECT_EQ(copy.parent(), &holder);
  EXPECT_EQ(copy.name(), "Hero");
  EXPECT_TRUE(copy.activeSelf());  // the template is inactive; its copy comes out active
  EXPECT_FALSE(original.activeSelf());
  EXPECT_EQ(copy.layer(), 5);
  EXPECT_EQ(copy.transform().localPosition(), Vector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(copy.transform().localRotation(), Vector3(0.0f, 0.0f, 30.0f));
  EXPECT_EQ(copy.transform().localScale(), Vector3(2.0f, 2.0f, 1.0f));
  ASSERT_EQ(copy.childCount(), 2u);

  GameObject* body = copy.Find("Body");
  ASSERT_NE(body, nullptr);
  // Find must give a new object; the same pointer would mean a child shared with the template.
  EXPECT_NE(body, original.Find("Body"));
  EXPECT_TRUE(body->activeInHierarchy());
  EXPECT_EQ(body->layer(), 7);
  auto* sprite = body->GetComponent<SpriteRenderer>();
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->glyph(), "A");
  EXPECT_EQ(sprite->color(), Color(1.0f, 0.5f, 0.25f, 0.75f));
  EXPECT_TRUE(sprite->flipX());
  EXPECT_EQ(sprite->sortingOrder(), 3);
  ASSERT_NE(body->rectTransform(), nullptr);
  EXPECT_EQ(body->rectTransform()->sizeDelta(), Vector2(40.0f, 60.0f));

  GameObject* shadow = copy.Find("Shadow");
  ASSERT_NE(shadow, nullptr);
  EXPECT_FALSE(shadow->activeSelf());  // inner flags are copied as they are
  EXPECT_EQ(shadow->transform().localPosition(), Vector3(0.0f, 0.0f, -10.0f));
  ASSERT_NE(copy.Find("Shadow/Blob"), nullptr);
  EXPECT_NE(copy.Find("Shadow/Blob")->GetComponent<Wired>(), nullptr);
  EXPECT_EQ(copy.GetComponent<Wired>()->power, 42);

  // Copies are independent of the template and of each other.
  GameObject& second = GameObject::Instantiate(original);
  // Changes one copy: the template and second must still have g = 0.5, and the template's child
  // must still be found as Body.
  sprite->SetColor(Color::red());
  copy.Find("Body")->SetName("Changed");
  EXPECT_EQ(original.Find("Body")->GetComponent<SpriteRenderer>()->color().r, 1.0f);
  EXPECT_EQ(original.Find("Body")->GetComponent<SpriteRenderer>()->color().g, 0.5f);
  EXPECT_EQ(second.Find("Body")->GetComponent<SpriteRenderer>()->color().g, 0.5f);
  EXPECT_NE(original.Find("Body"), nullptr);
  EXPECT_EQ(second.parent(), nullptr);
  // With no parent given, the copy lands in the active scene.
  EXPECT_EQ(second.scene(), &world.sceneManager().activeScene());
}

TEST_F(GameObjectCopyTest, ReferencesIntoTheTemplateFollowTheCopyAndOthersStay) {
  GameObject& outside = GameObject::Create("Stage");
  auto& outsideSprite = outside.AddComponent<SpriteRenderer>();
  GameObject& original = MakeTemplate();
  auto& body = *original.Find("Body")->GetComponent<Wired>();
  // Aimed outside the tree before copying, so the copy must keep these very pointers.
  body.target = &outside;
  body.anchor = &outside.transform();
  body.figure = &outsideSprite;

  GameObject& copy = GameObject::Instantiate(original);
  const auto& root = *copy.GetComponent<Wired>();
  GameObject* copiedBody = copy.Find("Body");
  EXPECT_EQ(root.target, copiedBody);
  EXPECT_EQ(root.anchor, &copiedBody->transform());
  EXPECT_EQ(root.figure, copiedBody->GetComponent<SpriteRenderer>());

  const auto& copiedWired = *copiedBody->GetComponent<Wired>();
  EXPECT_EQ(copiedWired.target, &outside);
  EXPECT_EQ(copiedWired.anchor, &outside.transform());
  EXPECT_EQ(copiedWired.figure, &outsideSprite);
  EXPECT_EQ(copy.Find("Shadow/Blob")->GetComponent<Wired>()->target, nullptr);

  // The template keeps its own references.
  EXPECT_EQ(original.GetComponent<Wired>()->target, original.Find("Body"));
}

TEST_F(GameObjectCopyTest, TheCopyWakesOnlyWhenWholeAndInTreeOrder) {
  GameObject& original = MakeTemplate();
  EXPECT_THAT(journal, IsEmpty());  // an inactive template never wakes

  GameObject::Instantiate(original);
  // Root first (its Awake already sees the copied figure), then the active child; the
  // inactive shadow's behaviour waits for its first activation.
  EXPECT_THAT(journal,
              ElementsAre("root.Awake figure", "root.OnEnable", "body.Awake", "body.OnEnable"));

  journal.clear();
  // The last argument, false, leaves the copy inactive, so waking is put off until SetActive; the
  // order is then the same as for an active copy.
  GameObject& dormant = GameObject::Instantiate(original, nullptr, false, false);
  EXPECT_FALSE(dormant.activeSelf());
  EXPECT_THAT(journal, IsEmpty());
  dormant.SetActive(true);
  EXPECT_THAT(journal,
              ElementsAre("root.Awake figure", "root.OnEnable", "body.Awake", "body.OnEnable"));
}

TEST_F(GameObjectCopyTest, PlacementIsLocalOrKeptInTheWorld) {
  GameObject& stage = GameObject::Create("Stage");
  stage.transform().SetLocalPosition({10.0f, 0.0f, 0.0f});
  GameObject& original = GameObject::Create("Effect", &stage);
  original.transform().SetLocalPosition({1.0f, 2.0f, 3.0f});
  GameObject& holder = GameObject::Create("Pool");
  holder.transform().SetLocalPosition({-5.0f, 0.0f, 0.0f});
  holder.transform().SetLocalScale({2.0f, 2.0f, 2.0f});

  // Keeps the local (1, 2, 3), which under this holder lies at -5 + 2 * 1 = -3 in world x.
  GameObject& local = GameObject::Instantiate(original, &holder);
  EXPECT_EQ(local.transform().localPosition(), Vector3(1.0f, 2.0f, 3.0f));

  // Keeps the world place instead: 10 + 1 = 11 in x, which under the holder is a local x of (11 +
  // 5) / 2 = 8. The world scale is kept too, so the local one becomes 0.5 to cancel the holder's
  // 2.
  GameObject& kept = GameObject::Instantiate(original, &holder, true);
  const Vector3 world = kept.transform().position();
  EXPECT_NEAR(world.x, 11.0f, 1e-4f);
  EXPECT_NEAR(world.y, 2.0f, 1e-4f);
  EXPECT_NEAR(world.z, 3.0f, 1e-4f);
  EXPECT_NEAR(kept.transform().lossyScale().x, 1.0f, 1e-5f);
}

TEST_F(GameObjectCopyTest, ACopyPlacedInsideItsOwnTemplateIsCopiedOnce) {
  GameObject& original = MakeTemplate();
  GameObject& shadow = *original.Find("Shadow");
  // The new parent is itself part of the tree being copied. If the copy were attached before the
  // walk over shadow's children was done, the walk would meet the copy as well.
  GameObject& copy = GameObject::Instantiate(original, &shadow);
  EXPECT_EQ(copy.parent(), &shadow);
  EXPECT_EQ(shadow.childCount(), 2u);                // Blob and the copy
  EXPECT_EQ(copy.Find("Shadow")->childCount(), 1u);  // the copy holds no copy of itself
}

TEST_F(GameObjectCopyTest, AComponentThatCannotBeCopiedIsLeftOutWithAWarning) {
  GameObject& original = GameObject::Create("Effect");
  original.AddComponent<Uncopyable>();
  original.AddComponent<SpriteRenderer>();
  // Opened after the template is built, so it holds what is logged from Instantiate on.
  LogCapture log;
  GameObject& copy = GameObject::Instantiate(original);
  // The copy still succeeds: a component without Clone is lost by itself, not along with its
  // neighbours.
  EXPECT_EQ(copy.GetComponent<Uncopyable>(), nullptr);
  EXPECT_NE(copy.GetComponent<SpriteRenderer>(), nullptr);
  EXPECT_TRUE(log.Contains("Effect"));
}

}  // namespace
}  // namespace vanguard
