/*
 * Checks the world's frame loop and the clock it drives. Time's static functions read the current
 * world, so each test makes its own World, sets the clock through Time, calls Step and reads the
 * results back. Small components record what their hooks see, or misbehave on purpose, to show the
 * order of hooks and how a frame recovers.
 */
#include "engine/world.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/time.h"

namespace vanguard {
namespace {

// Keeps the deltaTime seen by each hook apart, because the same call gives a different value in
// FixedUpdate than in Update.
class StepCounter final : public Component {
 public:
  int fixedSteps = 0;
  float fixedDeltaSeen = 0.0f;
  float updateDeltaSeen = 0.0f;

 protected:
  void FixedUpdate() override {
    ++fixedSteps;
    fixedDeltaSeen = Time::deltaTime();
  }
  void Update() override { updateDeltaSeen = Time::deltaTime(); }
};

TEST(WorldTest, CurrentLastsFromConstructionToDestruction) {
  // Holds only if no earlier test in the process left a world alive.
  EXPECT_EQ(World::Current(), nullptr);
  {
    World world;
    EXPECT_EQ(World::Current(), &world);
    EXPECT_EQ(Time::frameCount(), 0);
  }
  EXPECT_EQ(World::Current(), nullptr);
  // With no world the clock reads as one that has not run.
  EXPECT_EQ(Time::deltaTime(), 0.0f);
  EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST(WorldTest, TimeScaleScalesGameTimeOnly) {
  World world;
  // Each 0.05 s frame becomes 0.05 * 1.3 = 0.065 s of game time, so two frames make 0.13 s scaled
  // and 0.1 s unscaled.
  Time::SetTimeScale(1.3f);
  world.Step(0.05f);
  world.Step(0.05f);
  EXPECT_EQ(Time::frameCount(), 2);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.065f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.05f);
  EXPECT_NEAR(Time::time(), 0.13f, 1e-6);
  EXPECT_NEAR(Time::unscaledTime(), 0.1f, 1e-6);

  Time::SetTimeScale(0.0f);
  world.Step(0.05f);
  EXPECT_EQ(Time::deltaTime(), 0.0f);
  EXPECT_NEAR(Time::time(), 0.13f, 1e-6);

  LogCapture log;
  // The scale is already 0 here; a negative one leaves it at 0 and logs a message.
  Time::SetTimeScale(-1.0f);
  EXPECT_EQ(Time::timeScale(), 0.0f);
  EXPECT_TRUE(log.Contains("timeScale"));
}

TEST(WorldTest, LongAndBrokenFramesAreClamped) {
  World world;
  struct Case {
    float raw;
    float expected;
  };
  // The default maximum is 0.1 s. Infinity counts as a broken frame and gives 0, like NaN and
  // negative values, and isn't cut to the maximum as 5 s is.
  const Case cases[] = {{5.0f, 0.1f},
                        {0.1f, 0.1f},
                        {0.016f, 0.016f},
                        {-1.0f, 0.0f},
                        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                        {std::numeric_limits<float>::infinity(), 0.0f}};
  for (const Case& c : cases) {
    world.Step(c.raw);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), c.expected) << c.raw;
  }
  // The maximum applies before the scale: 3 s is cut to 0.25 s, then doubled to 0.5 s, so
  // deltaTime may exceed the maximum.
  Time::SetMaximumDeltaTime(0.25f);
  Time::SetTimeScale(2.0f);
  world.Step(3.0f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.25f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.5f);
}

TEST(WorldTest, FixedStepsFollowScaledTime) {
  World world;
  StepCounter& counter = GameObject::Create("Physics").AddComponent<StepCounter>();
  // Ten frames of 0.01 s add up to 0.1 s, which holds five fixed steps of 0.02 s. Time short of a
  // whole step has to carry over between frames, or no step would ever run.
  for (int i = 0; i < 10; ++i) world.Step(0.01f);
  EXPECT_EQ(counter.fixedSteps, 5);
  EXPECT_FLOAT_EQ(counter.fixedDeltaSeen, 0.02f);  // deltaTime reads the fixed step there
  EXPECT_FLOAT_EQ(counter.updateDeltaSeen, 0.01f);

  Time::SetTimeScale(2.0f);
  world.Step(0.1f);  // 0.2 s of game time: ten fixed steps in one frame
  EXPECT_EQ(counter.fixedSteps, 15);
}

TEST(WorldTest, TargetFrameRateIsKeptForTheFrontEnd) {
  World world;
  EXPECT_EQ(Time::targetFrameRate(), -1);
  Time::SetTargetFrameRate(60);
  EXPECT_EQ(Time::targetFrameRate(), 60);
  // Zero is stored as -1, the same value a new world starts with.
  Time::SetTargetFrameRate(0);
  EXPECT_EQ(Time::targetFrameRate(), -1);
}

TEST(WorldTest, DestroyingTheWorldRunsDisableAndDestroyOnEveryObject) {
  // Declared outside the world's block because the components still write to it while the world is
  // being destroyed.
  std::vector<std::string> journal;
  class Farewell final : public Component {
   public:
    Farewell(std::vector<std::string>& j, std::string n) : journal(j), name(std::move(n)) {}
    std::vector<std::string>& journal;
    std::string name;

   protected:
    void OnDisable() override { journal.push_back(name + ".OnDisable"); }
    void OnDestroy() override { journal.push_back(name + ".OnDestroy"); }
  };
  {
    World world;
    GameObject& kept = GameObject::Create("Kept");
    // Kept is created first yet goes last: objects marked this way outlive the plain ones. Each
    // object finishes both hooks before the next one starts.
    GameObject::DontDestroyOnLoad(kept);
    kept.AddComponent<Farewell>(journal, "kept");
    GameObject::Create("Plain").AddComponent<Farewell>(journal, "plain");
  }
  EXPECT_THAT(journal, ::testing::ElementsAre("plain.OnDisable", "plain.OnDestroy",
                                              "kept.OnDisable", "kept.OnDestroy"));
}

TEST(WorldTest, SteppingFromInsideAFrameIsRefused) {
  World world;
  class Reentrant final : public Component {
   protected:
    // The nested Step must do nothing but log, so the frame count below stays at 1.
    void Update() override { World::Current()->Step(0.1f); }
  };
  GameObject::Create("Bad").AddComponent<Reentrant>();
  LogCapture log;
  world.Step(0.01f);
  EXPECT_EQ(Time::frameCount(), 1);
  EXPECT_TRUE(log.Contains("inside a frame"));
}

// A hook that throws ends its frame with the exception, and the world is not left
// believing it is still in that frame (or its fixed step, or its destroys): the next frame
// runs whole.
TEST(WorldTest, AFrameWhoseHookThrowsDoesNotHoldUpTheFramesAfterIt) {
  enum class Hook { Start, FixedUpdate, Update, LateUpdate, OnDestroy };
  class Faulty final : public Component {
   public:
    explicit Faulty(Hook hook) : throwIn(hook) {}
    Hook throwIn;
    bool armed = true;
    int updates = 0;

   protected:
    void Start() override { Fault(Hook::Start); }
    void FixedUpdate() override { Fault(Hook::FixedUpdate); }
    void Update() override {
      // Counted before the fault, so the frame that throws is included in the total.
      ++updates;
      Fault(Hook::Update);
    }
    void LateUpdate() override { Fault(Hook::LateUpdate); }
    void OnDestroy() override { Fault(Hook::OnDestroy); }

   private:
    void Fault(Hook hook) {
      // The exchange runs only when the hook matches, so the component stays armed through its
      // other hooks, throws once in the chosen one and behaves from then on.
      if (hook != throwIn || !std::exchange(armed, false)) return;
      if (hook == Hook::Update) throw std::bad_cast();
      throw std::out_of_range("index 7 of 3");
    }
  };
  class Farewell final : public Component {
   public:
    explicit Farewell(bool& gone) : gone_(gone) {}

   protected:
    void OnDestroy() override { gone_ = true; }

   private:
    bool& gone_;
  };
  for (Hook hook :
       {Hook::Start, Hook::FixedUpdate, Hook::Update, Hook::LateUpdate, Hook::OnDestroy}) {
    SCOPED_TRACE(static_cast<int>(hook));
    World world;
    GameObject& object = GameObject::Create("Faulty");
    Faulty& faulty = object.AddComponent<Faulty>(hook);
    // Destroy only queues the object here; its OnDestroy runs, and throws, inside the Step below.
    if (hook == Hook::OnDestroy) GameObject::Destroy(&object);
    EXPECT_ANY_THROW(world.Step(0.05f));
    EXPECT_FALSE(world.inFrame());
    EXPECT_FALSE(world.time().inFixedStep);

    // Later frames run, and what is destroyed from now on still goes.
    StepCounter& counter = GameObject::Create("Counter").AddComponent<StepCounter>();
    bool doomedGone = false;
    GameObject& doomed = GameObject::Create("Doomed");
    doomed.AddComponent<Farewell>(doomedGone);
    GameObject::Destroy(&doomed);
    // In the OnDestroy case the component may already be gone, so its counter isn't read through
    // the reference.
    const int updatesBefore = hook == Hook::OnDestroy ? 0 : faulty.updates;
    LogCapture log;
    world.Step(0.05f);
    world.Step(0.05f);
    EXPECT_FALSE(log.Contains("inside a frame"));
    // The frame that threw still counts: 1 + 2 = 3.
    EXPECT_EQ(Time::frameCount(), 3);
    // Two frames of 0.05 s hold about five steps of 0.02 s; asking for at least four leaves room
    // for rounding.
    EXPECT_GE(counter.fixedSteps, 4);
    EXPECT_TRUE(doomedGone);
    if (hook != Hook::OnDestroy) {
      // One update for each later frame shows that the component which threw is still being run.
      EXPECT_EQ(faulty.updates, updatesBefore + 2);
    }
  }
}

}  // namespace
}  // namespace vanguard
