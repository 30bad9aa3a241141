#pragma once

#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

#include "battle/state_interface.h"
#include "battle/state_type.h"

namespace vanguard {

// A machine of states keyed by their class: one instance per class, one current state,
// changes carried out at the machine's next step. Every operation that names a class
// takes it either as a type argument or as a run-time key (StateType::Of<T>()).
//
// Failures: SetInitialState and GetState of a class never added throw std::out_of_range
// naming the class; CurrentState and GetState of the wrong class throw std::bad_cast.
// ChangeState of a class never added is ignored and logged as an error, so the machine
// always keeps a current state.
class MachineInterface {
 public:
  virtual ~MachineInterface() = default;

  // The machine's display name: its object's name, or "<owner>.<class>" when nested.
  virtual std::string name() const = 0;

  virtual void AddState(std::type_index type) = 0;
  virtual void SetInitialState(std::type_index type) = 0;
  virtual void ChangeState(std::type_index type) = 0;
  virtual bool IsCurrentState(std::type_index type) const = 0;
  virtual bool ContainsState(std::type_index type) const = 0;
  virtual void RemoveState(std::type_index type) = 0;
  virtual void RemoveAllStates() = 0;

  template <typename T>
  void AddState() {
    static_assert(!std::is_abstract_v<T> && std::is_default_constructible_v<T>,
                  "a state class is constructed with no arguments");
    AddState(StateType::Of<T>());
  }
  template <typename T>
  void SetInitialState() {
    SetInitialState(StateType::Of<T>());
  }
  template <typename T>
  void ChangeState() {
    ChangeState(StateType::Of<T>());
  }
  template <typename T>
  bool IsCurrentState() const {
    return IsCurrentState(StateType::Of<T>());
  }
  template <typename T>
  bool ContainsState() const {
    return ContainsState(StateType::Of<T>());
  }
  template <typename T>
  void RemoveState() {
    RemoveState(StateType::Of<T>());
  }

  // The current state as a T; null before there is one.
  template <typename T>
  T* CurrentState() const {
    StateInterface* current = CurrentStateObject();
    return current ? &dynamic_cast<T&>(*current) : nullptr;
  }
  template <typename T>
  T& GetState() const {
    return dynamic_cast<T&>(StateObject(StateType::Of<T>()));
  }

 protected:
  MachineInterface() = default;
  MachineInterface(const MachineInterface&) = default;
  MachineInterface& operator=(const MachineInterface&) = delete;

  virtual StateInterface* CurrentStateObject() const = 0;
  // The instance stored under the key; std::out_of_range naming the class if none.
  virtual StateInterface& StateObject(std::type_index type) const = 0;
};

}  // namespace vanguard
