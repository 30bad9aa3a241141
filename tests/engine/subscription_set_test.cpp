/*
 * Checks that a set of subscriptions ends them together, on Clear or when the set itself is
 * destroyed. The events' subscriber counts and a shared counter show whether handlers are still
 * attached.
 */
#include "engine/subscription_set.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/event.h"

namespace vanguard {
namespace {

TEST(SubscriptionSetTest, ClearUnsubscribesEveryOneAndTheSetFillsAgain) {
  Event<> first;
  Event<int> second;
  int heard = 0;
  SubscriptionSet set;
  set.Add(first.Subscribe([&] { ++heard; }));
  set.Add(first.Subscribe([&] { ++heard; }));
  set.Add(second.Subscribe([&](int n) { heard += n; }));
  first.Invoke();
  second.Invoke(10);
  // Two handlers add 1 each for the first event and the third adds the 10 it is passed: 1 + 1 + 10
  // = 12.
  EXPECT_EQ(heard, 12);

  set.Clear();
  EXPECT_EQ(first.SubscriberCount(), 0u);
  EXPECT_EQ(second.SubscriberCount(), 0u);
  first.Invoke();
  EXPECT_EQ(heard, 12);

  // Shown again: listening once more, each subscription once.
  set.Add(first.Subscribe([&] { ++heard; }));
  first.Invoke();
  EXPECT_EQ(heard, 13);
  EXPECT_EQ(first.SubscriberCount(), 1u);
}

TEST(SubscriptionSetTest, WhatIsLeftGoesWithTheSetAndAnEventMayGoFirst) {
  Event<> kept;
  auto gone = std::make_unique<Event<>>();
  {
    SubscriptionSet set;
    set.Add(kept.Subscribe([] {}));
    set.Add(gone->Subscribe([] {}));
    set.Add(Subscription());  // an empty one is harmless
    // The event goes while the set still holds a subscription to it; the set's destructor must
    // then cope with a handle whose event no longer exists.
    gone.reset();
    EXPECT_EQ(kept.SubscriberCount(), 1u);
  }
  EXPECT_EQ(kept.SubscriberCount(), 0u);
}

}  // namespace
}  // namespace vanguard
