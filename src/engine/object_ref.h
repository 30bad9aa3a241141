#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/game_object.h"
#include "engine/world.h"

namespace vanguard {

// A checked reference from one world object to another, or to a part of one (one of its
// components, or something a component keeps, such as the party list). It remembers the
// owning object's id and generation and resolves through the current world: null once that
// object is destroyed, and null once a pool has taken it back, since a pooled copy handed
// out again is a new generation. A stale reference therefore finds nothing instead of the
// next monster that happens to reuse the same copy. Removing a component from an object
// also lets go every reference into that object (a reference cannot tell which component
// it holds). Resolving is an index and a compare, so resolve at each use and keep the
// pointer only for the moment it is used.
template <typename T>
class ObjectRef final {
 public:
  ObjectRef() = default;
  ObjectRef(std::nullptr_t) {}
  // A component or an object (null: an empty reference); implicit, so that a reference
  // takes a pointer as a raw pointer field did.
  ObjectRef(T* target) {
    if (target == nullptr) return;
    if constexpr (std::is_same_v<std::remove_const_t<T>, GameObject>) {
      Aim(*target, target);
    } else {
      Aim(target->gameObject(), target);
    }
  }
  // A part that `owner` keeps for as long as it lives.
  ObjectRef(const GameObject& owner, T& part) { Aim(owner, &part); }

  T* Get() const {
    const World* world = World::Current();
    return world != nullptr && world->Holds(id_, generation_) ? pointer_ : nullptr;
  }
  explicit operator bool() const { return Get() != nullptr; }
  void Reset() { *this = ObjectRef(); }

  friend bool operator==(const ObjectRef& ref, const T* other) { return ref.Get() == other; }

 private:
  void Aim(const GameObject& owner, T* pointer) {
    // An object already gone gives an empty reference: its id may belong to another by now.
    if (owner.generation() == 0) return;
    pointer_ = pointer;
    id_ = owner.id();
    generation_ = owner.generation();
  }

  T* pointer_ = nullptr;
  uint64_t generation_ = 0;
  uint32_t id_ = 0;
};

}  // namespace vanguard
