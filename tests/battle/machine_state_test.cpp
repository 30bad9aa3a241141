/*
 * Checks a state that is itself a machine, nested inside the machine on a game object. Archer
 * holds Combat and Wait, Combat holds Aim, Shoot and Reloading, and Reloading holds Reload. A
 * frame enters at Archer and is handed down to the current state of each level, where the
 * Recording leaves write what they received to the journal. The tests compare those lines to show
 * how names, steps, contacts and errors travel between the levels.
 */
#include "battle/machine_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "battle/machine_behaviour.h"
#include "battle/missing_object_error.h"
#include "battle/recording_state.h"
#include "engine/game_object.h"
#include "engine/world.h"

namespace vanguard {
namespace {

using machine_test::Journal;
using machine_test::JournalScope;
using machine_test::Recording;
using machine_test::Take;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class Wait final : public Recording {};
class Aim final : public Recording {};
class Shoot final : public Recording {};
class Reload final : public Recording {};

// Gives a second level of nesting, so that names and initialization are tested through more than
// one machine.
class Reloading final : public MachineState {
 protected:
  void AddStates() override {
    AddState<Reload>();
    SetInitialState<Reload>();
  }
};

// The nested machine most tests look into. It writes no journal lines itself, so its work shows
// through its sub-states.
class Combat final : public MachineState {
 protected:
  void AddStates() override {
    AddState<Aim>();
    AddState<Shoot>();
    AddState<Reloading>();
    SetInitialState<Aim>();
  }
};

class Archer final : public MachineBehaviour {
 public:
  using MachineBehaviour::OnCollisionEnter;
  using MachineBehaviour::Update;

 protected:
  void Awake() override {
    if (!isInitialized) Initialize();
  }
  void AddStates() override {
    AddState<Combat>();
    AddState<Wait>();
    SetInitialState<Combat>();
  }
};

class MachineStateTest : public ::testing::Test {
 protected:
  // Awake has run when AddComponent returns, so GetState can find Combat at once. `archer` is
  // declared before `combat`, which is read from it, and after the world and journal scope that
  // its creation needs.
  MachineStateTest()
      : archer(GameObject::Create("Archer").AddComponent<Archer>()),
        combat(archer.GetState<Combat>()) {
    Take(journal.steps);
  }

  World world;
  Journal journal;
  JournalScope scope{journal};
  Archer& archer;
  Combat& combat;
};

TEST_F(MachineStateTest, NameJoinsTheOwnersNameAndTheClassName) {
  EXPECT_EQ(combat.name(), "Archer.Combat");
  EXPECT_EQ(combat.GetState<Reloading>().name(), "Archer.Combat.Reloading");
}

TEST_F(MachineStateTest, InitializeBuildsTheSubStatesInOrder) {
  // The fixture has already taken the first archer's Initialize lines, so a second archer is made
  // to show them. The order is depth first: all of Combat's tree comes before Wait.
  GameObject::Create("Second").AddComponent<Archer>();
  // The nested machine builds its own sub-states (and theirs) when it is initialized.
  EXPECT_THAT(Take(journal.steps), ElementsAre("Aim.Initialize", "Shoot.Initialize",
                                               "Reload.Initialize", "Wait.Initialize"));
}

TEST_F(MachineStateTest, SubStatesStepInsideTheOwnersStep) {
  Aim& aim = combat.GetState<Aim>();
  EXPECT_EQ(aim.GetMachine<Combat>(), &combat);
  EXPECT_EQ(combat.GetMachine<Archer>(), &archer);
  // GetMachine gives the direct owner. For Aim that is Combat, and it does not search further up
  // to Archer.
  EXPECT_THROW(aim.GetMachine<Archer>(), std::bad_cast);

  aim.act = [](Recording& state, std::string_view hook) {
    if (hook == "Execute") state.GetMachine<Combat>()->ChangeState<Shoot>();
  };
  world.Step(0.0f);
  EXPECT_THAT(Take(journal.steps), ElementsAre("Aim.Enter", "Aim.Execute"));
  EXPECT_TRUE(combat.IsCurrentState<Aim>());

  // The request Aim made in the last frame is carried out now, inside Combat. Archer sees no
  // change and stays in Combat.
  world.Step(0.0f);
  EXPECT_THAT(Take(journal.steps), ElementsAre("Aim.Exit", "Shoot.Enter", "Shoot.Execute"));
  EXPECT_TRUE(combat.GetState<Shoot>().isActive());
  EXPECT_TRUE(archer.IsCurrentState<Combat>());

  // Leaving the nested machine stops its sub-states; they are not exited one by one.
  archer.ChangeState<Wait>();
  world.Step(0.0f);
  EXPECT_THAT(Take(journal.steps), ElementsAre("Wait.Enter", "Wait.Execute"));
  // Combat remembers Shoot as its current state although it is no longer active itself, and Shoot
  // gets no Exit line.
  EXPECT_TRUE(combat.IsCurrentState<Shoot>());
  EXPECT_FALSE(combat.isActive());
}

TEST_F(MachineStateTest, PassesAndContactsFollowTheHostsRules) {
  // The fixed step comes before the frame that enters Aim, yet Aim gets its physics call: a
  // pending entry alone does not block a pass.
  world.Step(world.time().fixedDeltaTime);
  EXPECT_THAT(Take(journal.passes), ElementsAre("Aim.Physics", "Aim.Post"));

  // The last request wins, so Aim is entered again and receives the late pass too. With the
  // request for Shoot alone, that line would be "Shoot.Post".
  combat.ChangeState<Shoot>();
  combat.ChangeState<Aim>();  // the nested machine now has a change pending
  world.Step(world.time().fixedDeltaTime);
  EXPECT_THAT(Take(journal.passes), ElementsAre("Aim.Physics", "Aim.Post"));

  // Both flags set inside the nested machine: the passes skip, contacts get through.
  Archer& fresh = GameObject::Create("Fresh").AddComponent<Archer>();
  Combat& freshCombat = fresh.GetState<Combat>();
  // This archer has never been stepped, so its entry is still pending; the request sets the second
  // flag.
  freshCombat.ChangeState<Shoot>();
  freshCombat.PhysicsExecute();
  freshCombat.PostExecute();
  freshCombat.OnAnimatorIK(0);
  EXPECT_THAT(journal.passes, IsEmpty());
  // Sent through the host, so the contact has to pass Archer and Combat to reach Aim.
  fresh.OnCollisionEnter(Contact{&GameObject::Create("Slime"), {}, {}});
  EXPECT_THAT(Take(journal.passes), ElementsAre("Aim.CollisionEnter:Slime"));
}

// A sub-state whose object went missing skips the call; the frame and the rest of the
// battle go on.
TEST_F(MachineStateTest, MissingObjectsInSubStatesAreSwallowed) {
  for (const char* failing : {"Execute", "Physics", "Post", "IK1"}) {
    SCOPED_TRACE(failing);
    combat.GetState<Aim>().act = [failing](Recording&, std::string_view hook) {
      if (hook == failing) throw MissingObjectError("target");
    };
    // Two frames with an IK call between them: the second frame shows that the machine keeps
    // working after an error was swallowed.
    EXPECT_NO_THROW(world.Step(world.time().fixedDeltaTime));
    EXPECT_NO_THROW(combat.OnAnimatorIK(1));
    EXPECT_NO_THROW(world.Step(world.time().fixedDeltaTime));
    // Execute is recorded in `steps` and the other three hooks in `passes`, so both lists are
    // joined. The failing hook's line is there because it is written before `act` throws.
    std::vector<std::string> lines = Take(journal.steps);
    for (std::string& line : Take(journal.passes)) lines.push_back(line);
    EXPECT_THAT(lines, ::testing::Contains(std::string("Aim.") + failing));
    // The late pass still ran after a failed Execute, so the frame went on.
    EXPECT_THAT(lines,
                ::testing::Contains(failing == std::string("Post") ? "Aim.Physics" : "Aim.Post"));
  }
}

TEST_F(MachineStateTest, OtherFailuresAndTopLevelFailuresPropagate) {
  // Enters Aim first, so the direct Execute below meets a state that is already running.
  world.Step(0.0f);
  combat.GetState<Aim>().act = [](Recording&, std::string_view hook) {
    if (hook == "Execute") throw std::runtime_error("broken");
  };
  EXPECT_THROW(combat.Execute(), std::runtime_error);

  // Only the nested machine swallows; the host lets a missing object through.
  archer.GetState<Wait>().act = [](Recording&, std::string_view hook) {
    if (hook == "Execute") throw MissingObjectError("target");
  };
  archer.ChangeState<Wait>();
  // Calls Update directly to see what leaves the host itself. The call carries out the change to
  // Wait, whose Execute then throws.
  EXPECT_THROW(archer.Update(), MissingObjectError);
}

}  // namespace
}  // namespace vanguard
