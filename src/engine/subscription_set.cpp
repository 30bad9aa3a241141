/*
 * Owns subscriptions by value, so erasing them from the vector is what unsubscribes them.
 */
#include "engine/subscription_set.h"

#include <utility>

namespace vanguard {

void SubscriptionSet::Add(Subscription subscription) {
  subscriptions_.push_back(std::move(subscription));
}

void SubscriptionSet::Clear() {
  subscriptions_.clear();
}

}  // namespace vanguard
