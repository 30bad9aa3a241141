/*
 * Exercises the pools that recycle copies of template objects, and the helper that makes plain
 * unpooled copies. The manager keeps a registry from template to pool: the first spawn of a
 * template makes its pool, a spawn takes the copy that has waited longest or makes a new one, and
 * a return puts the copy back at the end of the waiting list. The tests follow copies between the
 * active and inactive lists, then cover caps, timed returns, messages, refusals and the removal of
 * copies and whole pools. Several tests step the world after a destruction before they check what
 * is left.
 */
#include "battle/pools.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "battle/instantiation_helper.h"
#include "battle/pool_manager.h"
#include "battle/pool_message_receiver.h"
#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/object_ref.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Counts the pool's messages; copied with its template so every copy has its own.
class Listener final : public Component, public PoolMessageReceiver {
 public:
  Listener() = default;
  // Copies the Component base only. The counters take their initialisers, so a copy starts at 0
  // even when its source has already counted messages.
  Listener(const Listener& other) : Component(other) {}
  std::unique_ptr<Component> Clone() const override { return std::make_unique<Listener>(*this); }
  void OnSpawn() override {
    ++spawns;
    // Sampled inside the message, because the pool may change the active state right afterwards
    // and a later look could not tell the order.
    activeAtSpawn = gameObject().activeInHierarchy();
  }
  void OnDespawn() override {
    ++despawns;
    activeAtDespawn = gameObject().activeInHierarchy();
  }

  int spawns = 0;
  int despawns = 0;
  bool activeAtSpawn = false;
  bool activeAtDespawn = false;
};

std::vector<std::string> Names(const std::vector<GameObject*>& objects) {
  std::vector<std::string> names;
  for (const GameObject* object : objects) names.push_back(object->name());
  return names;
}

class PoolsTest : public ::testing::Test {
 protected:
  PoolsTest() {
    // Templates are kept inactive so that they never take part in the battle themselves.
    slime.SetActive(false);
    bat.SetActive(false);
  }

  // The registry is keyed by the template object itself, not by its name. A pool must already be
  // registered for the template.
  Pools& PoolOf(GameObject& templateObject) {
    Pools* pool = PoolManager::Pools().at(&templateObject);
    return *pool;
  }

  TestWorld test;
  GameObject& field = GameObject::Create("Field");
  GameObject& slime = GameObject::Create("Slime");
  GameObject& bat = GameObject::Create("Bat");
};

TEST_F(PoolsTest, FirstSpawnMakesAnUncappedPoolObjectUnderTheParentAndHangsTheCopyUnderIt) {
  GameObject* copy = PoolManager::Spawn(&slime, &field);

  ASSERT_NE(copy, nullptr);
  GameObject* poolObject = field.Find("Pool Slime");
  ASSERT_NE(poolObject, nullptr);
  EXPECT_EQ(copy->parent(), poolObject);
  // The name is the template's name plus a number counted from 1 within the pool.
  EXPECT_EQ(copy->name(), "Slime001");
  EXPECT_TRUE(copy->activeInHierarchy());
  // Only the copy is switched on; the template must stay inactive after serving as the source.
  EXPECT_FALSE(slime.activeSelf());

  Pools& pool = PoolOf(slime);
  EXPECT_EQ(&pool.gameObject(), poolObject);
  EXPECT_EQ(pool.preLoad, 0);
  EXPECT_FALSE(pool.limit);
  EXPECT_THAT(pool.active, ElementsAre(copy));
  EXPECT_EQ(PoolManager::GetPool(copy), &pool);

  // The parent matters only for making the pool: a later spawn stays in the same one.
  GameObject& elsewhere = GameObject::Create("Elsewhere");
  GameObject* second = PoolManager::Spawn(&slime, &elsewhere);
  EXPECT_EQ(second->parent(), poolObject);
  EXPECT_EQ(second->name(), "Slime002");
  EXPECT_EQ(elsewhere.childCount(), 0u);
  EXPECT_EQ(PoolManager::Pools().size(), 1u);
}

TEST_F(PoolsTest, ReturnedCopiesAreHandedOutOldestFirstAndNeverDestroyed) {
  GameObject* a = PoolManager::Spawn(&slime, &field);
  GameObject* b = PoolManager::Spawn(&slime, &field);
  GameObject* c = PoolManager::Spawn(&slime, &field);
  // Returned in the order b, a, which differs from the spawn order, so the checks can tell oldest
  // return first from oldest copy first.
  PoolManager::Despawn(b);
  PoolManager::Despawn(a);
  test.Step();

  Pools& pool = PoolOf(slime);
  EXPECT_THAT(pool.active, ElementsAre(c));
  EXPECT_THAT(pool.inactive, ElementsAre(b, a));
  EXPECT_FALSE(a->activeSelf());
  EXPECT_FALSE(a->IsDestroyed());
  EXPECT_EQ(PoolManager::GetPool(a), nullptr);  // only copies that are out are found

  EXPECT_EQ(PoolManager::Spawn(&slime, &field), b);
  EXPECT_EQ(PoolManager::Spawn(&slime, &field), a);
  // Still three: both spawns were served from the waiting list and no fourth copy was made.
  EXPECT_EQ(pool.totalCount(), 3u);
  // A reused copy joins the end of the active list, behind c, which never came back.
  EXPECT_THAT(pool.active, ElementsAre(c, b, a));
}

TEST_F(PoolsTest, PreloadedCopiesWaitNumberedAndTheNextCopyTakesTheNextNumber) {
  // The arguments after the template are the preload count, whether the pool is capped, the cap,
  // and the parent for the pool object.
  PoolManager::CreatePool(&slime, 3, false, 0, &field);
  Pools& pool = PoolOf(slime);
  EXPECT_THAT(Names(pool.inactive), ElementsAre("Slime001", "Slime002", "Slime003"));
  EXPECT_THAT(pool.active, IsEmpty());
  for (GameObject* copy : pool.inactive) {
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_EQ(copy->parent(), &pool.gameObject());
  }

  // Uses up the three waiting copies, so the next spawn has to make a new one. With three in
  // existence it gets number 4.
  for (int i = 0; i < 3; ++i) PoolManager::Spawn(&slime);
  GameObject* fourth = PoolManager::Spawn(&slime);
  EXPECT_EQ(fourth->name(), "Slime004");
  EXPECT_THAT(Names(pool.active), ElementsAre("Slime001", "Slime002", "Slime003", "Slime004"));
}

TEST_F(PoolsTest, RenameWritesAtLeastThreeDigits) {
  PoolManager::CreatePool(&slime, 0, false, 0, &field);
  Pools& pool = PoolOf(slime);
  struct Case {
    size_t existing;
    const char* expected;
  };
  // The number is the count of existing copies plus one, padded to three digits: 41 gives 042,
  // while 1233 gives 1234, since the padding is a minimum and cuts nothing off.
  for (const Case& c : {Case{0, "Slime001"}, Case{41, "Slime042"}, Case{998, "Slime999"},
                        Case{1233, "Slime1234"}}) {
    // Only the count matters to the number, so stand-ins fill the list.
    pool.inactive.assign(c.existing, nullptr);
    GameObject& copy = GameObject::Create("Slime");
    pool.Rename(&copy);
    EXPECT_EQ(copy.name(), c.expected) << c.existing;
    GameObject::Destroy(&copy);
  }
  pool.inactive.clear();
}

TEST_F(PoolsTest, ASpawnedCopyStartsAtTheIdentityPlacementUnderItsPool) {
  GameObject* copy = PoolManager::Spawn(&slime, &field);
  GameObject& poolObject = *copy->parent();
  // Moves the copy out of its pool and changes its whole placement, so that both the return and
  // the next spawn have something to undo.
  copy->SetParent(&field, false);
  copy->transform().SetLocalPosition({4.0f, -2.0f, 1.0f});
  copy->transform().SetLocalRotation({0.0f, 0.0f, 45.0f});
  copy->transform().SetLocalScale({2.0f, 2.0f, 2.0f});

  PoolManager::Despawn(copy);
  // The return alone brings the copy back under its pool object; the placement is checked only
  // after the next spawn.
  EXPECT_EQ(copy->parent(), &poolObject);

  EXPECT_EQ(PoolManager::Spawn(&slime, &field), copy);
  EXPECT_EQ(copy->parent(), &poolObject);
  EXPECT_EQ(copy->transform().localPosition(), Vector3::zero());
  EXPECT_EQ(copy->transform().localRotation(), Vector3::zero());
  EXPECT_EQ(copy->transform().localScale(), Vector3::one());
}

TEST_F(PoolsTest, ACappedPoolRefusesWhenFullAndReusesWhatComesBack) {
  // Starts empty with a cap of two, so the third spawn is the first to be refused.
  PoolManager::CreatePool(&bat, 0, true, 2, &field);
  GameObject* first = PoolManager::Spawn(&bat);
  GameObject* second = PoolManager::Spawn(&bat);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // A full pool answers null, so callers of a capped pool must be ready for no copy. The total
  // stays at two.
  EXPECT_EQ(PoolManager::Spawn(&bat), nullptr);
  EXPECT_EQ(PoolOf(bat).totalCount(), 2u);

  PoolManager::Despawn(first);
  EXPECT_EQ(PoolManager::Spawn(&bat), first);
  EXPECT_EQ(PoolManager::Spawn(&bat), nullptr);
}

TEST_F(PoolsTest, DespawnOfAStrangerIsSilentThroughTheManagerAndWarnedByThePool) {
  PoolManager::CreatePool(&slime, 1, false, 0, &field);
  GameObject& stranger = GameObject::Create("Rock");
  GameObject* waiting = PoolOf(slime).inactive.front();

  LogCapture log;
  PoolManager::Despawn(&stranger);
  // A copy that is already waiting counts as unknown too, because the manager finds only copies
  // that are out.
  PoolManager::Despawn(waiting);
  PoolManager::Despawn(nullptr);
  PoolManager::Despawn(&stranger, 1.0f);
  EXPECT_THAT(log.Lines(), IsEmpty());
  EXPECT_TRUE(stranger.activeSelf());

  // Asking the pool directly skips the manager's silent lookup, and the pool warns about an object
  // it does not have out.
  PoolOf(slime).Despawn(&stranger);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
  // The doubled word is expected: the message says "in Pool" and the pool object's own name is
  // "Pool Slime".
  EXPECT_EQ(log.Lines()[0].text, "Can't despawn - Instance not found: Rock in Pool Pool Slime");
  EXPECT_TRUE(stranger.activeSelf());
  EXPECT_THAT(PoolOf(slime).inactive, ElementsAre(waiting));
}

TEST_F(PoolsTest, ATimedReturnWaitsForItsTimeAndSkipsACopyReturnedMeanwhile) {
  GameObject* effect = PoolManager::Spawn(&slime, &field);
  GameObject* other = PoolManager::Spawn(&slime, &field);
  PoolManager::Despawn(effect, 0.5f);
  PoolManager::Despawn(other, 0.5f);
  // Returns this copy at once while its timed return is still pending, so the timer later finds it
  // already waiting.
  PoolManager::Despawn(other);

  LogCapture log;
  // Four steps make 0.4 s, short of the 0.5 s delay. Two more make 0.6 s, far enough past it that
  // float rounding of the sum does not matter.
  test.Step(4, 0.1f);
  EXPECT_TRUE(effect->activeSelf());
  test.Step(2, 0.1f);
  EXPECT_FALSE(effect->activeSelf());
  // The early return comes first in the list. A second return of it would show here as a duplicate
  // entry.
  EXPECT_THAT(PoolOf(slime).inactive, ElementsAre(other, effect));
  EXPECT_THAT(log.Lines(), IsEmpty());  // `other` was not returned a second time

  // Zero or less returns at once.
  GameObject* again = PoolManager::Spawn(&slime, &field);
  PoolManager::Despawn(again, 0.0f);
  EXPECT_FALSE(again->activeSelf());
}

// A copy taken back and handed out again is the same monster to the battle's rules, so what
// pointed at it still does; once the copy is destroyed (its scene unloaded) nothing reaches it.
TEST_F(PoolsTest, ACopyHandedOutAgainIsStillReachedAndADestroyedOneIsNot) {
  // The child is added to the template before the first spawn, so that the copy carries one too.
  GameObject::Create("Eye", &slime);
  GameObject* copy = PoolManager::Spawn(&slime, &field);
  const ObjectRef<GameObject> firstUse = copy;
  const ObjectRef<GameObject> firstEye = copy->Find("Eye");
  ASSERT_TRUE(firstUse);
  PoolManager::Despawn(copy);
  // The only waiting copy is handed out again, so the same address comes back and references from
  // the first use still match it.
  ASSERT_EQ(PoolManager::Spawn(&slime, &field), copy);
  EXPECT_EQ(firstUse.Get(), copy);
  EXPECT_TRUE(firstEye);

  // Destroying the copy takes its child along, so the references to both must turn false once the
  // world has stepped.
  GameObject::Destroy(copy);
  test.Step();
  EXPECT_FALSE(firstUse);
  EXPECT_FALSE(firstEye);
}

TEST_F(PoolsTest, SpawnAndReturnMessagesReachTheCopyAndItsDescendantsWhileActive) {
  slime.AddComponent<Listener>();
  GameObject::Create("Eye", &slime).AddComponent<Listener>();

  GameObject* copy = PoolManager::Spawn(&slime, &field);
  // The listeners found here stay valid through the return below, because a returned copy is kept
  // and not destroyed.
  std::vector<Listener*> listeners = copy->GetComponentsInChildren<Listener>(true);
  ASSERT_EQ(listeners.size(), 2u);
  for (Listener* listener : listeners) {
    EXPECT_EQ(listener->spawns, 1);
    EXPECT_TRUE(listener->activeAtSpawn);
  }

  PoolManager::Despawn(copy);
  for (Listener* listener : listeners) {
    EXPECT_EQ(listener->despawns, 1);
    // The return message has to go out before the copy is switched off, so that receivers can
    // still act as active objects.
    EXPECT_TRUE(listener->activeAtDespawn);
  }
  // The template's own never hear anything.
  EXPECT_EQ(slime.GetComponent<Listener>()->spawns, 0);
}

TEST_F(PoolsTest, DestroyingUnusedCopiesKeepsThePreloadFromTheFrontOrNone) {
  PoolManager::CreatePool(&slime, 2, false, 0, &field);
  PoolManager::CreatePool(&bat, 1, false, 0, &field);
  Pools& slimes = PoolOf(slime);
  std::vector<GameObject*> out;
  // Five spawns use the two preloaded copies and make three more. Returning them in the same order
  // leaves five waiting.
  for (int i = 0; i < 5; ++i) out.push_back(PoolManager::Spawn(&slime));
  for (GameObject* copy : out) PoolManager::Despawn(copy);
  ASSERT_EQ(slimes.inactive.size(), 5u);
  const std::vector<GameObject*> all = slimes.inactive;

  // With true, as many copies as the preload count are spared from the front, here two; the other
  // three go.
  slimes.DestroyUnused(true);
  EXPECT_THAT(slimes.inactive, ElementsAre(all[0], all[1]));
  // The copies count as destroyed right after the call, without a step of the world.
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i]->IsDestroyed(), i >= 2) << i;

  // With false not even the preloaded copies are spared, and the call reaches the pools of both
  // templates.
  PoolManager::DestroyAllInactive(false);
  EXPECT_THAT(slimes.inactive, IsEmpty());
  EXPECT_THAT(PoolOf(bat).inactive, IsEmpty());
  test.Step();
  EXPECT_EQ(slimes.gameObject().childCount(), 0u);
}

TEST_F(PoolsTest, DestroyCountTakesFromTheBackOrWarnsAndTakesAll) {
  PoolManager::CreatePool(&slime, 3, false, 0, &field);
  Pools& pool = PoolOf(slime);
  GameObject* first = pool.inactive.front();

  LogCapture log;
  // Takes the two newest entries of three, so the copy at the front is the one left.
  pool.DestroyCount(2);
  EXPECT_THAT(pool.inactive, ElementsAre(first));
  EXPECT_THAT(log.Lines(), IsEmpty());

  // Asks for four when one is waiting: the pool warns with both numbers and still destroys the one
  // it has.
  pool.DestroyCount(4);
  EXPECT_THAT(pool.inactive, IsEmpty());
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, LogLevel::Warning);
  EXPECT_EQ(log.Lines()[0].text,
            "Destroy Count value: 4 is greater than inactive Count: 1. Destroying all available "
            "inactive objects of type: Slime. Use DestroyUnused(false) instead to achieve the "
            "same.");
}

TEST_F(PoolsTest, RegistryRefusalsAreLoggedAndChangeNothing) {
  PoolManager::CreatePool(&slime, 1, false, 0, &field);
  Pools& registered = PoolOf(slime);

  LogCapture log;
  // A second pool for the same template is refused whatever its settings. The count of 1 checked
  // below shows that the preload of 4 made no copies.
  PoolManager::CreatePool(&slime, 4, true, 1, &field);
  GameObject& empty = GameObject::Create("Pool Nothing");
  Pools& withoutTemplate = empty.AddComponent<Pools>();
  PoolManager::Add(&withoutTemplate);
  withoutTemplate.PreLoad();
  GameObject& duplicateObject = GameObject::Create("Pool Slime Again");
  // Adds a second pool component directly, without going through CreatePool, so the refusal has to
  // come when the pool registers itself.
  duplicateObject.AddComponent<Pools>(&slime, 0, false, 0);

  std::vector<std::string> texts;
  for (const LogCapture::Line& line : log.Lines()) texts.push_back(line.text);
  // One line for each refusal, in order: the repeated CreatePool, registering a pool without a
  // template, preloading that pool, and the second pool for Slime.
  EXPECT_THAT(texts,
              ElementsAre("Pool Manager already contains Pool for prefab: Slime",
                          "Prefab of pool: Pool Nothing is empty! Can't add pool to Pools "
                          "Dictionary.",
                          "Prefab in pool empty! No Preload happening. Please check references.",
                          "Pool with prefab Slime has already been added to Pools Dictionary."));
  EXPECT_EQ(log.Lines()[0].level, LogLevel::Error);
  EXPECT_EQ(log.Lines()[2].level, LogLevel::Warning);
  EXPECT_EQ(PoolManager::Pools().size(), 1u);
  EXPECT_EQ(&PoolOf(slime), &registered);
  EXPECT_EQ(registered.totalCount(), 1u);
  // The refused CreatePool left no empty pool object behind under the parent.
  EXPECT_EQ(field.childCount(), 1u);

  // The refused duplicate going away leaves the registered pool in place.
  GameObject::Destroy(&duplicateObject);
  test.Step();
  EXPECT_EQ(&PoolOf(slime), &registered);
}

TEST_F(PoolsTest, DestroyingAPoolTakesItsCopiesAndItsEntryAndANewOneCanBeMade) {
  GameObject* copy = PoolManager::Spawn(&slime, &field);
  GameObject& poolObject = *copy->parent();

  LogCapture log;
  PoolManager::DestroyPool(&slime);
  // The entry goes at once, while the objects are checked only after a step.
  EXPECT_FALSE(PoolManager::Pools().contains(&slime));
  test.Step();
  EXPECT_EQ(field.childCount(), 0u);
  (void)poolObject;

  PoolManager::DestroyPool(&bat);
  // The single line belongs to Bat, which never had a pool; destroying the existing Slime pool
  // logged nothing.
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, LogLevel::Info);
  EXPECT_EQ(log.Lines()[0].text, "PoolManager couldn't find Pool for prefab to destroy: Bat");

  GameObject* fresh = PoolManager::Spawn(&slime, &field);
  // The new pool counts its own copies, so numbering starts again at 1.
  EXPECT_EQ(fresh->name(), "Slime001");
}

TEST_F(PoolsTest, APoolWhoseObjectGoesAwayLeavesTheRegistryAndTheHostTakesItAll) {
  PoolManager::Spawn(&slime, &field);
  PoolManager::Spawn(&bat, &field);
  // Destroys the pool's object without telling the manager. The entry must still go, or the
  // registry would keep a pointer to a dead pool.
  GameObject::Destroy(field.Find("Pool Bat"));
  test.Step();
  EXPECT_FALSE(PoolManager::Pools().contains(&bat));
  EXPECT_TRUE(PoolManager::Pools().contains(&slime));

  // Destroying the manager's own object empties the registry, including the Slime pool that hangs
  // under another parent.
  GameObject::Destroy(GameObject::FindInScenes(PoolManager::objectName));
  test.Step();
  EXPECT_THAT(PoolManager::Pools(), IsEmpty());
}

TEST_F(PoolsTest, APoolMadeUnderAnInactiveParentIsRegisteredAtOnce) {
  field.SetActive(false);
  GameObject* copy = PoolManager::Spawn(&slime, &field);
  ASSERT_NE(copy, nullptr);
  // Checks the copy's own flag, because under an inactive parent the copy cannot be active in the
  // hierarchy.
  EXPECT_TRUE(copy->activeSelf());
  EXPECT_EQ(PoolManager::GetPool(copy), &PoolOf(slime));
}

TEST_F(PoolsTest, SpawningNoTemplateAnswersNothing) {
  LogCapture log;
  EXPECT_EQ(PoolManager::Spawn(nullptr, &field), nullptr);
  // The refused spawn must not leave a pool registered under a null template.
  EXPECT_THAT(PoolManager::Pools(), IsEmpty());
}

class InstantiationHelperTest : public ::testing::Test {
 protected:
  // Template and parent get different positions and layers (3 and 5), so each result below shows
  // whether it was kept from the template or taken from the parent.
  InstantiationHelperTest() {
    shield.SetActive(false);
    shield.transform().SetLocalPosition({1.0f, 2.0f, 3.0f});
    shield.transform().SetLocalScale({2.0f, 2.0f, 2.0f});
    shield.SetLayer(3);
    GameObject::Create("Boss", &shield).SetLayer(3);
    canvas.transform().SetLocalPosition({10.0f, 0.0f, 0.0f});
    canvas.SetLayer(5);
  }

  TestWorld test;
  GameObject& shield = GameObject::Create("Shield");
  GameObject& canvas = GameObject::Create("Canvas");
};

TEST_F(InstantiationHelperTest, CopiesKeepTheTemplateNameAndComeOutActive) {
  GameObject* copy = InstantiationHelper::Instantiate(&shield);
  ASSERT_NE(copy, nullptr);
  // Unlike a pooled copy, a plain one gets no number after its name.
  EXPECT_EQ(copy->name(), "Shield");
  EXPECT_EQ(copy->parent(), nullptr);
  EXPECT_TRUE(copy->activeSelf());
  EXPECT_NE(copy->Find("Boss"), nullptr);
  EXPECT_EQ(InstantiationHelper::Instantiate(nullptr), nullptr);
  EXPECT_EQ(InstantiationHelper::Instantiate(nullptr, &canvas), nullptr);
}

TEST_F(InstantiationHelperTest, PlacementUnderTheParentWithOrWithoutItsLayer) {
  // With true the copy and its descendants take the parent's layer, 5 instead of 3. This form also
  // resets the local placement, dropping the template's own offset and scale.
  GameObject* local = InstantiationHelper::Instantiate(&shield, &canvas, true);
  EXPECT_EQ(local->parent(), &canvas);
  EXPECT_EQ(local->transform().localPosition(), Vector3::zero());
  EXPECT_EQ(local->transform().localScale(), Vector3::one());
  EXPECT_EQ(local->layer(), 5);
  EXPECT_EQ(local->Find("Boss")->layer(), 5);

  GameObject* keptLayer = InstantiationHelper::Instantiate(&shield, &canvas, false);
  EXPECT_EQ(keptLayer->layer(), 3);

  GameObject* stayed = InstantiationHelper::InstantiateWorldTransformStay(&shield, &canvas, false);
  // The world position stays at the template's (1, 2, 3) although the parent sits at x = 10, so
  // the local x has to become -9.
  EXPECT_EQ(stayed->transform().position(), (Vector3{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(stayed->transform().lossyScale(), (Vector3{2.0f, 2.0f, 2.0f}));

  GameObject& loose = GameObject::Create("Loose");
  loose.transform().SetLocalPosition({-4.0f, 0.0f, 0.0f});
  InstantiationHelper::SetParent(&loose, &canvas, true, false);
  EXPECT_EQ(loose.transform().position(), (Vector3{-4.0f, 0.0f, 0.0f}));
  EXPECT_EQ(loose.layer(), 0);
  // The number of arguments decides here. The call with four kept the world position and left the
  // layer alone; this one with three moves the child to the parent's origin and gives it the
  // parent's layer.
  InstantiationHelper::SetParent(&loose, &canvas, true);
  EXPECT_EQ(loose.transform().localPosition(), Vector3::zero());
  EXPECT_EQ(loose.layer(), 5);
}

TEST_F(InstantiationHelperTest, TheTypedFormAnswersTheCopysComponent) {
  shield.AddComponent<Listener>();
  Listener* listener = InstantiationHelper::Instantiate<Listener>(&shield, &canvas);
  ASSERT_NE(listener, nullptr);
  EXPECT_NE(listener, shield.GetComponent<Listener>());
  EXPECT_EQ(listener->gameObject().parent(), &canvas);
  // The template carries no such component, so the typed form answers null and callers have to
  // check for it.
  EXPECT_EQ(InstantiationHelper::Instantiate<Pools>(&shield, &canvas), nullptr);
}

}  // namespace
}  // namespace vanguard
