/*
 * Keeps one pool per template in a map on a host component. Spawn looks the template up, creates a
 * pool when there is none and takes a copy from it; Despawn goes the other way, from a copy to the
 * pool that has it active. Only Add makes a host, while lookups and removals use one that exists.
 * The map holds plain pointers, so a pool must leave it before it goes away.
 */
#include "battle/pool_manager.h"

#include <algorithm>
#include <string>

#include "battle/pools.h"
#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/world.h"

namespace vanguard {

// Only the current host clears the pointer, as a newer one may already have taken its place.
PoolManager::~PoolManager() {
  if (host_ == this) host_ = nullptr;
}

// Unhooked here, ahead of the destructor, so pools torn down afterwards find no host in Remove.
void PoolManager::OnDestroy() {
  pools_.clear();
  if (host_ == this) host_ = nullptr;
}

// The cached host counts only while its world is current and its object is not destroyed;
// otherwise one is looked up by name. Null without a current world, or when none is found and
// create is false.
PoolManager* PoolManager::Host(bool create) {
  World* world = World::Current();
  if (world == nullptr) return nullptr;
  if (host_ != nullptr && &host_->gameObject().world() == world &&
      !host_->gameObject().IsDestroyed()) {
    return host_;
  }
  host_ = nullptr;
  if (GameObject* object = GameObject::FindInScenes(objectName)) {
    host_ = object->GetComponent<PoolManager>();
  }
  if (host_ == nullptr && create) {
    host_ = &GameObject::Create(objectName).AddComponent<PoolManager>();
  }
  return host_;
}

const std::unordered_map<const GameObject*, vanguard::Pools*>& PoolManager::Pools() {
  static const std::unordered_map<const GameObject*, vanguard::Pools*> none;
  const PoolManager* host = Host(false);
  return host != nullptr ? host->pools_ : none;
}

void PoolManager::Add(vanguard::Pools* pool) {
  if (pool == nullptr) return;
  if (pool->templateObject == nullptr) {
    Debug::LogError("Prefab of pool: " + pool->gameObject().name() +
                    " is empty! Can't add pool to Pools Dictionary.");
    return;
  }
  PoolManager* host = Host(true);
  if (host == nullptr) return;
  if (host->pools_.contains(pool->templateObject)) {
    Debug::LogError("Pool with prefab " + pool->templateObject->name() +
                    " has already been added to Pools Dictionary.");
    return;
  }
  host->pools_.emplace(pool->templateObject, pool);
}

void PoolManager::Remove(const vanguard::Pools& pool) {
  // Only the host that exists is asked: a pool going away must never make one.
  if (host_ == nullptr || pool.templateObject == nullptr) return;
  const auto found = host_->pools_.find(pool.templateObject);
  // A duplicate pool refused by Add has the same template as key; comparing the pointer keeps its
  // removal from dropping the registered pool.
  if (found != host_->pools_.end() && found->second == &pool) host_->pools_.erase(found);
}

void PoolManager::CreatePool(GameObject* templateObject, int32_t preLoad, bool limit,
                             int32_t maxCount, GameObject* parent) {
  if (templateObject == nullptr) return;
  if (Pools().contains(templateObject)) {
    Debug::LogError("Pool Manager already contains Pool for prefab: " + templateObject->name());
    return;
  }
  GameObject& object = GameObject::Create("Pool " + templateObject->name(), parent);
  object.transform().ResetLocal();
  auto& pool = object.AddComponent<vanguard::Pools>(templateObject, preLoad, limit, maxCount);
  // Awake has started it already unless the parent is inactive.
  pool.Initialize();
}

GameObject* PoolManager::Spawn(GameObject* templateObject, GameObject* parent) {
  if (templateObject == nullptr) return nullptr;
  auto found = Pools().find(templateObject);
  if (found == Pools().end()) {
    CreatePool(templateObject, 0, false, 0, parent);
    // Looked up afresh: creating the pool may also have made the host, and the earlier result then
    // belongs to the shared empty map.
    found = Pools().find(templateObject);
    if (found == Pools().end()) return nullptr;
  }
  return found->second->Spawn();
}

void PoolManager::Despawn(GameObject* instance) {
  if (vanguard::Pools* pool = GetPool(instance)) pool->Despawn(instance);
}

void PoolManager::Despawn(GameObject* instance, float time) {
  if (vanguard::Pools* pool = GetPool(instance)) pool->Despawn(instance, time);
}

vanguard::Pools* PoolManager::GetPool(const GameObject* instance) {
  if (instance == nullptr) return nullptr;
  // A copy mostly stays under its pool's object: asking that pool first spares a search
  // through every pool's copies on each return.
  const auto& pools = Pools();
  if (const GameObject* parent = instance->parent()) {
    vanguard::Pools* pool = parent->GetComponent<vanguard::Pools>();
    // Being a child is not enough: the parent's pool must be the registered one and have the copy
    // active, or the full search below decides.
    const auto managed = pool != nullptr ? pools.find(pool->templateObject) : pools.end();
    if (managed != pools.end() && managed->second == pool &&
        std::find(pool->active.begin(), pool->active.end(), instance) != pool->active.end()) {
      return pool;
    }
  }
  for (const auto& [templateObject, pool] : pools) {
    if (std::find(pool->active.begin(), pool->active.end(), instance) != pool->active.end()) {
      return pool;
    }
  }
  return nullptr;
}

void PoolManager::DestroyAllInactive(bool limitToPreLoad) {
  for (const auto& [templateObject, pool] : Pools()) pool->DestroyUnused(limitToPreLoad);
}

void PoolManager::DestroyPool(GameObject* templateObject) {
  if (templateObject == nullptr) return;
  if (PoolManager* host = Host(false)) {
    const auto found = host->pools_.find(templateObject);
    if (found != host->pools_.end()) {
      GameObject::Destroy(&found->second->gameObject());
      host->pools_.erase(found);
      return;
    }
  }
  Debug::Log("PoolManager couldn't find Pool for prefab to destroy: " + templateObject->name());
}

}  // namespace vanguard
