#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "battle/pool_time_object.h"
#include "engine/component.h"

namespace vanguard {

class GameObject;

// The pool of one template: the copies that are out (active) and the copies that wait
// (inactive), all kept under this component's own object while they wait. Copies move
// between the lists only through Spawn and Despawn and are never destroyed by a return,
// and a warm pool itself allocates nothing to hand them out and take them back.
//
// The settings are given at construction because a pool starts (registers itself with
// PoolManager and preloads) as soon as it is on an active object.
class Pools final : public Component {
 public:
  Pools() = default;
  Pools(GameObject* templateObject, int32_t preLoad, bool limit, int32_t maxCount);
  ~Pools() override;

  GameObject* templateObject = nullptr;
  int32_t preLoad = 0;
  bool limit = false;
  int32_t maxCount = 0;
  // In the order handed out.
  std::vector<GameObject*> active;
  // Handed out from the front, returned to the back.
  std::vector<GameObject*> inactive;

  size_t totalCount() const { return active.size() + inactive.size(); }

  // Registers with PoolManager (when there is a template) and preloads, once: on Awake,
  // or earlier when PoolManager makes the pool under an inactive parent.
  void Initialize();

  // Makes inactive copies until the pool holds preLoad of them in all.
  void PreLoad();
  // An active copy under this pool's object, placed at the identity; null when the pool
  // is capped and full (or has no template).
  GameObject* Spawn();
  // Takes an active copy back; anything else is refused with a warning.
  void Despawn(GameObject* instance);
  // Takes the copy back after `time` seconds of game time, unless it was returned in the
  // meantime; at once for 0 or less.
  void Despawn(GameObject* instance, float time);
  // Destroys the waiting copies; with limitToPreLoad the first preLoad of them stay.
  void DestroyUnused(bool limitToPreLoad);
  // Destroys the last `count` waiting copies, or all of them (with a warning) when fewer wait.
  void DestroyCount(int32_t count);
  // Appends the copy's number, totalCount + 1, with at least three digits.
  void Rename(GameObject* copy) const;

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // Puts a copy under this pool's object at the identity placement.
  void Adopt(GameObject& copy);
  // Delivers OnSpawn or OnDespawn to every receiver on the copy and its descendants.
  static void Notify(GameObject& copy, bool spawned);

  struct PendingReturn {
    PoolTimeObject timed;
    double deadline;  // game time, in seconds
  };
  // Timed returns, checked once per frame; the list keeps its capacity between uses.
  std::vector<PendingReturn> pendingReturns_;
  bool initialized_ = false;
};

}  // namespace vanguard
