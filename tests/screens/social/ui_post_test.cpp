/*
 * Checks the mailbox popup together with login, mail listing and mail use on an in-process
 * backend. Mail goes from SendMail into the backend's storage, through Login and PostboxItem into
 * master().PostInfo, and from there into the popup's rows when it is shown. Collecting runs the
 * other way: a tap asks the backend to use the item, and its answer ends in a toast. The tests
 * therefore compare the row, PostInfo, the storage and the player's balances, which must agree
 * after a success and stay unpaid after a refusal.
 */
#include "screens/social/ui_post.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "definitions/game_definitions.h"
#include "definitions/treasure_data.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/rect_transform.h"
#include "engine/text_format.h"
#include "engine/time_span.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "online/ad_master.h"
#include "online/house_advert_network.h"
#include "presentation/sprite_master.h"
#include "progress/treasure_info.h"
#include "progress/user_data.h"
#include "screens/common/escape_action.h"
#include "screens/common/message_master.h"
#include "screens/common/screen_layout.h"
#include "screens/social/ui_post_cell.h"
#include "support/backend_scene_fixture.h"

namespace vanguard {
namespace {

// The mailbox on a canvas of its own, over the in-process backend; mail is sent through
// the backend's storage as an operator would, then listed the way the main screen does.
class UIPostTest : public BackendSceneTest {
 protected:
  // The order matters: the sprite master must exist before a row asks it for an icon, and the
  // backend must run before the login. The login gives the test an account, whose openid the
  // storage calls use.
  void SetUp() override {
    BackendSceneTest::SetUp();
    GameObject::Create("SpriteMaster").AddComponent<SpriteMaster>();
    StartBackend(BackendRoute::Embedded);
    popup = &UIPost::Create(ScreenLayout::CreateCanvas("Canvas", 0).gameObject());
    ASSERT_TRUE(Login().first);
  }

  // Logs in again (which counts the new mail), lists it and shows the mailbox.
  void Open() {
    ASSERT_TRUE(Login().first);
    // The callback holds this local by reference, so Open must not return before the answer has
    // come. Show follows the wait because it fills the rows from the list that the answer brings.
    bool answered = false;
    master().PostboxItem([&](bool success) {
      answered = true;
      EXPECT_TRUE(success);
    });
    Await(answered);
    popup->Show();
  }

  // Rows keep their index while the mailbox is open: after row 0 is collected it is hidden, and
  // the second mail is still Cell(1).
  UIPostCell& Cell(std::size_t i) { return *popup->cells.at(i); }
  std::vector<std::string>& toasts() { return test().toasts().normal; }
  UserData& user() { return UserData::Instance(); }
  // Asks the backend's storage directly, so a test can tell that an item is really used up and not
  // merely gone from the screen.
  std::size_t Unused() { return storage().ListMail(master().openid, serverSeconds).size(); }
  // Rows are kept and hidden for reuse, so cells.size() does not say how many are shown. Each
  // active row adds 1.
  std::size_t VisibleRows() {
    std::size_t count = 0;
    for (UIPostCell* cell : popup->cells) count += cell->gameObject().activeSelf();
    return count;
  }
  // Taps collect on row i and waits for the backend's answer (its toast).
  void Collect(std::size_t i) {
    // The count is taken before the tap, so an older toast cannot be mistaken for the answer. A
    // refusal raises a toast too and also ends the wait, so callers check its text themselves.
    const std::size_t before = toasts().size();
    ASSERT_TRUE(EventSystem::Current().Click(*Cell(i).button));
    ASSERT_TRUE(AwaitUntil([&] { return toasts().size() > before; }));
  }

  UIPost* popup = nullptr;
};

TEST_F(UIPostTest, RowShowsMessageRewardAndTimeLeft) {
  struct Case {
    int64_t seconds;
    std::string time;
    bool collectable;
  };
  const auto text = [](const char* key, int64_t n) {
    return TextFormat::Format(Localize(key), {n});
  };
  // The limits are exclusive: 90000 seconds is more than a day and shows 1 day, but exactly 86400
  // still shows 24 hours. Likewise 3601 shows 1 hour and 3600 shows "soon". At 0 the item has
  // expired and cannot be collected. Parts of a unit are dropped, so 30 days and 5 seconds shows
  // 30 days.
  const std::vector<Case> cases = {
      {90000, text("ui.post.day", 1), true},     {86400, text("ui.post.hour", 24), true},
      {3601, text("ui.post.hour", 1), true},     {3600, Localize("ui.post.soon"), true},
      {1, Localize("ui.post.soon"), true},       {0, Localize("ui.post.expired"), false},
      {-60, Localize("ui.post.expired"), false}, {30 * 86400 + 5, text("ui.post.day", 30), true},
  };
  popup->Show();
  // No mail is listed, so showing the popup makes no rows and the test creates a cell of its own.
  ASSERT_TRUE(popup->cells.empty());
  UIPostCell& cell = UIPostCell::Create(popup->gameObject(), {0.0f, 0.0f});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    // The same cell is filled for each case, as reused rows are. The last case follows two expired
    // ones, so it also proves that the button is enabled again.
    cell.SetCell({"uid", false, "Hello", false, RewardType::Gold, 1,
                  master().Time() + TimeSpan::FromSeconds(static_cast<double>(c.seconds))});
    EXPECT_EQ(cell.textTime->text(), c.time);
    EXPECT_EQ(cell.button->interactable(), c.collectable);
  }

  // A key is looked up; anything else is shown as it came, markup and all.
  cell.SetCell({"uid", true, "postkey.welcome", true, RewardType::Gem, 12345, master().Time()});
  EXPECT_EQ(cell.textMessage->text(), Localize("postkey.welcome"));
  // Guards the check above, which would also hold if the key had no text and simply came back
  // unchanged.
  EXPECT_NE(cell.textMessage->text(), "postkey.welcome");
  EXPECT_EQ(cell.textCount->text(), "12,345");
  EXPECT_EQ(cell.imageIcon->sprite(), SpriteMaster::instance->GetCost(CostType::Gem));
  EXPECT_EQ(cell.imageIcon->rectTransform()->sizeDelta().x, UIPostCell::iconSize);
  EXPECT_TRUE(cell.imageADMark->enabled());
  cell.SetCell({"uid", false, "<color=red>Free gems</color>", false, RewardType::Treasure, 7,
                master().Time()});
  EXPECT_EQ(cell.textMessage->text(), "<color=red>Free gems</color>");
  EXPECT_FALSE(cell.textMessage->richText());
  // The previous filling had the advert mark on, so refilling must switch it off and not just
  // leave it alone.
  EXPECT_FALSE(cell.imageADMark->enabled());
  // A treasure has no currency: the gold icon, and its id as the count.
  EXPECT_EQ(cell.imageIcon->sprite(), SpriteMaster::instance->GetCost(CostType::Gold));
  // For a treasure the amount field carries the treasure's id, here 7, not a number of pieces.
  EXPECT_EQ(cell.textCount->text(), "7");
}

TEST_F(UIPostTest, CollectedItemsArePaidHiddenAndGoneAtTheBackend) {
  SendMail("Gems for you", "gem", 30);
  // 90000 seconds of validity is just over a day, which gives the "1 day" expected below.
  SendMail("postkey.welcome", "gold", 1500, 90000);
  Open();
  ASSERT_EQ(VisibleRows(), 2u);
  EXPECT_TRUE(popup->gameObject().activeSelf());
  EXPECT_FALSE(popup->textEmpty->gameObject().activeSelf());
  EXPECT_EQ(Cell(0).textMessage->text(), "Gems for you");
  EXPECT_EQ(Cell(1).textMessage->text(), Localize("postkey.welcome"));
  EXPECT_EQ(Cell(1).textTime->text(), TextFormat::Format(Localize("ui.post.day"), {int64_t{1}}));

  // Balances are read just before collecting, so the checks depend on the differences and not on
  // what a new account starts with.
  const int32_t gems = user().Gem();
  const int32_t gold = user().Gold();
  Collect(0);
  EXPECT_EQ(toasts().back(), Localize("message.post.done"));
  EXPECT_FALSE(Cell(0).gameObject().activeSelf());
  EXPECT_TRUE(Cell(1).gameObject().activeSelf());
  EXPECT_EQ(user().Gem(), gems + 30);
  EXPECT_EQ(user().Gold(), gold);
  EXPECT_EQ(Unused(), 1u);
  // The used item leaves the local list at once, without fetching the mail again.
  ASSERT_EQ(master().PostInfo.size(), 1u);

  Collect(1);
  EXPECT_EQ(user().Gold(), gold + 1500);
  EXPECT_EQ(Unused(), 0u);
  EXPECT_TRUE(master().PostInfo.empty());

  // Shown again, the mailbox lists nothing; its rows are kept for later mail.
  popup->gameObject().SetActive(false);
  Open();
  // Both rows from before are still there, hidden, although the backend now lists no mail.
  EXPECT_EQ(popup->cells.size(), 2u);
  EXPECT_EQ(VisibleRows(), 0u);
  EXPECT_TRUE(popup->textEmpty->gameObject().activeSelf());
  EXPECT_EQ(user().Gem(), gems + 30) << "nothing is paid twice";
}

TEST_F(UIPostTest, TreasureItemRaisesItsTreasureUntilTheMaximumLevel) {
  const auto& owned = user().TreasureInfoDict();
  ASSERT_FALSE(owned.empty());
  TreasureInfo& treasure = *owned.begin()->second;
  const int32_t maxLevel = GameDefinitions::Shared().FindTreasureData(treasure.id)->maxLevel;
  ASSERT_GT(maxLevel, 1);
  // Brings the treasure to one level below its maximum. With a maximum of 10 and a level of 3 this
  // adds 10 - 1 - 3 = 6 and reaches 9, so the first relic completes it and the second has nothing
  // left to raise.
  user().LevelUpTreasure(treasure, maxLevel - 1 - treasure.level);
  const int32_t gold = user().Gold();
  // For treasure mail the last argument is the treasure's id, since one item is worth one level.
  SendMail("A relic", "treasure", treasure.id);
  SendMail("Another relic", "treasure", treasure.id);
  Open();

  Collect(0);
  EXPECT_EQ(treasure.level, maxLevel);
  // At the maximum the item is used up and pays nothing, not even gold.
  Collect(1);
  // The player still sees the success message, because the backend did use the item.
  EXPECT_EQ(toasts().back(), Localize("message.post.done"));
  EXPECT_EQ(treasure.level, maxLevel);
  EXPECT_EQ(user().Gold(), gold);
  EXPECT_EQ(Unused(), 0u);
  EXPECT_EQ(VisibleRows(), 0u);
}

TEST_F(UIPostTest, RefusedUseRefillsTheRowAndPaysNothing) {
  const std::string uid = SendMail("Gems for you", "gem", 30);
  Open();
  // Used elsewhere (another device of the account) after the list was fetched.
  ASSERT_EQ(storage().UseMail(master().openid, uid, serverSeconds, {}),
            backend::MailUseOutcome::kUsed);
  const int32_t gems = user().Gem();
  // The local list is now out of date, so the row can still be tapped, and it is the backend that
  // turns the request down.
  Collect(0);
  EXPECT_EQ(toasts().back(), Localize("message.networkerror"));
  EXPECT_TRUE(Cell(0).gameObject().activeSelf());
  EXPECT_TRUE(Cell(0).button->interactable()) << "refilled, so it can be tried again";
  EXPECT_EQ(Cell(0).textMessage->text(), "Gems for you");
  EXPECT_EQ(user().Gem(), gems);
  // An item leaves PostInfo on a successful use, so after the refusal it is still listed under the
  // same uid.
  ASSERT_EQ(master().PostInfo.size(), 1u);
  EXPECT_EQ(master().PostInfo[0].uid, uid);
}

TEST_F(UIPostTest, AdvertItemWithASkipTicketIsUsedWithoutAVideo) {
  // The "_isad_" prefix marks the item as an advert one and is cut off before display; the rest is
  // then treated like any other message, here a key to look up.
  SendMail("_isad_postkey.adgift", "gem", 50);
  Open();
  ASSERT_TRUE(Cell(0).imageADMark->enabled());
  EXPECT_EQ(Cell(0).textMessage->text(), Localize("postkey.adgift"));
  // One ticket stands in for one video, and collecting takes it from 1 to 0.
  user().SetADSkip(1);
  const int32_t gems = user().Gem();
  Collect(0);
  EXPECT_EQ(user().ADSkip(), 0);
  EXPECT_EQ(user().Gem(), gems + 50);
  EXPECT_EQ(Unused(), 0u);
  // The loading cover belongs to the wait for a video and must not be left up when none is played.
  EXPECT_FALSE(MessageMaster::Instance().objectLoading->activeSelf());
  const std::vector<std::string> events = test().analytics().Events();
  // The event is recorded on this path as well, although no video was shown.
  EXPECT_NE(std::find(events.begin(), events.end(), "RV_Post"), events.end());
}

TEST_F(UIPostTest, AdvertItemIsUsedOnlyOnceTheVideoHasBeenWatched) {
  ADMaster& ads = ADMaster::Instance();
  // The cast relies on the house network being the one in use, as its settings and its overlay are
  // what this test works with.
  auto& network = static_cast<HouseAdvertNetwork&>(ads.Network());
  // A short video keeps the wait for its end brief, and it is set before the mediation starts.
  network.settings().videoSeconds = 1.0f;
  ads.InitializeMediation("", std::string(ADMaster::buildInterstitialAdUnit),
                          std::string(ADMaster::buildRewardedVideoAdUnit));
  test().Step(3);
  SendMail("_isad_Bonus", "gem", 50);
  Open();
  const int32_t gems = user().Gem();
  GameObject& loading = *MessageMaster::Instance().objectLoading;
  // Looked up afresh on each call, because the overlay may not exist until the first video starts;
  // hence the null check in the wait below.
  const auto overlay = [] { return GameObject::FindInScenes(HouseAdvertNetwork::overlayName); };

  // Closed before its end, the video grants nothing and the item stays as it was.
  ASSERT_TRUE(EventSystem::Current().Click(*Cell(0).button));
  // The cover goes up with the tap itself, before the video has appeared.
  EXPECT_TRUE(loading.activeSelf());
  ASSERT_TRUE(AwaitUntil([&] { return overlay() != nullptr && overlay()->activeInHierarchy(); }));
  ASSERT_TRUE(EventSystem::Current().Click(*overlay()->Find("Close")->GetComponent<Button>()));
  // Collect cannot be used here, since it waits for a toast and closing early raises none. A few
  // frames are stepped instead.
  test().Step(5);
  EXPECT_FALSE(loading.activeSelf());
  EXPECT_TRUE(Cell(0).gameObject().activeSelf());
  EXPECT_TRUE(Cell(0).button->interactable());
  EXPECT_EQ(user().Gem(), gems);
  EXPECT_EQ(Unused(), 1u);
  EXPECT_EQ(master().PostInfo.size(), 1u);

  // Watched to the end, it is used and paid.
  ASSERT_TRUE(EventSystem::Current().Click(*Cell(0).button));
  // Waiting for the first toast works because the video closed early left the list empty; a toast
  // from that attempt would end this wait too soon.
  ASSERT_TRUE(AwaitUntil([&] { return !toasts().empty(); }));
  EXPECT_EQ(toasts().back(), Localize("message.post.done"));
  EXPECT_FALSE(loading.activeSelf());
  EXPECT_FALSE(Cell(0).gameObject().activeSelf());
  EXPECT_EQ(user().Gem(), gems + 50);
  EXPECT_EQ(Unused(), 0u);
}

TEST_F(UIPostTest, EmptyMailboxOpensWithNoRowsAndCloses) {
  // One mail is sent and collected first, so the mailbox has a leftover row that must stay hidden
  // on the next opening.
  SendMail("One", "gold", 1);
  Open();
  Collect(0);
  popup->gameObject().SetActive(false);

  Open();
  EXPECT_TRUE(popup->gameObject().activeSelf());
  EXPECT_EQ(VisibleRows(), 0u);
  EXPECT_TRUE(popup->textEmpty->gameObject().activeSelf());
  // The back key closes it; then the key has nothing left to close.
  EXPECT_EQ(EscapeAction::Instance().escapeActionList.size(), 1u);
  EventSystem::Current().PressBackKey();
  EXPECT_FALSE(popup->gameObject().activeSelf());
  EXPECT_TRUE(EscapeAction::Instance().escapeActionList.empty());

  // Show alone is enough here, as the close button is being tested and the list has not changed.
  popup->Show();
  ASSERT_TRUE(EventSystem::Current().Click(
      *popup->gameObject().Find("Box/ButtonClose")->GetComponent<Button>()));
  EXPECT_FALSE(popup->gameObject().activeSelf());
}

}  // namespace
}  // namespace vanguard
