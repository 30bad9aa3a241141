/*
 * Pins down the life of a component reached through a static Instance: made or found on first
 * access, kept across scene loads and forgotten when its object or the world goes. Each test sets
 * up a World before the first access, because the instance lives on an object in it.
 */
#include "engine/singleton_component.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "engine/game_object.h"
#include "engine/scene.h"
#include "engine/world.h"

namespace vanguard {
namespace {

class Front final : public SingletonComponent<Front> {
 public:
  // The base class uses this name both to look for an existing object and to name the one it
  // makes.
  static constexpr std::string_view objectName = "Front";
  int calls = 0;
};

TEST(SingletonComponentTest, FirstAccessMakesOnePersistentObjectThatOutlivesSceneLoads) {
  World world;
  world.sceneManager().RegisterScene("Game", [](Scene&) {});
  EXPECT_FALSE(Front::HasInstance());

  Front& front = Front::Instance();
  EXPECT_EQ(&Front::Instance(), &front);
  EXPECT_EQ(front.gameObject().name(), "Front");
  EXPECT_TRUE(front.gameObject().persistent());
  front.calls = 7;

  world.sceneManager().LoadScene("Game");
  world.Step(0.016f);
  ASSERT_TRUE(Front::HasInstance());
  // The 7 written before the load shows that this is the same component, not a fresh one under the
  // same name.
  EXPECT_EQ(Front::Instance().calls, 7);
  EXPECT_EQ(GameObject::FindInScenes("Front"), &front.gameObject());
}

TEST(SingletonComponentTest, TakesTheComponentOfAnExistingObjectOfThatName) {
  {
    World world;
    GameObject& placed = GameObject::Create("Front");
    Front& own = placed.AddComponent<Front>();
    EXPECT_EQ(&Front::Instance(), &own);
    EXPECT_TRUE(placed.persistent());
  }
  // An object of that name without the component gets one rather than a twin object.
  World world;
  GameObject& bare = GameObject::Create("Front");
  EXPECT_EQ(&Front::Instance().gameObject(), &bare);
  EXPECT_NE(bare.GetComponent<Front>(), nullptr);
}

TEST(SingletonComponentTest, IsForgottenWhenDestroyedAndWhenTheWorldEnds) {
  {
    World world;
    Front& first = Front::Instance();
    GameObject::Destroy(&first.gameObject());
    world.Step(0.016f);
    EXPECT_FALSE(Front::HasInstance());
    // A new access after the destruction builds a new component, so calls starts from 0 again.
    Front& second = Front::Instance();
    EXPECT_NE(GameObject::FindInScenes("Front"), nullptr);
    EXPECT_EQ(second.calls, 0);
  }
  EXPECT_FALSE(Front::HasInstance());

  // A second world in the same process must not see the instance of the first one, whose static
  // record has to be empty by now.
  World fresh;
  EXPECT_EQ(Front::Instance().calls, 0);
}

}  // namespace
}  // namespace vanguard
