#include "engine/routine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/routine_scheduler.h"
#include "engine/time.h"
#include "engine/world.h"

namespace vanguard {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Marks a flag when destroyed: shows that a stopped routine's frame (and its locals) is freed.
struct FrameGuard {
  explicit FrameGuard(bool& freed) : freed_(freed) {}
  ~FrameGuard() { freed_ = true; }
  bool& freed_;
};

// The routines under test are members of their owner, as the game writes them.
class Runner final : public Component {
 public:
  std::vector<double> stamps;  // game time at each resume
  std::vector<int64_t> frames;

  void Stamp() {
    stamps.push_back(Time::timeAsDouble());
    frames.push_back(Time::frameCount());
  }

  // The level-up button's hold: 0.5 s, then every 0.1 s.
  Routine Repeat(int times) {
    co_await WaitForSeconds(0.5f);
    for (int i = 0; i < times; ++i) {
      co_await WaitForSeconds(0.1f);
      Stamp();
    }
  }

  Routine Realtime(float seconds) {
    co_await WaitForSecondsRealtime(seconds);
    Stamp();
  }

  Routine Frames(int count) {
    Stamp();
    co_await WaitForFrames(count);
    Stamp();
    co_await NextFrame{};
    Stamp();
  }

  Routine Until(const bool* flag) {
    co_await WaitUntil([flag] { return *flag; });
    Stamp();
  }

  Routine Child(std::vector<std::string>* log) {
    log->push_back("child begins");
    co_await NextFrame{};
    log->push_back("child ends");
  }

  Routine Parent(std::vector<std::string>* log) {
    log->push_back("parent begins");
    co_await Child(log);
    log->push_back("parent resumes");
    co_await Child(log);
    log->push_back("parent ends");
  }

  Routine Guarded(bool* freed) {
    FrameGuard guard(*freed);
    co_await WaitForSeconds(10.0f);
    Stamp();  // never reached in these tests
  }

  Routine NestedGuarded(bool* outerFreed, bool* innerFreed) {
    FrameGuard guard(*outerFreed);
    co_await Guarded(innerFreed);
  }

  Routine Holding(std::shared_ptr<int> token) {
    co_await NextFrame{};
    ++*token;
  }

  Routine Throws() {
    co_await NextFrame{};
    throw std::runtime_error("boom");
  }

  Routine StopsItself(RoutineHandle* self) {
    co_await NextFrame{};
    StopRoutine(*self);
    Stamp();  // runs to the next wait, then the routine is gone
    co_await NextFrame{};
    Stamp();
  }
};

class RoutineTest : public ::testing::Test {
 protected:
  void Run(int frames, float delta = 0.02f) {
    for (int i = 0; i < frames; ++i) world.Step(delta);
  }

  World world;
  GameObject& object = GameObject::Create("Owner");
  Runner& runner = object.AddComponent<Runner>();
};

TEST_F(RoutineTest, SuccessiveWaitsKeepTheirRateAtAFixedDelta) {
  runner.StartRoutine(runner.Repeat(3));
  Run(40);  // 0.8 s
  ASSERT_EQ(runner.stamps.size(), 3u);
  EXPECT_NEAR(runner.stamps[0], 0.6, 1e-4);
  EXPECT_NEAR(runner.stamps[1], 0.7, 1e-4);
  EXPECT_NEAR(runner.stamps[2], 0.8, 1e-4);
  EXPECT_EQ(world.routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, OvershootIsCarriedIntoTheNextWait) {
  // With 0.03 s frames the 0.6 s wait is met exactly, 0.7 only at 0.72; the next wait
  // counts from 0.7, so it ends at 0.81 and not at 0.84.
  runner.StartRoutine(runner.Repeat(3));
  Run(30, 0.03f);
  ASSERT_EQ(runner.stamps.size(), 3u);
  EXPECT_NEAR(runner.stamps[0], 0.60, 1e-4);
  EXPECT_NEAR(runner.stamps[1], 0.72, 1e-4);
  EXPECT_NEAR(runner.stamps[2], 0.81, 1e-4);
}

TEST_F(RoutineTest, WaitsShorterThanAFrameRunOncePerFrameWithoutDebt) {
  Time::SetMaximumDeltaTime(1.0f);
  runner.StartRoutine(runner.Repeat(20));  // 0.1 s waits, 0.25 s frames
  Run(8, 0.25f);
  // 0.5 is met at frame 2; from then on one wait per frame and never two.
  EXPECT_EQ(runner.frames, (std::vector<int64_t>{3, 4, 5, 6, 7, 8}));
}

TEST_F(RoutineTest, GameTimeWaitsFollowTheTimeScaleAndRealtimeWaitsDoNot) {
  Time::SetTimeScale(2.0f);
  runner.StartRoutine(runner.Repeat(1));  // 0.6 s of game time: 0.3 s of real time
  runner.StartRoutine(runner.Realtime(0.6f));
  Run(30);
  ASSERT_EQ(runner.frames.size(), 2u);
  EXPECT_EQ(runner.frames[0], 15);
  EXPECT_EQ(runner.frames[1], 30);
  Time::SetTimeScale(0.0f);  // paused: game time stands, real time goes on
  runner.stamps.clear();
  runner.StartRoutine(runner.Repeat(1));
  runner.StartRoutine(runner.Realtime(0.1f));
  Run(10);
  EXPECT_EQ(runner.stamps.size(), 1u);
}

TEST_F(RoutineTest, FrameWaitsCountFrames) {
  runner.StartRoutine(runner.Frames(2));  // starts before the first frame
  Run(5);
  EXPECT_EQ(runner.frames, (std::vector<int64_t>{0, 2, 3}));
}

TEST_F(RoutineTest, WaitUntilChecksEveryFrameFromTheNextOne) {
  bool ready = true;
  runner.StartRoutine(runner.Until(&ready));
  EXPECT_THAT(runner.frames, IsEmpty());  // never resumes in the frame it waited in
  Run(1);
  EXPECT_THAT(runner.frames, ElementsAre(1));

  ready = false;
  runner.StartRoutine(runner.Until(&ready));
  Run(3);
  ready = true;
  Run(2);
  EXPECT_THAT(runner.frames, ElementsAre(1, 5));
}

TEST_F(RoutineTest, AwaitedRoutineRunsToItsEndFirst) {
  std::vector<std::string> log;
  runner.StartRoutine(runner.Parent(&log));
  EXPECT_THAT(log, ElementsAre("parent begins", "child begins"));
  Run(1);
  EXPECT_THAT(log, ElementsAre("parent begins", "child begins", "child ends", "parent resumes",
                               "child begins"));
  Run(1);
  EXPECT_EQ(log.back(), "parent ends");
}

TEST_F(RoutineTest, StopByHandleFreesTheWholeChain) {
  bool outerFreed = false;
  bool innerFreed = false;
  const RoutineHandle handle = runner.StartRoutine(runner.NestedGuarded(&outerFreed, &innerFreed));
  EXPECT_TRUE(runner.IsRoutineRunning(handle));
  Run(2);
  runner.StopRoutine(handle);
  EXPECT_TRUE(outerFreed);
  EXPECT_TRUE(innerFreed);
  EXPECT_FALSE(runner.IsRoutineRunning(handle));
  runner.StopRoutine(handle);  // harmless the second time
}

TEST_F(RoutineTest, RoutinesStopWithTheirOwner) {
  struct Case {
    const char* how;
    std::function<void(Runner&)> stop;
  };
  const Case cases[] = {
      {"disabled", [](Runner& r) { r.SetEnabled(false); }},
      {"deactivated", [](Runner& r) { r.gameObject().SetActive(false); }},
      {"parent deactivated", [](Runner& r) { r.gameObject().parent()->SetActive(false); }},
      {"destroyed", [](Runner& r) { GameObject::Destroy(&r.gameObject()); }},
      {"parent destroyed", [](Runner& r) { GameObject::Destroy(r.gameObject().parent()); }},
      {"component destroyed", [](Runner& r) { GameObject::Destroy(&r); }},
  };
  for (const Case& c : cases) {
    GameObject& parent = GameObject::Create("Parent");
    Runner& owner = GameObject::Create("Child", &parent).AddComponent<Runner>();
    bool freed = false;
    owner.StartRoutine(owner.Guarded(&freed));
    Run(1);
    c.stop(owner);
    Run(1);  // destroys happen at the end of this frame
    EXPECT_TRUE(freed) << c.how;
    EXPECT_EQ(world.routines().RunningCount(), 0u) << c.how;
    for (GameObject* root : world.sceneManager().activeScene().GetRootGameObjects()) {
      if (root != &object) GameObject::Destroy(root);  // what is left of this case
    }
    Run(1);
  }
}

TEST_F(RoutineTest, InactiveOwnerRefusesToStart) {
  LogCapture log;
  runner.SetEnabled(false);
  const RoutineHandle handle = runner.StartRoutine(runner.Repeat(1));
  EXPECT_FALSE(handle);
  EXPECT_TRUE(log.Contains("Routine couldn't be started because Owner"));
}

TEST_F(RoutineTest, RoutineMayStopItself) {
  RoutineHandle self;
  self = runner.StartRoutine(runner.StopsItself(&self));
  Run(3);
  EXPECT_EQ(runner.frames, (std::vector<int64_t>{1}));
  EXPECT_EQ(world.routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, FailingRoutineIsLoggedAndDropped) {
  LogCapture log;
  runner.StartRoutine(runner.Throws());
  Run(2);
  EXPECT_TRUE(log.Contains("Routine of Owner failed: boom"));
  EXPECT_EQ(world.routines().RunningCount(), 0u);
}

TEST_F(RoutineTest, UnstartedRoutineIsSimplyFreed) {
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> watch = token;
  { Routine never = runner.Holding(std::move(token)); }
  EXPECT_TRUE(watch.expired());  // the frame, holding the argument, is gone
}

}  // namespace
}  // namespace vanguard
