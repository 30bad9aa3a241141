#pragma once

#include <array>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/routine_scheduler.h"
#include "engine/scene_manager.h"
#include "engine/tween_runner.h"

namespace vanguard {

class Component;
class GameObject;

// One running game: its scenes, clock, routines and tweens. Exactly one world is current
// at a time, from its construction to its destruction, so each test builds its own and
// nothing carries over. The core never reads a clock: the front end (or a headless run)
// measures the frame and hands the delta to Step.
class World final {
 public:
  struct TimeState {
    double time = 0.0;          // scaled seconds since the world began
    double unscaledTime = 0.0;  // unscaled seconds since the world began
    float deltaTime = 0.0f;     // this frame, scaled
    float unscaledDeltaTime = 0.0f;
    float timeScale = 1.0f;
    float fixedDeltaTime = 0.02f;   // of scaled time
    float maximumDeltaTime = 0.1f;  // a longer frame counts as this long
    int targetFrameRate = -1;       // for the front end; -1 leaves it to the platform
    int64_t frameCount = 0;         // frames begun; the first Step is frame 1
    double fixedAccumulator = 0.0;
    bool inFixedStep = false;
  };

  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  static World* Current() { return current_; }

  // One frame. The delta is clamped to maximumDeltaTime (negative or non-finite counts
  // as 0), so one stall cannot make the game skip ahead. In order: time advances; Start
  // runs for new components; fixed steps of fixedDeltaTime run for the scaled time that
  // has built up; Start again for components made there; Update; routines; tweens;
  // LateUpdate; deferred destroys; a requested scene load.
  void Step(float unscaledDeltaSeconds);
  bool inFrame() const { return inFrame_; }
  // Whether anyone sees or hears this world. A headless run draws nothing and plays
  // nothing, so work whose only product is a picture or a sound (damage numbers, hit
  // sparks, sound effects) may be left out there; no game state may depend on that work.
  bool presented() const { return presented_; }
  void SetPresented(bool presented) { presented_ = presented; }

  TimeState& time() { return time_; }
  const TimeState& time() const { return time_; }
  SceneManager& sceneManager() { return sceneManager_; }
  RoutineScheduler& routines() { return routines_; }
  TweenRunner& tweens() { return tweens_; }

  // Whether object `id` of this world is still the generation an ObjectRef remembers.
  bool Holds(uint32_t id, uint64_t generation) const {
    return id < generations_.size() && generations_[id] == generation;
  }

 private:
  friend class Component;

  static constexpr int kFixedPhase = 0;
  static constexpr int kUpdatePhase = 1;
  static constexpr int kLatePhase = 2;

  friend class GameObject;
  friend class SceneManager;

  void Register(Component& component);
  void QueueStart(Component& component);
  void RequestDestroy(GameObject& object);
  void RequestDestroy(Component& component);

  // A component stopped being live or left a pass: the running lists drop it before the
  // next phase.
  void MarkRunningChanged() { runningChanged_ = true; }
  // A component started or went live: the running lists take it in before the next phase.
  void Join(Component& component) {
    joining_.push_back(&component);
    runningChanged_ = true;
  }
  void UpdateRunning();
  void RunStarts();
  void RunPhase(int phase);
  // Carries out every requested destroy, including those that the callbacks ask for.
  void ProcessDestroys();
  // Destroys every root of a scene, callbacks and all, until it is empty.
  void DestroyAllIn(Scene& scene);
  void FreeWithoutCallbacks(Scene& scene);
  void TearDown(GameObject& object, bool runCallbacks);
  void TearDown(Component& component);
  void ForgetTree(GameObject& object);
  void ForgetComponent(Component& component);
  // An object's id and first generation, taken when it is made.
  void Enroll(GameObject& object);
  // The object is gone: its id is free again and no reference reaches it any more.
  void Retire(GameObject& object);
  void Renew(GameObject& object);

  static inline World* current_ = nullptr;

  TimeState time_;
  bool inFrame_ = false;
  bool presented_ = true;
  bool processingDestroys_ = false;
  // The generation living under each object id (0: the id is free). Generations are never
  // handed out twice, not even by two worlds, so a reference kept from an earlier world, or
  // from an earlier life of a reused id, never matches. Declared before everything that
  // holds objects, which may still be freed while the world goes.
  std::vector<uint64_t> generations_;
  std::vector<uint32_t> freeIds_;
  uint64_t nextGeneration_;
  // Per pass, the started, enabled components of active objects that override it, in the
  // order added: the only ones a pass calls. Pooled copies wait inactive by the hundred, so walking
  // every component each phase would cost more than the game itself.
  std::array<std::vector<Component*>, 3> running_;
  bool runningChanged_ = true;
  // Only what changed is looked at when the lists are brought up to date: walking every
  // component each time a pooled copy comes or goes cost a third of a busy frame.
  std::vector<Component*> joining_;
  std::vector<Component*> mergeScratch_;
  uint64_t nextOrder_ = 0;
  std::vector<Component*> pendingStart_;
  std::vector<GameObject*> pendingObjectDestroys_;
  std::vector<Component*> pendingComponentDestroys_;
  std::vector<std::unique_ptr<GameObject>> doomed_;
  std::vector<GameObject*> withRemovedComponents_;
  // The destructor empties the scenes first, while routines and tweens can still be told.
  RoutineScheduler routines_{*this};
  TweenRunner tweens_{*this};
  SceneManager sceneManager_{*this};
};

}  // namespace vanguard
