#pragma once

#include <cstdint>
#include <memory>

namespace vanguard {

// What a Subscription needs of the event it came from, without knowing the event's
// argument types.
class SubscriptionTarget {
 public:
  virtual ~SubscriptionTarget() = default;
  virtual void Unsubscribe(uint64_t id) = 0;
  virtual bool IsSubscribed(uint64_t id) const = 0;
};

// Keeps one callback subscribed to an event (or registered under a name, as a screen's
// opener) for as long as it lives. A screen that listens to several events keeps them in a
// SubscriptionSet that it clears when hidden. It only watches the event weakly, so it may
// outlive the event (class-wide events die at exit in no particular order).
class Subscription final {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<SubscriptionTarget> target, uint64_t id);
  Subscription(Subscription&& other) noexcept;
  Subscription& operator=(Subscription&& other) noexcept;
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription();

  void Reset();
  // False once reset, moved from, cleared by the event or after the event is gone.
  bool IsSubscribed() const;

 private:
  std::weak_ptr<SubscriptionTarget> target_;
  uint64_t id_ = 0;
};

}  // namespace vanguard
