#pragma once

#include <utility>

#include "engine/class_event.h"

namespace vanguard {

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
