#include "engine/class_event.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/event.h"
#include "support/class_event_test_door.h"

namespace vanguard {
namespace {

// An owner as the game's are: others subscribe, only its operations raise. constinit
// proves the event needs no dynamic initialization, so another static's initializer may
// subscribe to it whatever the order of initialization.
class Wallet final {
 public:
  static constinit inline ClassEvent<Wallet, int32_t> GoldChanged;
  static void Earn(int32_t amount) { GoldChanged.Invoke(amount); }
  static void Forget() { GoldChanged.Clear(); }
};

// The owner raises and clears (Earn and Forget compile); nobody else can, while a plain
// Event, the control, can be raised by anyone.
static_assert(RaisableByAnyone<Event<int32_t>, int32_t>);
static_assert(ClearableByAnyone<Event<int32_t>>);
static_assert(!RaisableByAnyone<ClassEvent<Wallet, int32_t>, int32_t>);
static_assert(!ClearableByAnyone<ClassEvent<Wallet, int32_t>>);
static_assert(!RaisableByAnyone<ClassEvent<Wallet, const std::string&>, const std::string&>);

TEST(ClassEventTest, TheOwnerRaisesToEverySubscriberAndClears) {
  std::vector<int32_t> first;
  int32_t total = 0;
  Subscription shown =
      Wallet::GoldChanged.Subscribe([&](int32_t change) { first.push_back(change); });
  Subscription other = Wallet::GoldChanged.Subscribe([&](int32_t change) { total += change; });
  EXPECT_EQ(Wallet::GoldChanged.SubscriberCount(), 2u);
  Wallet::Earn(50);
  Wallet::Earn(-20);
  EXPECT_EQ(first, (std::vector<int32_t>{50, -20}));
  EXPECT_EQ(total, 30);

  other.Reset();
  Wallet::Earn(5);
  EXPECT_EQ(total, 30);
  EXPECT_EQ(first.back(), 5);

  Wallet::Forget();
  Wallet::Earn(1000);
  EXPECT_EQ(first.back(), 5);
  EXPECT_FALSE(shown.IsSubscribed());
  EXPECT_EQ(Wallet::GoldChanged.SubscriberCount(), 0u);
}

TEST(ClassEventTest, TheTestDoorRaisesAndClearsLikeTheOwner) {
  std::vector<std::string> heard;
  static constinit ClassEvent<Wallet, const std::string&> said;
  Subscription listening = said.Subscribe([&](const std::string& text) { heard.push_back(text); });
  ClassEventTestDoor::Raise(said, std::string("hello"));
  EXPECT_EQ(heard, std::vector<std::string>{"hello"});
  ClassEventTestDoor::Clear(said);
  EXPECT_FALSE(listening.IsSubscribed());
  ClassEventTestDoor::Raise(said, std::string("unheard"));
  EXPECT_EQ(heard.size(), 1u);
}

TEST(ClassEventTest, AnEmptyHandlerSubscribesNothing) {
  Subscription none = Wallet::GoldChanged.Subscribe(nullptr);
  EXPECT_FALSE(none.IsSubscribed());
  EXPECT_EQ(Wallet::GoldChanged.SubscriberCount(), 0u);
  Wallet::Earn(1);
}

}  // namespace
}  // namespace vanguard
