#include "engine/world.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <utility>

#include "engine/component.h"
#include "engine/debug_log.h"
#include "engine/game_object.h"

namespace vanguard {
namespace {

// Each world draws its generations from a block of its own, so that no two worlds of the
// process ever hand out the same one.
constexpr int kGenerationBlockBits = 40;
std::atomic<uint64_t> nextGenerationBlock{1};

// Callbacks that keep asking for destroys while destroys are carried out would never let
// a frame end; what is still asked for after this many rounds waits for the next frame.
constexpr int kMaxDestroyRounds = 64;
// Scene teardown repeats for objects that teardown callbacks create, up to this often.
constexpr int kMaxUnloadRounds = 8;

// Holds a flag raised for as long as it lives: a hook that throws must not leave the world
// believing it is still inside a frame, a fixed step or a round of destroys, which would
// refuse every later one.
class RaisedFlag final {
 public:
  explicit RaisedFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~RaisedFlag() { flag_ = false; }
  RaisedFlag(const RaisedFlag&) = delete;
  RaisedFlag& operator=(const RaisedFlag&) = delete;

 private:
  bool& flag_;
};

}  // namespace

World::World()
    : nextGeneration_(nextGenerationBlock.fetch_add(1, std::memory_order_relaxed)
                      << kGenerationBlockBits) {
  if (current_)
    Debug::LogError("A World was created while another is current; the new one replaces it");
  current_ = this;
}

World::~World() {
  DestroyAllIn(sceneManager_.activeScene());
  DestroyAllIn(sceneManager_.persistentScene());
  // Whatever the last callbacks made still has to go, without further callbacks.
  FreeWithoutCallbacks(sceneManager_.activeScene());
  FreeWithoutCallbacks(sceneManager_.persistentScene());
  if (current_ == this) current_ = nullptr;
}

void World::Step(float unscaledDeltaSeconds) {
  if (inFrame_) {
    Debug::LogError("World::Step was called from inside a frame; ignored");
    return;
  }
  const RaisedFlag inFrame(inFrame_);
  float delta = std::isfinite(unscaledDeltaSeconds) ? std::max(0.0f, unscaledDeltaSeconds) : 0.0f;
  delta = std::min(delta, std::max(0.0f, time_.maximumDeltaTime));

  time_.frameCount += 1;
  time_.unscaledDeltaTime = delta;
  time_.deltaTime = delta * time_.timeScale;
  time_.time += time_.deltaTime;
  time_.unscaledTime += delta;

  RunStarts();
  if (time_.fixedDeltaTime > 0.0f) {
    time_.fixedAccumulator += time_.deltaTime;
    // The tolerance lets five float steps of 0.02 s make the five fixed steps they are.
    while (time_.fixedAccumulator + 1e-7 >= time_.fixedDeltaTime) {
      time_.fixedAccumulator = std::max(0.0, time_.fixedAccumulator - time_.fixedDeltaTime);
      const RaisedFlag inFixedStep(time_.inFixedStep);
      RunPhase(kFixedPhase);
    }
  }
  RunStarts();
  RunPhase(kUpdatePhase);
  routines_.Advance();
  tweens_.Advance();
  RunPhase(kLatePhase);
  ProcessDestroys();
  sceneManager_.ApplyPendingLoad();
}

void World::Register(Component& component) {
  component.order_ = nextOrder_++;
}

void World::QueueStart(Component& component) {
  pendingStart_.push_back(&component);
}

void World::RequestDestroy(GameObject& object) {
  if (object.destroyRequested_ || object.tornDown_) return;
  object.destroyRequested_ = true;
  pendingObjectDestroys_.push_back(&object);
}

void World::RequestDestroy(Component& component) {
  if (component.destroyRequested_ || component.removing_) return;
  component.destroyRequested_ = true;
  pendingComponentDestroys_.push_back(&component);
}

void World::RunStarts() {
  // Components that Start creates are started in the same pass.
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    Component& component = *pendingStart_[i];
    if (component.started_ || !component.live_ || component.destroyRequested_ ||
        component.gameObject_->IsDestroyed()) {
      continue;  // one that is enabled again later queues itself again
    }
    component.started_ = true;
    Join(component);
    component.Start();
  }
  pendingStart_.clear();
}

void World::UpdateRunning() {
  const auto byOrder = [](const Component* a, const Component* b) { return a->order_ < b->order_; };
  for (int pass = 0; pass < 3; ++pass) {
    const auto bit = static_cast<uint8_t>(1u << pass);
    const auto runs = [bit, pass](const Component* c) {
      return c->started_ && c->live_ && (c->phases_ & bit) &&
             !(pass == kUpdatePhase && c->updatePaused_);
    };
    std::vector<Component*>& list = running_[pass];
    std::erase_if(list, [&](Component* c) {
      if (runs(c)) return false;
      c->running_ &= static_cast<uint8_t>(~bit);
      return true;
    });
    const auto kept = static_cast<std::ptrdiff_t>(list.size());
    for (Component* c : joining_) {
      if (runs(c) && !(c->running_ & bit)) {
        c->running_ |= bit;
        list.push_back(c);
      }
    }
    std::sort(list.begin() + kept, list.end(), byOrder);
    // Merged by hand through a kept buffer: std::inplace_merge asks the heap for one each
    // time, and components join whenever a pooled copy is spawned.
    if (kept > 0 && kept < static_cast<std::ptrdiff_t>(list.size())) {
      mergeScratch_.clear();
      std::merge(list.begin(), list.begin() + kept, list.begin() + kept, list.end(),
                 std::back_inserter(mergeScratch_), byOrder);
      list.swap(mergeScratch_);
    }
  }
  joining_.clear();
  runningChanged_ = false;
}

void World::RunPhase(int phase) {
  if (runningChanged_) UpdateRunning();
  static constexpr void (Component::*kHooks[3])() = {&Component::FixedUpdate, &Component::Update,
                                                     &Component::LateUpdate};
  // Components that join during the pass join from the next pass on; nothing is freed
  // before the frame ends, so the pointers stay valid throughout. Whether an ancestor is
  // being destroyed needs the walk up the tree only while some destroy is pending (one
  // may be asked for by the very hook before).
  const std::vector<Component*>& list = running_[phase];
  const size_t count = list.size();
  for (size_t i = 0; i < count; ++i) {
    Component& component = *list[i];
    if (!component.started_ || !component.live_ || component.destroyRequested_) continue;
    if (!pendingObjectDestroys_.empty() && component.gameObject_->IsDestroyed()) continue;
    (component.*kHooks[phase])();
  }
}

void World::ProcessDestroys() {
  if (processingDestroys_) return;
  if (pendingObjectDestroys_.empty() && pendingComponentDestroys_.empty() &&
      withRemovedComponents_.empty() && doomed_.empty()) {
    return;  // the common frame: nothing to tear down or free
  }
  const RaisedFlag processing(processingDestroys_);
  for (int round = 0; round < kMaxDestroyRounds &&
                      (!pendingObjectDestroys_.empty() || !pendingComponentDestroys_.empty());
       ++round) {
    const std::vector<GameObject*> objects = std::exchange(pendingObjectDestroys_, {});
    for (GameObject* object : objects) {
      // One whose parent went earlier in this pass went with it.
      if (!object->tornDown_) TearDown(*object, true);
    }
    const std::vector<Component*> components = std::exchange(pendingComponentDestroys_, {});
    for (Component* component : components) {
      if (!component->removing_ && !component->gameObject_->tornDown_) TearDown(*component);
    }
  }
  // Everything torn down is still allocated here, so these reads are safe; the frees
  // come last, when no list refers to the dead any more.
  const auto gone = [](const Component* c) { return c->removing_ || c->gameObject_->tornDown_; };
  for (std::vector<Component*>& list : running_) std::erase_if(list, gone);
  std::erase_if(joining_, gone);
  std::erase_if(pendingStart_, gone);
  std::vector<std::unique_ptr<Component>> removed;
  for (GameObject* object : std::exchange(withRemovedComponents_, {})) {
    if (object->tornDown_) continue;
    auto& owned = object->components_;
    for (auto& component : owned) {
      if (component->removing_) removed.push_back(std::move(component));
    }
    std::erase_if(owned, [](const auto& component) { return !component; });
  }
  removed.clear();
  std::vector<std::unique_ptr<GameObject>> doomed = std::exchange(doomed_, {});
  doomed.clear();
}

void World::DestroyAllIn(Scene& scene) {
  for (int round = 0; round < kMaxUnloadRounds && scene.rootCount() > 0; ++round) {
    for (GameObject* root : scene.GetRootGameObjects()) RequestDestroy(*root);
    ProcessDestroys();
  }
  if (scene.rootCount() > 0) {
    Debug::LogWarning("Objects kept being created while scene '" + scene.name() +
                      "' was unloading; the rest is freed without callbacks");
    FreeWithoutCallbacks(scene);
  }
}

void World::FreeWithoutCallbacks(Scene& scene) {
  if (scene.rootCount() == 0) return;
  for (GameObject* root : scene.GetRootGameObjects()) TearDown(*root, false);
  ProcessDestroys();
}

void World::TearDown(GameObject& object, bool runCallbacks) {
  struct Walk {
    static void Mark(GameObject& node) {
      node.tornDown_ = true;
      for (size_t i = 0; i < node.children_.size(); ++i) Mark(*node.children_[i]);
    }
    static void Destroy(GameObject& node) {
      // Parent first, in the order components were added; indices because the hooks
      // may add components or children (which are born dead under a dying parent).
      for (size_t i = 0; i < node.components_.size(); ++i) {
        Component& component = *node.components_[i];
        component.removing_ = true;
        if (component.awoken_ && !component.destroyed_) {
          component.destroyed_ = true;
          component.OnDestroy();
        }
      }
      for (size_t i = 0; i < node.children_.size(); ++i) Destroy(*node.children_[i]);
    }
  };
  Walk::Mark(object);
  if (runCallbacks) {
    object.RefreshActive();  // OnDisable down the tree
    Walk::Destroy(object);
  } else {
    // Without callbacks the flags still have to say that nothing here lives any more.
    struct Silence {
      static void Apply(GameObject& node) {
        node.activeInHierarchy_ = false;
        for (auto& component : node.components_) {
          component->removing_ = true;
          component->live_ = false;
        }
        for (auto& child : node.children_) Apply(*child);
      }
    };
    Silence::Apply(object);
  }
  ForgetTree(object);
  doomed_.push_back(object.Detach());
  object.parent_ = nullptr;
  object.scene_ = nullptr;
}

void World::TearDown(Component& component) {
  component.removing_ = true;
  component.Refresh();  // OnDisable
  if (component.awoken_ && !component.destroyed_) {
    component.destroyed_ = true;
    component.OnDestroy();
  }
  // A reference does not know which of an object's components it holds: none may reach
  // the one that goes, so all of them let go.
  Renew(*component.gameObject_);
  ForgetComponent(component);
  withRemovedComponents_.push_back(component.gameObject_);
}

void World::ForgetTree(GameObject& object) {
  Retire(object);
  tweens_.OnObjectDestroyed(object);
  for (auto& component : object.components_) ForgetComponent(*component);
  for (size_t i = 0; i < object.children_.size(); ++i) ForgetTree(*object.children_[i]);
}

void World::ForgetComponent(Component& component) {
  routines_.StopAll(component);
  tweens_.OnComponentDestroyed(component);
}

void World::Enroll(GameObject& object) {
  if (freeIds_.empty()) {
    object.id_ = static_cast<uint32_t>(generations_.size());
    generations_.push_back(0);
  } else {
    object.id_ = freeIds_.back();
    freeIds_.pop_back();
  }
  generations_[object.id_] = object.generation_ = ++nextGeneration_;
}

void World::Retire(GameObject& object) {
  if (object.generation_ == 0) return;
  generations_[object.id_] = object.generation_ = 0;
  freeIds_.push_back(object.id_);
}

void World::Renew(GameObject& object) {
  if (object.generation_ == 0) return;
  generations_[object.id_] = object.generation_ = ++nextGeneration_;
}

}  // namespace vanguard
