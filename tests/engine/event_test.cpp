/*
 * Pins down how an Event and its Subscription handles behave when either ends early. A handler
 * stays registered while its handle lives; resetting, overwriting or destroying the handle ends
 * it, and Clear or the event's own destruction leaves handles that report not subscribed. Much of
 * the care is for changes made from inside Invoke: removed handlers are skipped in the running
 * pass, and added ones wait for the next.
 */
#include "engine/event.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vanguard {
namespace {

using ::testing::ElementsAre;

TEST(EventTest, CallsSubscribersInSubscriptionOrderWithTheArguments) {
  Event<int32_t, const std::string&> event;
  std::vector<std::string> calls;
  Subscription first = event.Subscribe(
      [&](int32_t n, const std::string& s) { calls.push_back("first " + std::to_string(n) + s); });
  Subscription second = event.Subscribe(
      [&](int32_t n, const std::string& s) { calls.push_back("second " + std::to_string(n) + s); });
  event.Invoke(7, "x");
  EXPECT_THAT(calls, ElementsAre("first 7x", "second 7x"));
}

TEST(EventTest, ResetDestroyAndMoveControlTheSubscription) {
  Event<> event;
  int a = 0, b = 0, c = 0;
  Subscription sa = event.Subscribe([&] { ++a; });
  std::optional<Subscription> sb(event.Subscribe([&] { ++b; }));
  Subscription sc = event.Subscribe([&] { ++c; });
  event.Invoke();

  sa.Reset();
  sb.reset();
  Subscription moved = std::move(sc);  // the moved-from one must not unsubscribe
  sc.Reset();
  EXPECT_FALSE(sa.IsSubscribed());
  EXPECT_FALSE(sc.IsSubscribed());
  EXPECT_TRUE(moved.IsSubscribed());
  event.Invoke();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 2);

  // Assigning over a live subscription ends the old one.
  moved = event.Subscribe([&] { a += 10; });
  event.Invoke();
  // 1 from the first Invoke plus 10 from the new handler; c stays at 2 because its subscription
  // was replaced.
  EXPECT_EQ(a, 11);
  EXPECT_EQ(c, 2);
  EXPECT_EQ(event.SubscriberCount(), 1u);
}

TEST(EventTest, AnEndedSubscriptionLeavesTheSubscriberThatTookItsPlaceAlone) {
  // Ended slots are kept for later subscribers: the old handle must not reach the new one.
  Event<> event;
  int first = 0, second = 0;
  auto held = std::make_shared<int>(0);
  Subscription old = event.Subscribe([&first, held] { ++first; });
  old.Reset();
  EXPECT_EQ(held.use_count(), 1);  // the ended handler let go of what it held
  Subscription stale = std::move(old);
  // May take over the slot that stale once named, so the two handles must be told apart by more
  // than position.
  Subscription taken = event.Subscribe([&] { ++second; });
  stale.Reset();
  EXPECT_FALSE(stale.IsSubscribed());
  EXPECT_TRUE(taken.IsSubscribed());
  event.Invoke();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST(EventTest, UnsubscribingDuringInvocationStopsLaterCallsAndKeepsTheRunningOneAlive) {
  Event<> event;
  std::vector<std::string> calls;
  // Declared before the handlers, which capture them by reference and reset them while running.
  Subscription self, later;
  // The running handler drops itself: its captured state must survive until it returns.
  auto payload = std::make_shared<std::string>("self");
  self = event.Subscribe([&, payload] {
    self.Reset();
    later.Reset();
    calls.push_back(*payload);
  });
  later = event.Subscribe([&] { calls.push_back("later"); });
  // Leaves the handler's captured copy as the sole owner of the string, so freeing the handler too
  // early would break its push_back.
  payload.reset();
  event.Invoke();
  event.Invoke();
  EXPECT_THAT(calls, ElementsAre("self"));
  EXPECT_EQ(event.SubscriberCount(), 0u);
}

TEST(EventTest, SubscribingDuringInvocationTakesEffectFromTheNextInvoke) {
  Event<int32_t> event;
  std::vector<int32_t> calls;
  std::vector<Subscription> added;
  Subscription adder = event.Subscribe([&](int32_t n) {
    calls.push_back(n);
    // The handle is stored in added, since a discarded one would end the subscription at once.
    added.push_back(event.Subscribe([&](int32_t m) { calls.push_back(100 + m); }));
  });
  event.Invoke(1);
  event.Invoke(2);
  // Invoke(1) records 1 and adds a handler; Invoke(2) records 2, adds another, and the first
  // addition records 102. The second addition has not run yet.
  EXPECT_THAT(calls, ElementsAre(1, 2, 102));
}

TEST(EventTest, ReentrantInvokeAndClearDuringInvocationAreSafe) {
  Event<int32_t> event;
  std::vector<int32_t> calls;
  Subscription first = event.Subscribe([&](int32_t depth) {
    calls.push_back(depth);
    // The nested pass records 1 and clears the event, so second runs in neither pass and 10 and 11
    // never appear.
    if (depth == 0) event.Invoke(1);
    if (depth == 1) event.Clear();
  });
  Subscription second = event.Subscribe([&](int32_t depth) { calls.push_back(10 + depth); });
  event.Invoke(0);
  EXPECT_THAT(calls, ElementsAre(0, 1));
  EXPECT_FALSE(first.IsSubscribed());
  EXPECT_FALSE(second.IsSubscribed());
}

TEST(EventTest, DestroyingTheEventDuringInvocationStopsTheRest) {
  auto event = std::make_unique<Event<>>();
  int after = 0;
  // The reset destroys the event while its own Invoke is on the stack, so Invoke must not touch
  // the event's members afterwards.
  Subscription destroyer = event->Subscribe([&] { event.reset(); });
  Subscription later = event->Subscribe([&] { ++after; });
  event->Invoke();
  EXPECT_EQ(event, nullptr);
  EXPECT_EQ(after, 0);
  EXPECT_FALSE(later.IsSubscribed());
}

TEST(EventTest, SubscriptionOutlivingItsEventIsHarmless) {
  Subscription outliving;
  {
    Event<> event;
    outliving = event.Subscribe([] {});
    EXPECT_TRUE(outliving.IsSubscribed());
  }
  EXPECT_FALSE(outliving.IsSubscribed());
  outliving.Reset();
}

TEST(EventTest, EmptyHandlerSubscribesNothing) {
  Event<> event;
  Subscription none = event.Subscribe(nullptr);
  EXPECT_FALSE(none.IsSubscribed());
  EXPECT_EQ(event.SubscriberCount(), 0u);
  event.Invoke();
}

}  // namespace
}  // namespace vanguard
