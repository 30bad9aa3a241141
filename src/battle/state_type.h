#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

namespace vanguard {

class State;

// Run-time keys of state classes. A key is the class's std::type_index; the class
// becomes constructible from its key (AddState with a run-time type) once Of<T>() has
// seen it, which every type-argument operation of a machine does. Main thread only.
class StateType final {
 public:
  using Factory = std::function<std::unique_ptr<State>()>;

  template <typename T>
  static std::type_index Of() {
    static_assert(std::is_base_of_v<State, T>, "state classes derive from State");
    if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>) {
      // Still a key to ask about (IsCurrentState of a base class), never to construct.
      return std::type_index(typeid(T));
    } else {
      static const std::type_index key =
          Register(typeid(T), [] { return std::unique_ptr<State>(std::make_unique<T>()); });
      return key;
    }
  }

  // A new instance of the class; std::out_of_range naming the class when no
  // constructor was registered for the key.
  static std::unique_ptr<State> Create(std::type_index type);

  // The class's own name, without namespaces ("CharacterIdleState").
  static std::string Name(std::type_index type);

 private:
  static std::type_index Register(std::type_index type, Factory factory);
};

}  // namespace vanguard
