/*
 * Drives the shop screen through simulated clicks, back-key presses and clock moves in a running
 * game scene, then compares the widgets with the user record. The fixture finds or creates the
 * shop under the main screen and records toasts. Two kinds of time matter: the test clock, moved
 * by hand, decides cooldowns, advert back-offs and the game day, while stepped scene seconds let
 * videos play and texts refresh. Videos come from the house advert network, which a test has to
 * start before it opens the shop; tests that hold skip tickets are paid without it.
 */
#include "screens/shop/ui_shop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "battle/game_scene_fixture.h"
#include "definitions/character_drop_data.h"
#include "definitions/common_logic.h"
#include "definitions/enums.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/text_format.h"
#include "engine/time_span.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "online/ad_master.h"
#include "online/house_advert_network.h"
#include "presentation/theme.h"
#include "progress/server_time.h"
#include "progress/toasts.h"
#include "screens/collection/ui_character_gacha.h"
#include "screens/collection/ui_character_gacha_cell.h"
#include "screens/collection/ui_character_gacha_result.h"
#include "screens/common/escape_action.h"
#include "screens/common/message_master.h"
#include "screens/common/screen_names.h"
#include "screens/common/screen_openers.h"
#include "screens/play/ui_main.h"
#include "screens/shop/ui_store_ad_gem.h"

namespace vanguard {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class UIShopTest : public GameSceneTest {
 protected:
  // The game must be started first, because the registered toast service and the main screen are
  // both read straight afterwards.
  void SetUp() override {
    GameSceneTest::SetUp();
    StartGame();
    // Taken over from the scene's toast service, to see every toast in order.
    sceneToasts = Toasts::Registered();
    // Registers a fixture member by address, so the scene's own service has to be put back before
    // the fixture is destroyed.
    Toasts::Register(&toasts);
    // The main screen's own shop once it builds one; until then one of ours.
    GameObject& main = UIMain::Instance()->gameObject();
    shop = main.GetComponentInChildren<UIShop>(true);
    if (shop == nullptr) shop = &UIShop::Create(main);
    slot = shop->adGem;
  }
  void TearDown() override {
    // Restored before the base teardown, so that the scene is taken down with its own toast
    // service registered.
    Toasts::Register(sceneToasts);
    GameSceneTest::TearDown();
  }

  // A failed ASSERT inside a helper returns only from the helper, so the calling test would carry
  // on with its next line.
  void Open() { ASSERT_TRUE(ScreenOpeners::Open(ScreenNames::shopScreen)); }
  bool IsOpen() const { return shop->gameObject().activeInHierarchy(); }
  // The path must name an existing object with a Button, since both lookups are dereferenced. The
  // result is false when the press does not reach the button, for instance while a video covers
  // the shop.
  bool Click(std::string_view path) {
    return EventSystem::Current().Click(*shop->gameObject().Find(path)->GetComponent<Button>());
  }
  // True means only that the press landed: a slot that is cooling down or spent for the day still
  // gives true.
  bool ClickSlot() {
    return EventSystem::Current().Click(*slot->gameObject().GetComponent<Button>());
  }

  // Stepping scene frames does not move this clock, so tests can compare stored times with it for
  // exact equality.
  DateTime Now() const { return ServerTime::Current().Time(); }
  // The mark means a video can be asked for now and the time means the cooldown is running. Once
  // the day's videos are spent, both are hidden.
  bool MarkShown() const { return slot->imageADIcon->gameObject().activeSelf(); }
  bool TimeShown() const { return slot->textTime->gameObject().activeSelf(); }
  // The wording and the 25 are written out here instead of built from the shop's constants, so a
  // changed text or daily limit makes the tests fail.
  std::string Description(int32_t today) const {
    return "Watch a video for free amethyst (" + std::to_string(today) + "/25 today)";
  }
  // Counts since the start of the test. Requests paid by ticket and requests that fail count too;
  // taps refused by the cooldown or the daily limit do not.
  int32_t GemVideoRequests() {
    const std::vector<std::string> events = test().analytics().Events();
    return static_cast<int32_t>(std::count(events.begin(), events.end(), "RV_Gem"));
  }

  // The house network, started as the title screen does, its first video preloaded.
  HouseAdvertNetwork& StartAdverts(float fillRate) {
    // The cast is unchecked and holds only while the advert master's network really is the house
    // one.
    auto& network = static_cast<HouseAdvertNetwork&>(ADMaster::Instance().Network());
    // Set before initialising, because that already preloads a video and the rate decides whether
    // this load succeeds.
    network.settings().fillRate = fillRate;
    ADMaster::Instance().InitializeMediation("", std::string(ADMaster::buildInterstitialAdUnit),
                                             std::string(ADMaster::buildRewardedVideoAdUnit));
    // Gives the preload time to finish, whether it succeeds or fails, before the test goes on.
    Seconds(0.2f);
    return network;
  }
  // Null while no video is on screen, which is how the tests tell that one has started or ended.
  static GameObject* Overlay() { return GameObject::FindInScenes(HouseAdvertNetwork::overlayName); }

  RecordingToasts toasts;
  Toasts* sceneToasts = nullptr;
  // Both pointers are borrowed from the scene and are set only once SetUp has run.
  UIShop* shop = nullptr;
  UIStoreADGem* slot = nullptr;
};

TEST_F(UIShopTest, OpensOnTheMainTabEveryTimeAndClosesByButtonOrBackKey) {
  EXPECT_FALSE(IsOpen());
  ASSERT_NE(shop->characterGacha, nullptr);
  // The summon tab lives on the hero page.
  GameObject* page = &shop->characterGacha->gameObject();
  // Climbs the parents until it meets the hero page. Running out of parents leaves null, which
  // means the summon tab sits somewhere else.
  while (page != nullptr && page != shop->tabViews[static_cast<int>(UIShop::TabType::Character)])
    page = page->parent();
  EXPECT_NE(page, nullptr);

  // Goes through every index, so a second highlight or page left switched on fails as surely as a
  // missing one.
  const auto expectTab = [&](UIShop::TabType tab) {
    const int shown = static_cast<int>(tab);
    EXPECT_EQ(shop->currentTab, tab);
    for (int i = 0; i < UIShop::tabCount; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(shop->tabHighlightList[i]->enabled(), i == shown);
      EXPECT_EQ(shop->tabViews[i]->activeSelf(), i == shown);
    }
  };

  Open();
  EXPECT_TRUE(IsOpen());
  expectTab(UIShop::TabType::MainShop);
  // Taken with the shop open, so it includes the shop's own entry, and closing must leave one
  // fewer. The check for at least one also keeps the later unsigned subtraction from wrapping.
  const size_t backEntries = EscapeAction::Instance().escapeActionList.size();
  EXPECT_GE(backEntries, 1u);

  ASSERT_TRUE(Click("TabCharacter"));
  expectTab(UIShop::TabType::Character);
  EXPECT_FALSE(slot->gameObject().activeInHierarchy());
  // A tap in the gap between the tab buttons is no tab's: the tab stays as it is.
  const CanvasRect mainTab = RectInCanvas(*shop->gameObject().Find("TabMainShop")->rectTransform());
  const CanvasRect heroTab =
      RectInCanvas(*shop->gameObject().Find("TabCharacter")->rectTransform());
  // The midpoint between the two tab centres. The assertion after it makes sure the point really
  // lies outside both buttons, or the tap would prove nothing.
  const Vector2 gap = (mainTab.center() + heroTab.center()) * 0.5f;
  ASSERT_FALSE(mainTab.Contains(gap) || heroTab.Contains(gap));
  EventSystem::Current().PointerDown(gap);
  EventSystem::Current().PointerUp(gap);
  expectTab(UIShop::TabType::Character);
  ASSERT_TRUE(Click("TabMainShop"));
  expectTab(UIShop::TabType::MainShop);

  // Closed on the hero tab, it opens again on the main one.
  ASSERT_TRUE(Click("TabCharacter"));
  EventSystem::Current().PressBackKey();
  EXPECT_FALSE(IsOpen());
  EXPECT_EQ(EscapeAction::Instance().escapeActionList.size(), backEntries - 1);
  Open();
  expectTab(UIShop::TabType::MainShop);
  // Closed by its button, it has let go of the back key too, which no longer finds it.
  ASSERT_TRUE(Click("Top/CloseButton"));
  EXPECT_FALSE(IsOpen());
  EXPECT_EQ(EscapeAction::Instance().escapeActionList.size(), backEntries - 1);
  EventSystem::Current().PressBackKey();
  EXPECT_FALSE(IsOpen());
}

TEST_F(UIShopTest, SummonPricesBeyondTheBalanceShowInTheWarningColourAndPressingStillAnswers) {
  const auto offer = [&](std::string_view assetName) -> UICharacterGachaCell& {
    for (UICharacterGachaCell* cell : shop->characterGacha->cells)
      if (cell->data->assetName == assetName) return *cell;
    // Records the failure and falls back to the first offer, because the lambda must return a
    // valid reference. The list must therefore not be empty.
    ADD_FAILURE() << "no offer " << assetName;
    return *shop->characterGacha->cells.front();
  };
  const auto warned = [&](std::string_view assetName) {
    const Color shown = offer(assetName).textPrice->color();
    // Any third colour is a failure of its own, so a false result really means the normal colour.
    EXPECT_TRUE(shown == kTheme.text.normal || shown == kTheme.text.shortfall);
    return shown == kTheme.text.shortfall;
  };
  const auto buy = [&](std::string_view assetName) {
    return EventSystem::Current().Click(
        *offer(assetName).gameObject().Find("ButtonGacha")->GetComponent<Button>());
  };

  // 100 and 900 summon coupons a summon, 100 and 900 premium coupons.
  user().SetNCoupon(150);
  user().SetPCoupon(0);
  Open();
  ASSERT_TRUE(Click("TabCharacter"));
  // 150 coupons cover the single summon at 100 but not the multi at 900, and no premium coupons
  // cover neither premium offer.
  EXPECT_FALSE(warned("01_normal_single"));
  EXPECT_TRUE(warned("02_normal_multi"));
  EXPECT_TRUE(warned("03_premium_single"));
  EXPECT_TRUE(warned("04_premium_multi"));

  // The colour follows the balance while the tab is open.
  user().SetNCoupon(900);
  // The balance now equals the price exactly, and that counts as enough. The premium single at 100
  // is checked at the same boundary below.
  EXPECT_FALSE(warned("02_normal_multi"));
  user().SetPCoupon(100);
  EXPECT_FALSE(warned("03_premium_single"));
  EXPECT_TRUE(warned("04_premium_multi"));

  // Pressing a price beyond the balance answers as it always has: a toast, nothing paid.
  ASSERT_TRUE(buy("04_premium_multi"));
  EXPECT_THAT(toasts.normal,
              ElementsAre(TextFormat::Format(Localize("message.notenoughcosttype"),
                                             {CommonLogic::GetCostString(CostType::PCoupon)})));
  EXPECT_EQ(user().PCoupon(), 100);
  // Paying for one that is within means warns about the next one at once.
  ASSERT_TRUE(buy("02_normal_multi"));
  // 900 less the price of 900 leaves 0, so both normal offers turn to the warning colour without
  // the tab being reopened.
  EXPECT_EQ(user().NCoupon(), 0);
  EXPECT_TRUE(warned("01_normal_single"));
  EXPECT_TRUE(warned("02_normal_multi"));

  // Changes while the shop is closed show when it opens.
  UICharacterGachaResult& result = *shop->characterGacha->resultView;
  // The draw has to finish before its open-all button is pressed. The limit of 600 steps keeps a
  // stuck draw from hanging the test.
  for (int i = 0; i < 600 && result.IsDrawing(); ++i) test().Step();
  ASSERT_TRUE(EventSystem::Current().Click(*result.objectAllOpenButton->GetComponent<Button>()));
  EventSystem::Current().PressBackKey();  // the result screen
  EventSystem::Current().PressBackKey();  // the shop
  ASSERT_FALSE(IsOpen());
  user().SetNCoupon(100);
  Open();
  ASSERT_TRUE(Click("TabCharacter"));
  EXPECT_FALSE(warned("01_normal_single"));
  EXPECT_TRUE(warned("02_normal_multi"));
}

TEST_F(UIShopTest, AnOffersNameKeepsClearOfItsInfoButton) {
  Open();
  ASSERT_TRUE(Click("TabCharacter"));
  for (UICharacterGachaCell* cell : shop->characterGacha->cells) {
    SCOPED_TRACE(cell->data->assetName);
    const CanvasRect name = RectInCanvas(*cell->textName->gameObject().rectTransform());
    const CanvasRect info = RectInCanvas(*cell->gameObject().Find("ButtonInfo")->rectTransform());
    // Two rectangles are clear of each other when they are separated on at least one axis.
    // Touching edges pass: a name ending at x 200 beside a button starting at 200 is still apart.
    const bool apart = name.max.x <= info.min.x || info.max.x <= name.min.x ||
                       name.max.y <= info.min.y || info.max.y <= name.min.y;
    EXPECT_TRUE(apart);
  }
}

TEST_F(UIShopTest, CurrencyStripFollowsChangesWhileOpenAndCatchesUpWhenOpened) {
  struct Currency {
    const char* name;
    std::function<void(int32_t)> set;
    // A pointer to member, so one loop can read each currency's text from the shop beside the
    // setter that changes it.
    Text* UIShop::*text;
  };
  UserData& record = user();
  const Currency currencies[] = {
      {"gold", [&](int32_t v) { record.SetGold(v); }, &UIShop::textGold},
      {"rebirth points", [&](int32_t v) { record.SetResetPoint(v); }, &UIShop::textRebirthPoint},
      {"amethyst", [&](int32_t v) { record.SetGem(v); }, &UIShop::textAmethyst},
      {"normal coupons", [&](int32_t v) { record.SetNCoupon(v); }, &UIShop::textNCoupon},
      {"premium coupons", [&](int32_t v) { record.SetPCoupon(v); }, &UIShop::textPCoupon},
      {"premium tickets", [&](int32_t v) { record.SetPremiumTicket(v); },
       &UIShop::textPremiumTicket},
  };
  for (const Currency& c : currencies) c.set(1234);
  Open();
  for (const Currency& c : currencies) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ((shop->*c.text)->text(), "1,234");
    c.set(98765);
    // No frame is stepped between the change and this check, so the text must be updated by the
    // setter call itself.
    EXPECT_EQ((shop->*c.text)->text(), "98,765");
  }

  ASSERT_TRUE(Click("Top/CloseButton"));
  for (const Currency& c : currencies) c.set(5);
  for (const Currency& c : currencies) {
    SCOPED_TRACE(c.name);
    // The record already holds 5, but a closed shop keeps its last text. The next opening has to
    // refresh all six.
    EXPECT_EQ((shop->*c.text)->text(), "98,765");
  }
  Open();
  for (const Currency& c : currencies) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ((shop->*c.text)->text(), "5");
  }
}

TEST_F(UIShopTest, AdvertNoticeShowsFromStageFifteen) {
  const std::pair<int32_t, bool> cases[] = {{1, false}, {14, false}, {15, true}, {400, true}};
  for (const auto& [stage, shown] : cases) {
    SCOPED_TRACE(stage);
    // Set while the shop is closed, so each case tests what opening works out. 14 and 15 are the
    // two sides of the limit.
    user().SetLastClearedStage(stage);
    Open();
    EXPECT_EQ(shop->textAD->enabled(), shown);
    // The text is expected even in the cases where the notice is hidden.
    EXPECT_EQ(shop->textAD->text(), Localize("store.adnotice"));
    ASSERT_TRUE(Click("Top/CloseButton"));
  }
}

TEST_F(UIShopTest, FirstFreeGemsPayAtOnceWithATicketAndStartTheCooldown) {
  // The ticket stands in for the video: no network is started here, yet the gems arrive within the
  // click and no loading indicator appears.
  user().SetADSkip(1);
  Open();
  EXPECT_EQ(slot->textDescription->text(), Description(0));
  EXPECT_EQ(slot->textCount->text(), "20");
  EXPECT_TRUE(MarkShown());
  EXPECT_FALSE(TimeShown());

  ASSERT_TRUE(ClickSlot());
  EXPECT_EQ(user().Gem(), UserData::adGemAmount);
  EXPECT_EQ(shop->textAmethyst->text(), "20");
  EXPECT_EQ(user().ADSkip(), 0);
  EXPECT_EQ(user().TodayADGemCount(), 1);
  EXPECT_EQ(user().LastADGemTime(), Now());
  EXPECT_FALSE(MessageMaster::Instance().IsIndicatorShown());
  // The request is logged although the ticket was spent and no video played.
  EXPECT_EQ(GemVideoRequests(), 1);
  EXPECT_EQ(slot->textDescription->text(), Description(1));
  EXPECT_FALSE(MarkShown());
  EXPECT_TRUE(TimeShown());
  EXPECT_EQ(slot->textTime->text(), "03 : 00");
}

TEST_F(UIShopTest, CooldownRefusesAt179SecondsAndAsksForAVideoAt180) {
  StartAdverts(1.0f);
  user().SetLastADGemTime(Now());
  // Well below the daily limit, so only the cooldown can refuse the tap.
  user().SetTodayADGemCount(3);
  Open();
  EXPECT_TRUE(TimeShown());
  EXPECT_FALSE(MarkShown());

  // The count-down reads the server clock: 60.4 s later, 119.6 s are left.
  test().clock().Advance(TimeSpan::FromSeconds(60.4));
  // Stepping a little over a second lets the slot redraw without moving the server clock. 180 less
  // 60.4 leaves 119.6, and the fraction is dropped, giving 01 : 59.
  Seconds(1.05f);
  EXPECT_EQ(slot->textTime->text(), "01 : 59");

  // Brings the total to exactly 179 seconds after the last video, one short of the cooldown.
  test().clock().Advance(TimeSpan::FromSeconds(179.0 - 60.4));
  ASSERT_TRUE(ClickSlot());
  EXPECT_THAT(toasts.normal, ElementsAre(Localize("message.delay")));
  EXPECT_FALSE(MessageMaster::Instance().IsIndicatorShown());
  EXPECT_EQ(Overlay(), nullptr);
  EXPECT_EQ(GemVideoRequests(), 0);
  Seconds(1.05f);
  EXPECT_EQ(slot->textTime->text(), "00 : 01");

  // Now exactly 180 seconds have passed, and the limit itself already allows a new video.
  test().clock().Advance(TimeSpan::FromSeconds(1.0));
  Seconds(1.05f);
  EXPECT_TRUE(MarkShown());
  EXPECT_FALSE(TimeShown());
  ASSERT_TRUE(ClickSlot());
  EXPECT_TRUE(MessageMaster::Instance().IsIndicatorShown());
  EXPECT_NE(Overlay(), nullptr);
  EXPECT_EQ(GemVideoRequests(), 1);
  // Still the single toast from the refused tap; the accepted one adds none.
  EXPECT_EQ(toasts.normal.size(), 1u);
}

TEST_F(UIShopTest, WatchedVideoPaysTheGemsEvenWhenTheShopClosedMeanwhile) {
  StartAdverts(1.0f);
  user().SetGem(7);
  Open();
  ASSERT_TRUE(ClickSlot());
  ASSERT_NE(Overlay(), nullptr);
  EXPECT_TRUE(MessageMaster::Instance().IsIndicatorShown());
  // Long enough for the video to play out and for the reward that follows it. 7 gems plus 20 make
  // 27.
  Seconds(6.0f);
  EXPECT_EQ(Overlay(), nullptr);
  EXPECT_FALSE(MessageMaster::Instance().IsIndicatorShown());
  EXPECT_EQ(user().Gem(), 27);
  EXPECT_EQ(user().TodayADGemCount(), 1);
  EXPECT_EQ(user().LastADGemTime(), Now());
  EXPECT_EQ(slot->textDescription->text(), Description(1));
  EXPECT_TRUE(TimeShown());

  // A second one, 180 s on, whose reward arrives after the shop was closed. The video
  // covers the shop and owns the back key while it plays; the reward comes in the frame
  // after its end, and the back key pressed in between closes the shop.
  test().clock().Advance(TimeSpan::FromSeconds(UserData::adGemCooltime));
  Seconds(1.05f);
  ASSERT_TRUE(ClickSlot());
  ASSERT_NE(Overlay(), nullptr);
  // The press is expected to fail, because the video lies over the close button.
  EXPECT_FALSE(Click("Top/CloseButton"));
  // Stops at the first frame without the overlay, which leaves the gap before the reward in which
  // the shop can be closed. A fixed wait could overshoot it.
  ASSERT_TRUE(RunUntil([] { return Overlay() == nullptr; }, 10.0f));
  ASSERT_EQ(user().Gem(), 27);
  EventSystem::Current().PressBackKey();
  ASSERT_FALSE(IsOpen());
  Seconds(6.0f);
  // 27 plus 20: the reward reaches the user record although the shop that asked for it is closed.
  EXPECT_EQ(user().Gem(), 47);
  EXPECT_EQ(user().TodayADGemCount(), 2);
  Open();
  EXPECT_EQ(slot->textDescription->text(), Description(2));
  // The full three minutes remain, because only scene time has passed since the reward.
  EXPECT_EQ(slot->textTime->text(), "03 : 00");
}

TEST_F(UIShopTest, FailedOrClosedVideoPaysNothing) {
  {
    SCOPED_TRACE("no fill");
    StartAdverts(0.0f);
    // Past the back-off of the failed preload, so that the request really loads and fails.
    test().clock().Advance(TimeSpan::FromSeconds(ADMaster::loadFailBackOffMaxSeconds + 1));
    Open();
    ASSERT_TRUE(ClickSlot());
    EXPECT_TRUE(MessageMaster::Instance().IsIndicatorShown());
    Seconds(0.5f);
    EXPECT_FALSE(MessageMaster::Instance().IsIndicatorShown());
    EXPECT_EQ(user().Gem(), 0);
    EXPECT_EQ(user().TodayADGemCount(), 0);
    EXPECT_TRUE(MarkShown());
    // The refusal during the back-off that failure started: the network-error toast.
    ASSERT_TRUE(ClickSlot());
    Seconds(0.5f);
    EXPECT_FALSE(MessageMaster::Instance().IsIndicatorShown());
    EXPECT_THAT(toasts.normal, ElementsAre(Localize("message.networkerror")));
    EXPECT_EQ(user().Gem(), 0);
    // Both taps are logged, including the one refused during the back-off without a new load.
    EXPECT_EQ(GemVideoRequests(), 2);
  }
  {
    SCOPED_TRACE("closed early");
    // Only the rate is changed, since the network is already running. The clock must then pass the
    // back-off again, or the next tap would be refused like the last one.
    static_cast<HouseAdvertNetwork&>(ADMaster::Instance().Network()).settings().fillRate = 1.0f;
    test().clock().Advance(TimeSpan::FromSeconds(ADMaster::loadFailBackOffMaxSeconds + 1));
    ASSERT_TRUE(ClickSlot());
    Seconds(1.0f);
    ASSERT_NE(Overlay(), nullptr);
    ASSERT_TRUE(EventSystem::Current().Click(*Overlay()->Find("Close")->GetComponent<Button>()));
    // Waits longer than a whole video takes, so a reward that was merely delayed would show up in
    // the checks below.
    Seconds(7.0f);
    EXPECT_EQ(Overlay(), nullptr);
    EXPECT_FALSE(MessageMaster::Instance().IsIndicatorShown());
    EXPECT_EQ(user().Gem(), 0);
    EXPECT_EQ(user().TodayADGemCount(), 0);
    // The mark is back and no time is shown, so a video closed early neither starts the cooldown
    // nor uses up one of the day's videos.
    EXPECT_TRUE(MarkShown());
    EXPECT_FALSE(TimeShown());
  }
}

TEST_F(UIShopTest, TwentyFifthVideoSpendsTheDayUntilTheServerDayRollsOver) {
  // One ticket pays for the last video of the day and the other for the first of the next, so no
  // network is needed.
  user().SetADSkip(2);
  // Exactly one cooldown ago, so the slot is ready at once with 24 of 25 videos used.
  user().SetLastADGemTime(Now().AddSeconds(-UserData::adGemCooltime));
  user().SetTodayADGemCount(UserData::adGemMaximumCount - 1);
  Open();
  EXPECT_EQ(slot->textDescription->text(), Description(24));
  ASSERT_TRUE(ClickSlot());
  EXPECT_EQ(user().Gem(), 20);
  EXPECT_EQ(slot->textDescription->text(), Description(25));
  EXPECT_FALSE(MarkShown());
  EXPECT_FALSE(TimeShown());

  // Spent: taps do nothing at all, even once the cool-down is long over.
  test().clock().Advance(TimeSpan::FromHours(11));
  // Closing and reopening makes the slot work out its state afresh at the new time.
  ASSERT_TRUE(Click("Top/CloseButton"));
  Open();
  EXPECT_FALSE(MarkShown());
  EXPECT_FALSE(TimeShown());
  ASSERT_TRUE(ClickSlot());
  EXPECT_EQ(user().Gem(), 20);
  // The spent slot must not take a ticket either: 2 less the one used for the 25th video leaves 1.
  EXPECT_EQ(user().ADSkip(), 1);
  EXPECT_THAT(toasts.normal, IsEmpty());
  EXPECT_EQ(GemVideoRequests(), 1);

  // 00:00 server time: a new game day.
  test().clock().Advance(TimeSpan::FromHours(1));
  ASSERT_TRUE(Click("Top/CloseButton"));
  Open();
  EXPECT_EQ(slot->textDescription->text(), Description(0));
  EXPECT_TRUE(MarkShown());
  ASSERT_TRUE(ClickSlot());
  // The second ticket adds 20 to the 20 from the day before, while the daily count starts again
  // and reaches 1.
  EXPECT_EQ(user().Gem(), 40);
  EXPECT_EQ(user().TodayADGemCount(), 1);
  EXPECT_EQ(slot->textDescription->text(), Description(1));
}

}  // namespace
}  // namespace vanguard
