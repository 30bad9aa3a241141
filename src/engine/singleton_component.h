#pragma once

#include <string>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/world.h"

namespace vanguard {

// A process-wide front that lives as a component on a persistent scene object named
// T::objectName. The first access takes the component from the object of that name, or
// makes the object and the component, and keeps the object through scene loads. The
// pointer is forgotten as soon as the component is destroyed, so every world starts
// without one and nothing ever reaches a freed front.
//
// A front that overrides OnDestroy calls this class's OnDestroy from it.
template <class T>
class SingletonComponent : public Component {
 public:
  static T& Instance() {
    // A front of a world that is no longer the current one is never handed out.
    if (current_ != nullptr && &current_->gameObject().world() != World::Current()) {
      current_ = nullptr;
    }
    if (current_ == nullptr) {
      GameObject* object = GameObject::FindInScenes(T::objectName);
      if (object == nullptr) object = &GameObject::Create(std::string(T::objectName));
      T* component = object->GetComponent<T>();
      if (component == nullptr) component = &object->AddComponent<T>();
      GameObject::DontDestroyOnLoad(*object);
      current_ = component;
    }
    return static_cast<T&>(*current_);
  }

  // Whether a front exists now, without making one.
  static bool HasInstance() { return current_ != nullptr; }

 protected:
  SingletonComponent() = default;
  ~SingletonComponent() override { Forget(); }

  void OnDestroy() override { Forget(); }

 private:
  void Forget() {
    if (current_ == this) current_ = nullptr;
  }

  // Kept as the base type: the destructor compares against it after T's part is gone.
  static inline SingletonComponent* current_ = nullptr;
};

}  // namespace vanguard
