#pragma once

#include <utility>

#include "engine/class_event.h"

namespace vanguard {

// Whether code outside the event's owner could raise it (true of a plain Event). Checked at
// namespace scope, so it sees what any other class sees.
template <typename E, typename... Args>
concept RaisableByAnyone = requires(E& event, Args... args) {
  event.Invoke(args...);
};
template <typename E>
concept ClearableByAnyone = requires(E& event) {
  event.Clear();
};

// Where a test stands in for a cause it cannot reach (a monster the stage controller
// never places, or none at all), it raises the owner's event here; and a fixture that
// shares a class-wide event across cases clears it here. Prefer the real cause.
class ClassEventTestDoor final {
 public:
  ClassEventTestDoor() = delete;

  template <typename Owner, typename... Args, typename... Given>
  static void Raise(ClassEvent<Owner, Args...>& event, Given&&... args) {
    event.Invoke(std::forward<Given>(args)...);
  }

  template <typename Owner, typename... Args>
  static void Clear(ClassEvent<Owner, Args...>& event) {
    event.Clear();
  }
};

}  // namespace vanguard
