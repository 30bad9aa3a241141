#pragma once

#include <vector>

#include "engine/subscription.h"

namespace vanguard {

// The subscriptions of a component that listens to many events: a screen adds to it when
// shown and clears it when hidden, and whatever is still in it goes with the component.
class SubscriptionSet final {
 public:
  SubscriptionSet() = default;
  SubscriptionSet(const SubscriptionSet&) = delete;
  SubscriptionSet& operator=(const SubscriptionSet&) = delete;

  void Add(Subscription subscription);
  // Unsubscribes everything in the set and empties it.
  void Clear();

 private:
  std::vector<Subscription> subscriptions_;
};

}  // namespace vanguard
