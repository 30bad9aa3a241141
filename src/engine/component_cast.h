#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>

#include "engine/component.h"

namespace vanguard {

// dynamic_cast from a component to one of its interfaces, remembered per dynamic type.
// A lookup in the scene tree (every raycast, every GetComponent) casts each component it
// passes, and dynamic_cast compares type names along the class chain with strcmp; the
// answer depends only on the component's most derived type, so it is worked out once per
// type and then is a table look-up and an offset.
template <typename T>
class ComponentCast final {
 public:
  static T* From(Component* component) {
    if constexpr (std::is_base_of_v<std::remove_cv_t<T>, Component>) {
      return component;
    } else {
      const std::type_info* type = &typeid(*component);
      auto [entry, added] = Offsets().try_emplace(type, kNotThere);
      if (added) {
        T* cast = dynamic_cast<T*>(component);
        if (cast) entry->second = Address(cast) - Address(component);
        return cast;
      }
      if (entry->second == kNotThere) return nullptr;
      return reinterpret_cast<T*>(reinterpret_cast<char*>(component) + entry->second);
    }
  }

 private:
  static constexpr std::ptrdiff_t kNotThere = PTRDIFF_MIN;

  static std::ptrdiff_t Address(const volatile void* pointer) {
    return static_cast<std::ptrdiff_t>(reinterpret_cast<std::uintptr_t>(pointer));
  }

  // Per thread, so that worlds on other threads (the tests run some) need no lock; a type
  // seen under two type_info objects only costs a second entry.
  static std::unordered_map<const std::type_info*, std::ptrdiff_t>& Offsets() {
    thread_local std::unordered_map<const std::type_info*, std::ptrdiff_t> offsets;
    return offsets;
  }
};

}  // namespace vanguard
