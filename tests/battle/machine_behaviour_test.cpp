/*
 * Checks a state machine that lives on a game object as a component: how it builds its states,
 * when it moves from one to another, and which calls reach the current one. Host takes its set of
 * states from a function the test passes in, and the Recording states write a line to a shared
 * Journal when a hook runs. Enter, Execute, Exit and Initialize land in `steps`, while the
 * physics, late, IK and contact calls land in `passes`. Tests step the World by hand and compare
 * the lines left since the last Take, so a Take that is forgotten leaks old lines into the next
 * expectation.
 */
#include "battle/machine_behaviour.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "battle/machine_state.h"
#include "battle/recording_state.h"
#include "battle/state_type.h"
#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/world.h"

namespace vanguard {
namespace {

using machine_test::Journal;
using machine_test::JournalScope;
using machine_test::Recording;
using machine_test::Take;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class Idle final : public Recording {};
// Not final, because FastMove derives from it to tell an exact class match from a cast to a base.
class Move : public Recording {};
class FastMove final : public Move {};
class Attack final : public Recording {};
// No host adds it, but its key does go through StateType::Of. A request for it is therefore
// refused for being absent from the machine, not for having an unknown key.
class NeverAdded final : public Recording {};
// Never passed to StateType::Of, so no constructor is registered for its key.
class NeverKeyed final : public Recording {};
// Serves as a machine class that owns none of the states here, so a cast to it must fail, and as a
// second class whose name StateType can report.
class SomeNestedMachine final : public MachineState {
  void AddStates() override {}
};

// A machine whose states come from a function, so that one class can serve tests with different
// sets. The using-declarations put the engine's hooks in its public part, where a test can call
// them directly or take their address.
class Host final : public MachineBehaviour {
 public:
  using Setup = std::function<void(Host&)>;

  explicit Host(Setup setup) : setup_(std::move(setup)) {}

  using MachineBehaviour::OnAnimatorIK;
  using MachineBehaviour::OnCollisionEnter;
  using MachineBehaviour::OnCollisionExit;
  using MachineBehaviour::OnCollisionStay;
  using MachineBehaviour::OnTriggerEnter;
  using MachineBehaviour::OnTriggerExit;
  using MachineBehaviour::OnTriggerStay;

  bool initialized() const { return isInitialized; }

  // Calls new directly because the copy constructor is private and std::make_unique could not
  // reach it. The copy carries setup_ along, which it needs to build states of its own.
  std::unique_ptr<Component> Clone() const override {
    return std::unique_ptr<Component>(new Host(*this));
  }

 protected:
  // Runs Initialize, which leads to AddStates and so to setup_. The guard keeps a machine that is
  // already initialized from building its states a second time.
  void Awake() override {
    if (!isInitialized) Initialize();
  }
  void AddStates() override { setup_(*this); }

 private:
  Host(const Host& other) = default;

  Setup setup_;
};

// The default setup. Idle is the initial state, so tests that use it expect Idle's lines first;
// the order of the AddState calls is the order of the Initialize lines.
void IdleRunAttack(Host& host) {
  host.AddState<Idle>();
  host.AddState<Move>();
  host.AddState<Attack>();
  host.SetInitialState<Idle>();
}

class MachineBehaviourTest : public ::testing::Test {
 protected:
  // A host on an active object, initialized by its Awake; the Initialize lines are
  // taken from the journal.
  Host& Make(Host::Setup setup = IdleRunAttack) {
    Host& host = GameObject::Create("Hero").AddComponent<Host>(std::move(setup));
    // Take returns the lines and empties the list, so a test that calls Make starts with no
    // Initialize lines in its journal.
    Take(journal.steps);
    return host;
  }
  // A frame with no fixed step in it.
  void Frame() { world.Step(0.0f); }
  // A frame with exactly one fixed step.
  void FrameWithFixedStep() { world.Step(world.time().fixedDeltaTime); }

  // Members are built in this order: the world exists before a test creates objects, and the
  // journal exists before the scope that refers to it.
  World world;
  Journal journal;
  JournalScope scope{journal};
};

// The object starts inactive so that the machine can be seen before Awake: no states, and a null
// current state instead of an exception.
TEST_F(MachineBehaviourTest, FirstStepEntersThenExecutesTheInitialState) {
  GameObject& object = GameObject::Create("Hero");
  object.SetActive(false);
  Host& host = object.AddComponent<Host>(IdleRunAttack);
  EXPECT_FALSE(host.initialized());
  EXPECT_EQ(host.CurrentState<Idle>(), nullptr);

  object.SetActive(true);  // Awake initializes
  EXPECT_TRUE(host.initialized());
  EXPECT_THAT(Take(journal.steps),
              ElementsAre("Idle.Initialize", "Move.Initialize", "Attack.Initialize"));
  // Initialize already makes Idle current, although its Enter waits for the first frame.
  EXPECT_EQ(host.CurrentState<Idle>(), &host.GetState<Idle>());

  Frame();
  EXPECT_THAT(Take(journal.steps), ElementsAre("Idle.Enter", "Idle.Execute"));
  Frame();
  EXPECT_THAT(Take(journal.steps), ElementsAre("Idle.Execute"));
  EXPECT_TRUE(host.IsCurrentState<Idle>());
  EXPECT_TRUE(host.GetState<Idle>().isActive());
  EXPECT_FALSE(host.GetState<Move>().isActive());
}

// ChangeState records a request and nothing more. The next step exits the old state, then enters
// and executes the new one, all in one frame. Asking for the current state is a real change too
// and runs its Exit and Enter again.
TEST_F(MachineBehaviourTest, RequestsAreCarriedOutAtTheNextStep) {
  struct Case {
    const char* name;
    std::vector<std::type_index> requests;
    std::vector<std::string> nextStep;
    std::type_index endsIn;
  };
  const std::type_index idle = StateType::Of<Idle>();
  const std::type_index move = StateType::Of<Move>();
  const std::type_index attack = StateType::Of<Attack>();
  const std::type_index neverAdded = StateType::Of<NeverAdded>();
  // A refused request does not cancel an earlier valid one: after Move and then NeverAdded, the
  // machine still goes to Move.
  const std::vector<Case> cases = {
      {"one change", {move}, {"Idle.Exit", "Move.Enter", "Move.Execute"}, move},
      {"the last request wins",
       {move, attack},
       {"Idle.Exit", "Attack.Enter", "Attack.Execute"},
       attack},
      {"the current state again", {idle}, {"Idle.Exit", "Idle.Enter", "Idle.Execute"}, idle},
      {"a class never added", {neverAdded}, {"Idle.Execute"}, idle},
      {"a class never added after a change",
       {move, neverAdded},
       {"Idle.Exit", "Move.Enter", "Move.Execute"},
       move},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host& host = Make();
    Frame();
    Take(journal.steps);

    LogCapture log;
    for (std::type_index request : c.requests) host.ChangeState(request);
    // Between the requests and the next frame no hook has run and Idle is still current.
    EXPECT_THAT(journal.steps, IsEmpty());
    EXPECT_TRUE(host.IsCurrentState<Idle>());

    Frame();
    EXPECT_THAT(Take(journal.steps), ::testing::ElementsAreArray(c.nextStep));
    EXPECT_TRUE(host.IsCurrentState(c.endsIn));
    // Compares two booleans, so it checks both directions: the class is named in the log when it
    // was refused, and is absent from the log in the other cases.
    EXPECT_EQ(log.Contains("NeverAdded"), c.requests.back() == neverAdded);
    // The cases share one world and journal. Removing this host and dropping its last lines keeps
    // them out of the next case.
    GameObject::Destroy(&host.gameObject());
    Frame();
    Take(journal.steps);
  }
}

// Idle asks for Move in its first Execute, so Move enters in frame two. Move asks for Attack
// inside Enter, yet its own Execute still runs in that frame and Attack follows in frame three. A
// request made during Enter must therefore survive the step that is carrying out the previous
// change.
TEST_F(MachineBehaviourTest, ChangesFromEnterOrExecuteWaitForTheFollowingStep) {
  Host& host = Make();
  // `act` receives the name of the hook being run, so it has to pick out the one it wants to react
  // to.
  host.GetState<Idle>().act = [](Recording& state, std::string_view hook) {
    if (hook == "Execute") state.GetMachine<MachineInterface>()->ChangeState<Move>();
  };
  host.GetState<Move>().act = [](Recording& state, std::string_view hook) {
    if (hook == "Enter") state.GetMachine<Host>()->ChangeState<Attack>();
  };
  Frame();
  EXPECT_THAT(Take(journal.steps), ElementsAre("Idle.Enter", "Idle.Execute"));
  Frame();
  EXPECT_THAT(Take(journal.steps), ElementsAre("Idle.Exit", "Move.Enter", "Move.Execute"));
  Frame();
  EXPECT_THAT(Take(journal.steps), ElementsAre("Move.Exit", "Attack.Enter", "Attack.Execute"));
}

// Adding a class twice, by type or by key, must neither replace nor restart the state. Replacing
// it would leave the current state and pointers like `move` on a different object from the one
// GetState returns.
TEST_F(MachineBehaviourTest, AddingAClassAgainKeepsItsInstance) {
  Host& host = Make();
  host.ChangeState<Move>();
  Frame();
  Move* const move = &host.GetState<Move>();
  ASSERT_EQ(move->entries, 1);
  Take(journal.steps);

  host.AddState<Move>();
  host.AddState(StateType::Of<Move>());
  EXPECT_EQ(&host.GetState<Move>(), move);
  EXPECT_EQ(move->entries, 1);
  EXPECT_THAT(journal.steps, IsEmpty());  // not initialized again
  EXPECT_TRUE(host.IsCurrentState<Move>());
}

TEST_F(MachineBehaviourTest, CurrentStateIsTheExactClassOnly) {
  Host& host = Make([](Host& h) {
    h.AddState<FastMove>();
    h.AddState<Attack>();
    h.SetInitialState<FastMove>();
  });
  Frame();
  EXPECT_TRUE(host.IsCurrentState<FastMove>());
  EXPECT_FALSE(host.IsCurrentState<Move>());
  EXPECT_FALSE(host.IsCurrentState<Recording>());
  // Reading it as a base class is a cast, not a class test.
  EXPECT_EQ(host.CurrentState<Move>(), &host.GetState<FastMove>());
  // A current state of an unrelated class throws; null is what an uninitialized machine gives.
  EXPECT_THROW(host.CurrentState<Attack>(), std::bad_cast);
  // States are stored under their exact class, so adding FastMove does not make Move available.
  EXPECT_FALSE(host.ContainsState<Move>());
}

// The fixed-step pass runs before the frame's step and the late pass after it, so the
// flags they see are those left by the previous step and by requests made in between.
TEST_F(MachineBehaviourTest, PassesSkipTheStateOnlyWhileBothFlagsAreSet) {
  struct Case {
    const char* name;
    bool stepFirst;      // move one frame before the request
    bool requestChange;  // ChangeState<Move> before the checked frame
    std::vector<std::string> passes;
  };
  // The two flags are "not entered yet" and "change requested". With both set, Idle gets neither
  // IK nor physics; the step then moves to Move, which gets the late pass. With the request alone,
  // Idle still gets IK and physics before the step, and Move again gets the late pass.
  const std::vector<Case> cases = {
      {"entry pending", false, false, {"Idle.IK3", "Idle.Physics", "Idle.Post"}},
      {"change requested before the first entry", false, true, {"Move.Post"}},
      {"change requested after the entry", true, true, {"Idle.IK3", "Idle.Physics", "Move.Post"}},
      {"running", true, false, {"Idle.IK3", "Idle.Physics", "Idle.Post"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host& host = Make();
    if (c.stepFirst) Frame();
    if (c.requestChange) host.ChangeState<Move>();
    Take(journal.passes);

    // The IK pass is called by hand, ahead of the frame, so it sees the same flags as the fixed
    // step. The 3 comes back in the journal as "IK3".
    host.OnAnimatorIK(3);
    FrameWithFixedStep();
    EXPECT_THAT(Take(journal.passes), ::testing::ElementsAreArray(c.passes));
    GameObject::Destroy(&host.gameObject());
    Frame();
    Take(journal.passes);
  }
}

TEST_F(MachineBehaviourTest, ContactsAlwaysReachTheCurrentState) {
  struct Case {
    void (Host::*hook)(const Contact&);
    const char* line;
  };
  const Case cases[] = {
      {&Host::OnCollisionEnter, "Idle.CollisionEnter:Slime"},
      {&Host::OnCollisionStay, "Idle.CollisionStay:Slime"},
      {&Host::OnCollisionExit, "Idle.CollisionExit:Slime"},
      {&Host::OnTriggerEnter, "Idle.TriggerEnter:Slime"},
      {&Host::OnTriggerStay, "Idle.TriggerStay:Slime"},
      {&Host::OnTriggerExit, "Idle.TriggerExit:Slime"},
  };
  Host& host = Make();
  host.ChangeState<Move>();  // both flags set: the passes would skip, contacts do not
  const Contact contact{&GameObject::Create("Slime"), {1.0f, 2.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
  for (const Case& c : cases) {
    (host.*c.hook)(contact);
    // One call gives exactly one line, from Idle, which stays current because no step has carried
    // out the change to Move. The text after the colon is the name of the contact's object.
    EXPECT_THAT(Take(journal.passes), ElementsAre(c.line));
  }
}

// Uses try and catch because the message is checked as well as the type; ADD_FAILURE reports a
// call that returned without throwing.
TEST_F(MachineBehaviourTest, LookupsOfClassesNeverAddedFailWithTheClassName) {
  Host& host = Make();
  try {
    host.SetInitialState<NeverAdded>();
    ADD_FAILURE() << "SetInitialState of a class never added succeeded";
  } catch (const std::out_of_range& error) {
    EXPECT_THAT(error.what(), HasSubstr("NeverAdded"));
    EXPECT_THAT(error.what(), HasSubstr("Hero"));
  }
  try {
    host.GetState<NeverAdded>();
    ADD_FAILURE() << "GetState of a class never added succeeded";
  } catch (const std::out_of_range& error) {
    EXPECT_THAT(error.what(), HasSubstr("NeverAdded"));
  }
  try {
    // The key comes straight from typeid, since StateType::Of would register a constructor and the
    // call would then succeed.
    host.AddState(std::type_index(typeid(NeverKeyed)));
    ADD_FAILURE() << "a state was made from a key with no constructor";
  } catch (const std::out_of_range& error) {
    EXPECT_THAT(error.what(), HasSubstr("NeverKeyed"));
  }
  EXPECT_FALSE(host.ContainsState(std::type_index(typeid(NeverKeyed))));

  // The failed SetInitialState left the machine as it was.
  Frame();
  EXPECT_THAT(Take(journal.steps), ElementsAre("Idle.Enter", "Idle.Execute"));
}

TEST_F(MachineBehaviourTest, GetMachineCastsToTheMachinesClass) {
  Host& host = Make();
  Idle& idle = host.GetState<Idle>();
  EXPECT_EQ(idle.GetMachine<Host>(), &host);
  EXPECT_EQ(idle.GetMachine<MachineBehaviour>(), &host);
  EXPECT_THROW(idle.GetMachine<SomeNestedMachine>(), std::bad_cast);

  // A state that belongs to no machine returns null here, whereas a wrong machine class throws.
  const Idle loose;
  EXPECT_EQ(loose.GetMachine<Host>(), nullptr);
  EXPECT_FALSE(loose.isActive());
}

TEST_F(MachineBehaviourTest, RunTimeKeysWorkLikeTypeArguments) {
  const std::type_index idle = StateType::Of<Idle>();
  const std::type_index move = StateType::Of<Move>();
  const std::type_index attack = StateType::Of<Attack>();
  // The host keeps this lambda, and with it references to the three local keys, so the setup must
  // not run again once the test body has ended.
  Host& host = Make([&](Host& h) {
    h.AddState(idle);
    h.AddState(move);
    h.AddState(attack);
    h.SetInitialState(idle);
  });
  EXPECT_EQ(host.GetState<Move>().GetMachine<Host>(), &host);
  Frame();
  EXPECT_TRUE(host.IsCurrentState(idle));
  EXPECT_TRUE(host.ContainsState(attack));

  host.ChangeState(move);
  Frame();
  EXPECT_TRUE(host.IsCurrentState(move));
  EXPECT_TRUE(host.IsCurrentState<Move>());

  host.RemoveState(attack);
  EXPECT_FALSE(host.ContainsState(attack));
  EXPECT_TRUE(host.ContainsState(idle));
  // Also drops Move, the current state, from the lookup.
  host.RemoveAllStates();
  EXPECT_FALSE(host.ContainsState(idle));
  EXPECT_FALSE(host.ContainsState<Move>());

  // The name comes without its namespaces, even though these classes sit in an unnamed one.
  EXPECT_EQ(StateType::Name(move), "Move");
  EXPECT_EQ(StateType::Name(StateType::Of<SomeNestedMachine>()), "SomeNestedMachine");
}

// Removing the current state does not pull it from under the machine: it runs until a
// change to a state that is still there.
TEST_F(MachineBehaviourTest, ARemovedCurrentStateRunsUntilTheNextChange) {
  Host& host = Make();
  Frame();
  host.RemoveState<Idle>();
  Take(journal.steps);
  Frame();
  EXPECT_THAT(Take(journal.steps), ElementsAre("Idle.Execute"));
  EXPECT_TRUE(host.IsCurrentState<Idle>());

  LogCapture log;
  host.ChangeState<Idle>();  // no longer added: refused
  EXPECT_TRUE(log.Contains("Idle"));
  host.ChangeState<Attack>();
  Frame();
  // Idle still gets its Exit after being removed, so the machine has to keep the object alive
  // until the change is done.
  EXPECT_THAT(Take(journal.steps), ElementsAre("Idle.Exit", "Attack.Enter", "Attack.Execute"));
}

TEST_F(MachineBehaviourTest, ACopyBuildsStatesOfItsOwn) {
  Host& original = Make();
  original.ChangeState<Move>();
  Frame();

  GameObject& other = GameObject::Create("Hero (copy)");
  // AddComponent takes the clone as a plain component, hence the cast back to Host. The object is
  // active, so the copy is initialized by the time the call returns.
  auto& copy = static_cast<Host&>(other.AddComponent(original.Clone()));
  EXPECT_TRUE(copy.initialized());
  EXPECT_NE(&copy.GetState<Idle>(), &original.GetState<Idle>());
  EXPECT_EQ(copy.GetState<Idle>().GetMachine<Host>(), &copy);
  EXPECT_EQ(original.GetState<Idle>().GetMachine<Host>(), &original);
  EXPECT_EQ(copy.name(), "Hero (copy)");
  // The copy starts from its initial state, not from where the original is.
  EXPECT_TRUE(copy.IsCurrentState<Idle>());
  EXPECT_TRUE(original.IsCurrentState<Move>());
}

}  // namespace
}  // namespace vanguard
