#pragma once

#include <cstdint>
#include <unordered_map>

#include "engine/component.h"

namespace vanguard {

class GameObject;
class Pools;

// The registry of pools by template, reached through static operations. It lives on a
// host object of the game scene ("PoolManager", made on first use), so loading a scene
// empties it together with the pools it names; a new world starts with none.
//
// What the battle calls is Spawn and Despawn: their pools are made on demand and never
// capped, so their callers may use a spawned copy without checking it.
class PoolManager final : public Component {
 public:
  static constexpr const char* objectName = "PoolManager";

  PoolManager() = default;
  ~PoolManager() override;

  // Registers a pool under its template; refuses (logged) a pool without a template and
  // a template that already has one.
  static void Add(vanguard::Pools* pool);
  // A pool object "Pool " + template name under `parent`, at the identity placement,
  // started with these settings; refused (logged) when the template has a pool already.
  static void CreatePool(GameObject* templateObject, int32_t preLoad, bool limit, int32_t maxCount,
                         GameObject* parent);
  // An active copy of the template, from its pool; a template without one first gets an
  // uncapped pool under `parent`. The copy hangs under its pool's object. Null for no
  // template or a capped pool that is full.
  static GameObject* Spawn(GameObject* templateObject, GameObject* parent = nullptr);
  // Returns the copy to the pool that has it out; anything else is ignored silently.
  static void Despawn(GameObject* instance);
  // The same after `time` seconds of game time.
  static void Despawn(GameObject* instance, float time);
  // The pool that has this copy out, or null (waiting copies are not found).
  static vanguard::Pools* GetPool(const GameObject* instance);
  static void DestroyAllInactive(bool limitToPreLoad);
  // Destroys the pool's object with all its copies and forgets the pool.
  static void DestroyPool(GameObject* templateObject);

  // The registry of the current world, empty when there is no host.
  static const std::unordered_map<const GameObject*, vanguard::Pools*>& Pools();

  // A pool going away takes itself out of the registry (only if it is the one registered).
  static void Remove(const vanguard::Pools& pool);

 protected:
  void OnDestroy() override;

 private:
  // The host of the current world, made on first use when `create` is set.
  static PoolManager* Host(bool create);

  std::unordered_map<const GameObject*, vanguard::Pools*> pools_;
  static inline PoolManager* host_ = nullptr;
};

}  // namespace vanguard
