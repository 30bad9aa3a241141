#pragma once

#include <cstddef>
#include <utility>

#include "engine/event.h"
#include "engine/subscription.h"

namespace vanguard {

// The tests' one way to raise or clear a class-wide event that they do not own, where the
// real cause is out of a test's reach; defined in tests/support, never in the game.
class ClassEventTestDoor;

// A class-wide event of `Owner` (`static inline ClassEvent<UserData, int32_t> GoldChanged;`):
// anyone may subscribe, only the owner raises it or clears it. Code elsewhere that must
// cause the event asks the owner through one of its operations, so every raise of an event
// is found in its owner's files.
//
// Like Event, it allocates nothing until the first subscription, so it is
// constant-initialized and safe to use from any other static's initializer.
template <typename Owner, typename... Args>
class ClassEvent final {
 public:
  using Handler = typename Event<Args...>::Handler;

  constexpr ClassEvent() = default;
  ClassEvent(const ClassEvent&) = delete;
  ClassEvent& operator=(const ClassEvent&) = delete;

  [[nodiscard]] Subscription Subscribe(Handler handler) {
    return event_.Subscribe(std::move(handler));
  }
  std::size_t SubscriberCount() const { return event_.SubscriberCount(); }

 private:
  friend Owner;
  friend class ClassEventTestDoor;

  void Invoke(Args... args) { event_.Invoke(std::forward<Args>(args)...); }
  void Clear() { event_.Clear(); }

  Event<Args...> event_;
};

}  // namespace vanguard
