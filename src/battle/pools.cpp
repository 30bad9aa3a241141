/*
 * Hands out copies of one template object and takes them back, so that a copy is reused instead of
 * rebuilt. Initialize registers the pool and fills the waiting list; Spawn takes from its front or
 * builds a copy, and Despawn puts the copy at its back. Timed returns wait in a list of their own,
 * which Update works through once per frame until it is empty and then pauses itself.
 */
#include "battle/pools.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "battle/pool_manager.h"
#include "battle/pool_message_receiver.h"
#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/time.h"

namespace vanguard {

Pools::Pools(GameObject* templateObject, int32_t preLoad, bool limit, int32_t maxCount)
    : templateObject(templateObject), preLoad(preLoad), limit(limit), maxCount(maxCount) {}

Pools::~Pools() {
  PoolManager::Remove(*this);
}

void Pools::Awake() {
  Initialize();
}

void Pools::Initialize() {
  if (initialized_) return;
  // Set before the template is looked at: a pool that starts without one is not registered by a
  // later call either.
  initialized_ = true;
  if (templateObject == nullptr) return;
  PoolManager::Add(this);
  PreLoad();
}

void Pools::PreLoad() {
  if (templateObject == nullptr) {
    Debug::LogWarning("Prefab in pool empty! No Preload happening. Please check references.");
    return;
  }
  // Copies that are out count too: with preLoad 5, two out and one waiting, two are made. A
  // negative preLoad would turn into a huge size_t, hence the max.
  while (totalCount() < static_cast<size_t>(std::max(preLoad, 0))) {
    GameObject& copy = GameObject::Instantiate(*templateObject, &gameObject(), false, false);
    Adopt(copy);
    Rename(&copy);
    inactive.push_back(&copy);
  }
}

GameObject* Pools::Spawn() {
  if (templateObject == nullptr) return nullptr;
  GameObject* copy = nullptr;
  if (inactive.empty()) {
    // The cap holds back only the building of a new copy; one that waits goes out without this
    // test.
    if (limit && active.size() >= static_cast<size_t>(std::max(maxCount, 0))) return nullptr;
    // Built inactive: it comes to life below, already in its place.
    copy = &GameObject::Instantiate(*templateObject, &gameObject(), false, false);
    // Named before it joins a list, since Rename counts the copies already listed.
    Rename(copy);
  } else {
    copy = inactive.front();
    inactive.erase(inactive.begin());
  }
  // A return leaves the copy where it stood, so a reused one has to be put back at the identity
  // here.
  Adopt(*copy);
  active.push_back(copy);
  copy->SetActive(true);
  Notify(*copy, true);
  return copy;
}

void Pools::Despawn(GameObject* instance) {
  const auto found = std::find(active.begin(), active.end(), instance);
  if (found == active.end()) {
    Debug::LogWarning("Can't despawn - Instance not found: " +
                      (instance != nullptr ? instance->name() : std::string()) + " in Pool " +
                      gameObject().name());
    return;
  }
  if (instance->parent() != &gameObject()) instance->SetParent(&gameObject(), true);
  active.erase(found);
  inactive.push_back(instance);
  // Told while the copy is still active but already listed as waiting, so a handler that returns
  // it again only gets the warning above.
  Notify(*instance, false);
  instance->SetActive(false);
}

void Pools::Despawn(GameObject* instance, float time) {
  if (time <= 0.0f) {
    Despawn(instance);
    return;
  }
  pendingReturns_.push_back({{instance, time}, Time::timeAsDouble() + time});
  ResumeUpdate();
}

void Pools::Update() {
  // A return may lead to another timed return being asked for (a handler of OnDespawn),
  // so the list is walked by index and the entries added meanwhile are kept behind.
  const size_t count = pendingReturns_.size();
  const double now = Time::timeAsDouble();
  size_t kept = 0;
  for (size_t i = 0; i < count; ++i) {
    // Copied, not referenced: Despawn may lead to a new entry and move the vector's storage.
    // Writing at kept loses nothing unread, because kept never passes i.
    const PendingReturn pending = pendingReturns_[i];
    GameObject* instance = pending.timed.instance.Get();
    // Someone else took it back already (or it is gone): nothing is left to do for this one.
    if (instance == nullptr || !instance->activeInHierarchy()) continue;
    if (now < pending.deadline) {
      pendingReturns_[kept++] = pending;
      continue;
    }
    Despawn(instance);
  }
  // With five entries of which two were due, kept is 3 and entries 3 and 4 go; those added during
  // the walk move up behind the kept ones.
  pendingReturns_.erase(pendingReturns_.begin() + static_cast<std::ptrdiff_t>(kept),
                        pendingReturns_.begin() + static_cast<std::ptrdiff_t>(count));
  // Thirty-odd pools, most with nothing timed, would each be called every frame.
  if (pendingReturns_.empty()) PauseUpdate();
}

void Pools::DestroyUnused(bool limitToPreLoad) {
  const size_t keep = limitToPreLoad ? static_cast<size_t>(std::max(preLoad, 0)) : 0;
  while (inactive.size() > keep) {
    GameObject::Destroy(inactive.back());
    inactive.pop_back();
  }
}

void Pools::DestroyCount(int32_t count) {
  if (count <= 0) return;
  if (inactive.size() >= static_cast<size_t>(count)) {
    for (int32_t i = 0; i < count; ++i) {
      GameObject::Destroy(inactive.back());
      inactive.pop_back();
    }
    return;
  }
  Debug::LogWarning("Destroy Count value: " + std::to_string(count) +
                    " is greater than inactive Count: " + std::to_string(inactive.size()) +
                    ". Destroying all available inactive objects of type: " +
                    (templateObject != nullptr ? templateObject->name() : std::string()) +
                    ". Use DestroyUnused(false) instead to achieve the same.");
  DestroyUnused(false);
}

void Pools::Rename(GameObject* copy) const {
  if (copy == nullptr) return;
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, totalCount() + 1).ptr;
  const auto length = static_cast<size_t>(end - digits);
  std::string name = copy->name();
  // The twelfth copy gets 012, the thousandth 1000. Destroying copies lowers the count, so a
  // number can come up twice.
  if (length < 3) name.append(3 - length, '0');
  name.append(digits, length);
  copy->SetName(std::move(name));
}

void Pools::OnDestroy() {
  active.clear();
  inactive.clear();
  pendingReturns_.clear();
  PoolManager::Remove(*this);
}

void Pools::Adopt(GameObject& copy) {
  if (copy.parent() != &gameObject()) copy.SetParent(&gameObject(), false);
  copy.transform().ResetLocal();
}

void Pools::Notify(GameObject& copy, bool spawned) {
  // No component of the game listens, and an empty list allocates nothing.
  for (PoolMessageReceiver* receiver : copy.GetComponentsInChildren<PoolMessageReceiver>(true)) {
    if (spawned) {
      receiver->OnSpawn();
    } else {
      receiver->OnDespawn();
    }
  }
}

}  // namespace vanguard
