/*
 * Ties a callback's registration to an object's life: destruction and move assignment both go
 * through Reset, which unsubscribes only while the target still exists.
 */
#include "engine/subscription.h"

#include <utility>

namespace vanguard {

Subscription::Subscription(std::weak_ptr<SubscriptionTarget> target, uint64_t id)
    : target_(std::move(target)), id_(id) {}

Subscription::Subscription(Subscription&& other) noexcept
    : target_(std::move(other.target_)), id_(std::exchange(other.id_, 0)) {
  other.target_.reset();
}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    // The old callback goes first; once its id is overwritten nothing here could unsubscribe it.
    Reset();
    target_ = std::move(other.target_);
    other.target_.reset();
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

Subscription::~Subscription() {
  Reset();
}

void Subscription::Reset() {
  // Locking keeps the target alive through the call.
  if (std::shared_ptr<SubscriptionTarget> target = target_.lock()) target->Unsubscribe(id_);
  target_.reset();
  id_ = 0;
}

bool Subscription::IsSubscribed() const {
  std::shared_ptr<SubscriptionTarget> target = target_.lock();
  return target && target->IsSubscribed(id_);
}

}  // namespace vanguard
