#pragma once

#include <type_traits>
#include <unordered_map>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/transform.h"

namespace vanguard {

// What a copy of a template made of what. A copied component that refers to an object
// or a component of the same template must refer to the matching part of the copy, or
// every pooled hero would aim the original's animator; Map answers that part, and
// passes anything from outside the template through unchanged (null stays null).
class CloneContext final {
 public:
  void Add(const GameObject& original, GameObject& copy) { objects_[&original] = &copy; }
  void Add(const Component& original, Component& copy) { components_[&original] = &copy; }

  GameObject* Map(const GameObject* original) const {
    const auto found = objects_.find(original);
    return found != objects_.end() ? found->second : const_cast<GameObject*>(original);
  }

  Transform* Map(const Transform* original) const {
    if (!original) return nullptr;
    return &Map(&original->gameObject())->transform();
  }

  // A component of the template maps to its copy of the same type; a part that could not
  // be copied (its Clone answered null) keeps pointing at the original.
  template <typename T>
  requires std::is_base_of_v<Component, T> T* Map(const T* original) const {
    const auto found = components_.find(original);
    if (found != components_.end()) {
      if (auto* typed = dynamic_cast<T*>(found->second)) return typed;
    }
    return const_cast<T*>(original);
  }

 private:
  std::unordered_map<const GameObject*, GameObject*> objects_;
  std::unordered_map<const Component*, Component*> components_;
};

}  // namespace vanguard
