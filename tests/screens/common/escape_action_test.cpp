/*
 * Checks the stack of back-key handlers with small popups that add an entry when enabled and
 * remove it when disabled. A press of the back key is expected to run just the newest entry, which
 * hides its popup; hiding removes the entry, so the next press reaches the popup below. The tests
 * cover that order, a popup shown again, removal by equal object and method, and the single object
 * on which the stack lives.
 */
#include "screens/common/escape_action.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/ui/event_system.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

// A popup as every screen writes it: on the stack exactly while it is shown.
class TestPopup final : public Component {
 public:
  explicit TestPopup(std::vector<std::string>* log) : log_(log) {}

  // Logs the name first, so the log gives the order of closing. The entry is not removed here:
  // hiding the object leads to OnDisable, which takes it off.
  bool BackButtonClicked() {
    log_->push_back(gameObject().name());
    gameObject().SetActive(false);
    return true;
  }
  bool OtherHandler() { return false; }

 protected:
  void OnEnable() override {
    EscapeAction::Instance().AddEscapeAction({this, &TestPopup::BackButtonClicked});
  }
  void OnDisable() override {
    EscapeAction::Instance().RemoveEscapeAction({this, &TestPopup::BackButtonClicked});
  }

 private:
  std::vector<std::string>* log_;
};

class EscapeActionTest : public ::testing::Test {
 protected:
  TestPopup& Popup(const std::string& name) {
    GameObject& object = GameObject::Create(name);
    return object.AddComponent<TestPopup>(&closed);
  }
  static void Back() { EventSystem::Current().PressBackKey(); }

  TestWorld world;
  // As the later member this is destroyed before world, so a popup must not write to it while the
  // world is torn down.
  std::vector<std::string> closed;
};

TEST_F(EscapeActionTest, BackClosesOnlyThePopupOpenedLast) {
  TestPopup& shop = Popup("Shop");
  TestPopup& details = Popup("Details");
  EscapeAction& stack = EscapeAction::Instance();
  EXPECT_EQ(stack.escapeActionList.size(), 2u);
  EXPECT_FALSE(stack.IsMainView());

  Back();
  EXPECT_EQ(closed, std::vector<std::string>{"Details"});
  EXPECT_FALSE(details.gameObject().activeSelf());
  EXPECT_TRUE(shop.gameObject().activeSelf());
  EXPECT_EQ(stack.escapeActionList.size(), 1u);
  // One open popup still counts as the main view; with two it did not.
  EXPECT_TRUE(stack.IsMainView());

  Back();
  EXPECT_EQ(closed, (std::vector<std::string>{"Details", "Shop"}));
  EXPECT_TRUE(stack.escapeActionList.empty());

  // The main screen registers nothing: back there does nothing at all.
  Back();
  world.Step();
  EXPECT_EQ(closed.size(), 2u);
  EXPECT_TRUE(stack.IsMainView());
}

TEST_F(EscapeActionTest, ReopenedPopupGoesBackOnTop) {
  TestPopup& shop = Popup("Shop");
  TestPopup& chat = Popup("Chat");
  // Hiding drops Shop's entry and showing adds a new one, so the order turns from Shop, Chat to
  // Chat, Shop.
  shop.gameObject().SetActive(false);
  shop.gameObject().SetActive(true);
  Back();
  EXPECT_EQ(closed, std::vector<std::string>{"Shop"});
  EXPECT_TRUE(chat.gameObject().activeSelf());
}

TEST_F(EscapeActionTest, RemoveTakesTheLastEqualEntryOnly) {
  TestPopup& a = Popup("A");
  TestPopup& b = Popup("B");
  EscapeAction& stack = EscapeAction::Instance();
  stack.AddEscapeAction({&a, &TestPopup::BackButtonClicked});  // A, B, A

  // Both entries of A are equal. Taking the first would leave B, A, so the two checks on the order
  // tell which one went.
  stack.RemoveEscapeAction({&a, &TestPopup::BackButtonClicked});
  ASSERT_EQ(stack.escapeActionList.size(), 2u);
  EXPECT_TRUE(stack.escapeActionList[0] ==
              EscapeAction::Callback(&a, &TestPopup::BackButtonClicked));
  EXPECT_TRUE(stack.escapeActionList[1] ==
              EscapeAction::Callback(&b, &TestPopup::BackButtonClicked));

  // Another method of the same screen, or the same method of another, is not the entry.
  stack.RemoveEscapeAction({&a, &TestPopup::OtherHandler});
  // Once hidden, C has no entry left. Its method equals that of A's and B's entries, so only the
  // object keeps those two from being removed.
  TestPopup& c = Popup("C");
  c.gameObject().SetActive(false);
  stack.RemoveEscapeAction({&c, &TestPopup::BackButtonClicked});
  EXPECT_EQ(stack.escapeActionList.size(), 2u);
}

TEST_F(EscapeActionTest, LivesOnOnePersistentObject) {
  EscapeAction& stack = EscapeAction::Instance();
  EXPECT_EQ(stack.gameObject().name(), "EscapeAction");
  EXPECT_TRUE(stack.gameObject().persistent());
  EXPECT_EQ(&EscapeAction::Instance(), &stack);
}

}  // namespace
}  // namespace vanguard
