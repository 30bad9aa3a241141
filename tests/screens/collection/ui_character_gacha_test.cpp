/*
 * Drives the hero summon tab and its result screen in a test world, from the labels on the offers
 * through odds, payment and reveal to the close rules, chat lines and rare effects. A test either
 * clicks an offer's button or hands a made-up offer straight to PlayGacha, then steps the world
 * until IsDrawing turns false and taps the covered cards. Chance is fixed by replacing the random
 * source with a queue of values, where a hero normally takes two: a grade roll, then an index into
 * that grade's heroes. Chat, review prompt and audio are replaced by recorders that the tests read
 * afterwards. Hero counts, balances and preferences live in shared instances outside the tab, so
 * tests set the values they depend on before drawing.
 */
#include "screens/collection/ui_character_gacha.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "battle/game_scene_fixture.h"
#include "definitions/character_data.h"
#include "definitions/character_drop_data.h"
#include "definitions/common_logic.h"
#include "definitions/game_definitions.h"
#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/platform.h"
#include "engine/preferences_store.h"
#include "engine/random.h"
#include "engine/rect_transform.h"
#include "engine/scripted_random.h"
#include "engine/subscription.h"
#include "engine/text_format.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "online/chat_client.h"
#include "online/chat_master.h"
#include "online/server_master.h"
#include "presentation/sprite_master.h"
#include "progress/accessibility_settings.h"
#include "progress/character_info.h"
#include "progress/save_keys.h"
#include "progress/user_data.h"
#include "screens/collection/ui_character_gacha_cell.h"
#include "screens/collection/ui_character_gacha_result.h"
#include "screens/collection/ui_character_gacha_result_cell.h"
#include "screens/common/escape_action.h"
#include "screens/common/screen_layout.h"
#include "screens/common/ui_alert_popup.h"
#include "screens/play/ui_main.h"
#include "support/recording_audio_output.h"
#include "support/recording_chat_client.h"
#include "support/recording_review_prompt.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

// A popup under the summon result on the back-button stack, as the shop is.
struct LowerPopup {
  bool BackButtonClicked() {
    ++presses;
    return true;
  }
  // Stays 0 while the result screen on top takes the back presses, and reaches 1 once that screen
  // has left the stack.
  int presses = 0;
};

// The four weights are relative shares, not percentages that must add up to 100: 1, 0, 0, 0 gives
// only grade 1, just as 100, 0, 0, 0 would. The tests use a single non-zero weight to force a
// grade without having to script the roll.
CharacterDropData Offer(int32_t count, float g1, float g2, float g3, float g4) {
  CharacterDropData offer;
  offer.assetName = "test_offer";
  offer.nameKey = "gacha.normal10.name";
  offer.costType = CostType::NCoupon;
  offer.price = 100;
  offer.count = count;
  offer.grade_1 = g1;
  offer.grade_2 = g2;
  offer.grade_3 = g3;
  offer.grade_4 = g4;
  return offer;
}

// The tab inside a page the size of the shop's, with no battle running, so that a
// scripted random source is read by the summons alone.
class UICharacterGachaTest : public ::testing::Test {
 protected:
  // The body runs after the members below are built, so the tab already exists when the prompt is
  // registered, while chat echo is switched off before a test can join the channel.
  UICharacterGachaTest() {
    ReviewPrompt::Register(&review);
    chat.options().echo = false;
  }
  // Runs before the members are destroyed, so the prompt registry is cleared while the review
  // object is still alive and does not keep a pointer to it.
  ~UICharacterGachaTest() override { ReviewPrompt::Register(nullptr); }

  UserData& user() { return UserData::Instance(); }
  // Dereferences without a check. The tab's resultView turns null once the result screen is
  // destroyed, so this must not be called after that.
  UICharacterGachaResult& result() { return *tab.resultView; }
  // Returns a reference and so cannot signal a miss with null; a wrong asset name throws, and the
  // message carries the name.
  UICharacterGachaCell& OfferCell(std::string_view assetName) {
    for (UICharacterGachaCell* cell : tab.cells)
      if (cell->data->assetName == assetName) return *cell;
    throw std::logic_error("no offer " + std::string(assetName));
  }
  bool Click(Button& button) { return EventSystem::Current().Click(button); }
  // True means that the click landed on the button, not that the purchase went through: a refused
  // purchase returns true as well. The cell has to be scrolled into view first, since the click
  // goes through the event system.
  bool Buy(std::string_view assetName) {
    return Click(*OfferCell(assetName).gameObject().Find("ButtonGacha")->GetComponent<Button>());
  }
  bool Tap(UICharacterGachaResultCell& cell) { return Click(*cell.button); }
  bool ClickOpenAll() { return Click(*result().objectAllOpenButton->GetComponent<Button>()); }
  bool ClickClose() { return Click(*result().closeButton->GetComponent<Button>()); }

  // The reference is taken before the pointer is moved; moving a unique_ptr leaves the object at
  // its address, so the caller can still ask how many values remain. Random owns the source from
  // then on, so a reference from an earlier call should not be used once a new script is set.
  ScriptedRandom& Script(std::initializer_list<ScriptedRandom::Value> values) {
    auto source = std::make_unique<ScriptedRandom>(values);
    ScriptedRandom& scripted = *source;
    Random::SetSource(std::move(source));
    return scripted;
  }
  // Keeps the order of the character list, so an index scripted as the second random value of a
  // draw names the same hero as that index in this vector.
  static std::vector<const CharacterData*> HeroesOfGrade(int32_t grade) {
    std::vector<const CharacterData*> heroes;
    for (const CharacterData* hero : UserData::Instance().CharacterDataList())
      if (hero->grade == grade) heroes.push_back(hero);
    return heroes;
  }
  // Hands out the live record, so a test can write count and awaken directly to set up a starting
  // state.
  CharacterInfo& Info(int32_t id) {
    for (CharacterInfo* info : user().Characters())
      if (info->id == id) return *info;
    throw std::logic_error("no hero " + std::to_string(id));
  }
  // Sums over all heroes, so a draw raises the total by exactly one whichever hero comes out.
  int32_t Copies() {
    int32_t total = 0;
    for (const CharacterInfo* info : user().Characters()) total += info->count;
    return total;
  }
  // Converts at 60 steps to the second. The added half rounds to the nearest step, so 0.55 s gives
  // 33 steps even if the float product falls just below 33.
  void Seconds(float seconds) { world.Step(static_cast<int>(seconds * 60.0f + 0.5f)); }
  // Joins the chat channel as the main screen does, so that announcements go out.
  void JoinChat() {
    ChatMaster::Instance().Initialize();
    world.Step(3);
    // A fatal assertion inside a helper leaves only the helper. The calling test carries on, so a
    // failed join is usually followed by further failures there.
    ASSERT_EQ(ChatMaster::Instance().State(), ChatClient::State::ConnectedToFrontEnd);
  }
  // Gives an empty list both when no client was made and when a client published nothing; a test
  // that must tell the two apart checks chat.made() as well.
  std::vector<std::string> Announced() {
    std::vector<std::string> lines;
    if (chat.latest() == nullptr) return lines;
    for (const auto& line : chat.latest()->published) lines.push_back(line.message);
    return lines;
  }
  void FinishDraw() {
    // The limit of 600 steps, ten seconds at 60 a second, turns a draw that does not finish into a
    // failed assertion instead of a hang.
    for (int i = 0; i < 600 && result().IsDrawing(); ++i) world.Step();
    ASSERT_FALSE(result().IsDrawing());
  }
  // Covers only the ten pooled cells of a multi-summon. A single summon uses the separate
  // result().cell, so this list stays empty for it.
  std::vector<std::size_t> Shown() {
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < result().cells.size(); ++i)
      if (result().cells[i]->gameObject().activeSelf()) shown.push_back(i);
    return shown;
  }

  // Members are built in this order and destroyed in reverse. The world comes first because the
  // objects below are created in it, and the sprite master precedes the tab because the offer
  // cells show its cost icons.
  TestWorld world;
  SpriteMaster& sprites = GameObject::Create("SpriteMaster").AddComponent<SpriteMaster>();
  RecordingReviewPrompt review;
  RecordingChatClient::Factory chat;
  Canvas& canvas = ScreenLayout::CreateCanvas("UIMain", 10);
  GameObject& page =
      ScreenLayout::CreateElement("CharacterView", canvas.gameObject(), {0, -155}, {750, 950});
  UICharacterGacha& tab = UICharacterGacha::Create(page);
};

// The texts are derived from the offer data: a count of 10 gives the plural "heroes", a count of 1
// the singular, and the price 2700 is shown with a thousands separator. The result screen is built
// along with the tab but starts hidden.
TEST_F(UICharacterGachaTest, OfferCellsShowTheirOffers) {
  const auto& offers = GameDefinitions::Shared().CharacterDropDataList();
  ASSERT_EQ(tab.cells.size(), offers.size());
  ASSERT_EQ(result().cells.size(), 10u);  // the largest authored multi-summon
  const UICharacterGachaCell& amethyst = OfferCell("06_amethyst_multi");
  EXPECT_EQ(amethyst.textName->text(), "Amethyst Summon x10");
  EXPECT_EQ(amethyst.textDescription->text(), "Summons 10 heroes");
  EXPECT_EQ(OfferCell("05_amethyst_single").textDescription->text(), "Summons 1 hero");
  EXPECT_EQ(amethyst.textPrice->text(), "2,700");
  EXPECT_EQ(amethyst.imageCost->sprite(), SpriteMaster::instance->GetCost(CostType::Gem));
  EXPECT_EQ(OfferCell("07_heroic_ticket").textPrice->text(), "1");
  EXPECT_FALSE(result().gameObject().activeSelf());
}

TEST_F(UICharacterGachaTest, GradeBandsAtTheirBoundaries) {
  // 70, 25, 4.5, 0.5 become 70000, 25000, 4500, 500 out of 100000.
  const CharacterDropData offer = Offer(1, 70.0f, 25.0f, 4.5f, 0.5f);
  struct Case {
    int32_t roll;
    int32_t grade;
  };
  // The bands end at the running sums 70000, 95000 and 99500, and each upper end is exclusive:
  // 69999 is still grade 1, while 70000 is the first roll of grade 2. The cases sit on both sides
  // of each edge and at both ends of the range.
  for (const Case c : {Case{0, 1}, Case{69999, 1}, Case{70000, 2}, Case{94999, 2}, Case{95000, 3},
                       Case{99499, 3}, Case{99500, 4}, Case{99999, 4}}) {
    ScriptedRandom& scripted = Script({c.roll, 0});
    const CharacterData* hero = UICharacterGachaResult::GetRandomCharacter(offer);
    ASSERT_NE(hero, nullptr) << c.roll;
    EXPECT_EQ(hero->grade, c.grade) << "roll " << c.roll;
    EXPECT_EQ(hero, HeroesOfGrade(c.grade).front()) << "roll " << c.roll;
    // An empty script proves that the draw read exactly the two values, the grade roll and the
    // hero index.
    EXPECT_EQ(scripted.Remaining(), 0u);
  }
}

TEST_F(UICharacterGachaTest, HeroPickedUniformlyAmongTheGradeInListOrder) {
  const std::vector<const CharacterData*> legends = HeroesOfGrade(4);
  ASSERT_GE(legends.size(), 2u);
  const auto last = static_cast<int32_t>(legends.size() - 1);
  // 99999 is the top roll and lands in grade 4. The second value is the highest valid index, so
  // getting the last legend back shows that the list is neither shortened nor reordered.
  Script({99999, last});
  EXPECT_EQ(UICharacterGachaResult::GetRandomCharacter(Offer(1, 70, 25, 4.5f, 0.5f)),
            legends.back());
  // Heroes of every class take part.
  bool mixed = false;
  for (const CharacterData* hero : legends) mixed |= hero->type != legends.front()->type;
  EXPECT_TRUE(mixed);
}

TEST_F(UICharacterGachaTest, ZeroWeightsDrawGradeTwoAndTinyWeightsCountAsZero) {
  // No grade roll at all when every weight is zero: only the hero index is drawn.
  ScriptedRandom& scripted = Script({0});
  // The scripted value must survive this call, since the fallback to grade 2 reads no random
  // number. The next call then uses it up as the hero index.
  EXPECT_EQ(UICharacterGachaResult::GetRandomGrade(Offer(1, 0, 0, 0, 0)), 2);
  EXPECT_EQ(scripted.Remaining(), 1u);
  EXPECT_EQ(UICharacterGachaResult::GetRandomCharacter(Offer(1, 0, 0, 0, 0))->grade, 2);

  // 0.0009 truncates to 0, so the whole range (1000) belongs to grade 3.
  Script({0});
  // A roll of 0 belongs to the first band that is not empty. Had grade 1 kept even one unit of
  // weight, this roll would have returned 1.
  EXPECT_EQ(UICharacterGachaResult::GetRandomGrade(Offer(1, 0.0009f, 0, 1.0f, 0.0009f)), 3);
  Script({0});
  // Once the only weight has been truncated to 0, the offer is treated like one with all weights
  // zero and falls back to grade 2.
  EXPECT_EQ(UICharacterGachaResult::GetRandomGrade(Offer(1, 0.0009f, 0, 0, 0)), 2);
}

TEST_F(UICharacterGachaTest, ShortBalanceRefusesWithToastAndDrawsNothing) {
  // One coupon short of the 900 that the next test spends, so this checks the boundary of the
  // balance test.
  user().SetNCoupon(899);
  const int32_t copies = Copies();
  EXPECT_TRUE(Buy("02_normal_multi"));
  EXPECT_EQ(user().NCoupon(), 899);
  EXPECT_EQ(Copies(), copies);
  EXPECT_FALSE(result().gameObject().activeSelf());
  ASSERT_EQ(world.toasts().normal.size(), 1u);
  EXPECT_EQ(world.toasts().normal.back(),
            "Not enough " + CommonLogic::GetCostString(CostType::NCoupon) + ".");
}

TEST_F(UICharacterGachaTest, PaysInFullBeforeTheFirstHeroAndCreditsEachAsDrawn) {
  user().SetNCoupon(900);
  const int32_t copies = Copies();
  int32_t copiesWhenPaid = -1;
  // The callback notes how many copies exist at the moment the balance changes. It is subscribed
  // after SetNCoupon, so it sees only the purchase, and the starting -1 would remain if no change
  // were announced.
  Subscription paid =
      UserData::NCouponChanged.Subscribe([&](int32_t) { copiesWhenPaid = Copies(); });
  ASSERT_TRUE(Buy("02_normal_multi"));
  EXPECT_EQ(copiesWhenPaid, copies);
  EXPECT_EQ(user().NCoupon(), 0);
  EXPECT_TRUE(result().gameObject().activeSelf());
  EXPECT_FALSE(result().closeButton->activeSelf());
  EXPECT_FALSE(result().objectAllOpenButton->activeSelf());
  EXPECT_TRUE(world.toasts().normal.empty());

  // One hero at a time: the credited copies grow with the revealed cells.
  std::vector<int32_t> seen;
  while (result().IsDrawing()) {
    const auto gained = Copies() - copies;
    // Records each new total once. Reaching at least five different totals by the end shows that
    // heroes are credited over time and not in one batch.
    if (seen.empty() || seen.back() != gained) seen.push_back(gained);
    // A hero is credited first and its card appears after a wait, so there may be fewer cards than
    // credited copies but not more.
    EXPECT_LE(Shown().size(), static_cast<std::size_t>(gained));
    world.Step();
  }
  EXPECT_EQ(Copies() - copies, 10);
  EXPECT_GE(seen.size(), 5u);
  EXPECT_EQ(Shown().size(), 10u);
  EXPECT_TRUE(result().objectAllOpenButton->activeSelf());
  EXPECT_FALSE(result().closeButton->activeSelf());
  EXPECT_FALSE(result().cell->gameObject().activeSelf());
}

TEST_F(UICharacterGachaTest, DrawnHeroBecomesOwnedOrGainsACopy) {
  const std::vector<const CharacterData*> epics = HeroesOfGrade(3);
  ASSERT_GE(epics.size(), 2u);
  // One epic made owned, another left unowned.
  const int32_t ownedIndex = 0;
  const int32_t unownedIndex = 1;
  CharacterInfo* owned = &Info(epics[ownedIndex]->id);
  CharacterInfo* unowned = &Info(epics[unownedIndex]->id);
  if (!owned->IsOwned()) user().AddCharacter(*owned, 1);
  ASSERT_FALSE(unowned->IsOwned());
  const int32_t ownedBefore = owned->count;

  const CharacterDropData offer = Offer(2, 0, 0, 1, 0);
  // Two pairs of grade roll and hero index. Grade 3 holds the only weight, so a roll of 0 selects
  // it; index 1 then gives the unowned epic first and index 0 the owned one second.
  Script({0, unownedIndex, 0, ownedIndex});
  result().PlayGacha(offer);
  EXPECT_EQ(unowned->count, 1);  // credited at once, before its cell shows
  EXPECT_TRUE(unowned->IsOwned());
  EXPECT_TRUE(Shown().empty());
  FinishDraw();
  EXPECT_EQ(owned->count, ownedBefore + 1);
  EXPECT_EQ(result().cells[0]->data, epics[static_cast<std::size_t>(unownedIndex)]);
  // The save has it too.
  EXPECT_EQ(Platform::Preferences().GetInt(SaveKeys::Of(SaveKeys::countKey, unowned->id)), 1);
}

TEST_F(UICharacterGachaTest, SingleSummonWaitsByGradeAndClosesAfterTheTap) {
  user().SetPremiumTicket(1);
  const std::vector<const CharacterData*> legends = HeroesOfGrade(4);
  tab.scrollView->SetVerticalNormalizedPosition(0.0f);  // the last offer is below the fold
  Script({99999, 0});  // the heroic offer's 85 / 15 split: the top of the range is grade 4
  ASSERT_TRUE(Buy("07_heroic_ticket"));
  EXPECT_EQ(user().PremiumTicket(), 0);
  // 33 steps, just short of the wait for grade 4. The further 0.1 s below brings the total to 0.65
  // s and past it.
  Seconds(0.55f);
  EXPECT_FALSE(result().cell->gameObject().activeSelf());  // grade 4 waits 0.6 s
  Seconds(0.1f);
  ASSERT_TRUE(result().cell->gameObject().activeSelf());
  EXPECT_FALSE(result().IsDrawing());
  EXPECT_EQ(result().cell->data, legends.front());
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(result().cell->textName->text(), Localize(legends.front()->model->assetName));
  EXPECT_FALSE(result().cell->IsOpened());

  // Time alone does not uncover the card or bring up a button. A single summon has no open-all
  // button, and the close button waits for the tap.
  Seconds(2.0f);
  EXPECT_FALSE(result().objectAllOpenButton->activeSelf());
  EXPECT_FALSE(result().closeButton->activeSelf());
  ASSERT_TRUE(Tap(*result().cell));
  EXPECT_TRUE(result().cell->IsOpened());
  EXPECT_TRUE(result().closeButton->activeSelf());
  EXPECT_FALSE(result().objectAllOpenButton->activeSelf());
}

TEST_F(UICharacterGachaTest, CoverFliesOffUpFromTheFirstRowAndDownFromTheOthers) {
  Script({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  result().PlayGacha(Offer(10, 1, 0, 0, 0));
  FinishDraw();
  UICharacterGachaResultCell& top = *result().cells[0];
  UICharacterGachaResultCell& bottom = *result().cells[9];
  ASSERT_TRUE(top.isFirstLine);
  ASSERT_FALSE(bottom.isFirstLine);
  EXPECT_TRUE(top.imageFront->gameObject().activeSelf());
  ASSERT_TRUE(Tap(top));
  ASSERT_TRUE(Tap(bottom));
  // Nine steps in, the covers are still on their way and visible. After the further 0.2 s they
  // have arrived 500 units from where they started and are switched off.
  Seconds(0.15f);
  EXPECT_TRUE(top.imageFront->gameObject().activeSelf());
  EXPECT_GT(top.imageFront->rectTransform()->anchoredPosition().y, 0.0f);
  EXPECT_LT(bottom.imageFront->rectTransform()->anchoredPosition().y, 0.0f);
  Seconds(0.2f);
  EXPECT_FALSE(top.imageFront->gameObject().activeSelf());
  EXPECT_FALSE(bottom.imageFront->gameObject().activeSelf());
  EXPECT_FLOAT_EQ(top.imageFront->rectTransform()->anchoredPosition().y, 500.0f);
  EXPECT_FLOAT_EQ(bottom.imageFront->rectTransform()->anchoredPosition().y, -500.0f);
  // Set again, the cell is covered once more.
  result().cells[0]->SetCell(*HeroesOfGrade(2).front());
  EXPECT_TRUE(top.imageFront->gameObject().activeSelf());
  EXPECT_FLOAT_EQ(top.imageFront->rectTransform()->anchoredPosition().y, 0.0f);
  EXPECT_FALSE(top.IsOpened());
}

TEST_F(UICharacterGachaTest, CloseButtonRule) {
  // Three of the ten cells: the rest stay hidden and empty, with nothing to uncover.
  const CharacterDropData offer = Offer(3, 1, 0, 0, 0);
  result().PlayGacha(offer);
  ASSERT_TRUE(result().IsDrawing());
  // Tapping what has been revealed while heroes are still to come never brings it up.
  for (int i = 0; i < 600 && result().IsDrawing(); ++i) {
    // Shown is read afresh on each step, so cards opened earlier are tapped again along with the
    // new ones. Neither kind of tap may bring up the close button during the draw.
    for (std::size_t c : Shown()) Tap(*result().cells[c]);
    EXPECT_FALSE(result().closeButton->activeSelf());
    world.Step();
  }
  EXPECT_EQ(Shown(), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_TRUE(result().objectAllOpenButton->activeSelf());
  // Every hero was uncovered during the draw, so the next tap on any of them shows it.
  EXPECT_FALSE(result().closeButton->activeSelf());
  ASSERT_TRUE(Tap(*result().cells[2]));
  EXPECT_TRUE(result().closeButton->activeSelf());

  // A fresh draw hides it again; uncovering the cells one by one shows it after the last.
  result().PlayGacha(offer);
  EXPECT_FALSE(result().closeButton->activeSelf());
  FinishDraw();
  // The middle card is left for last, which shows that the rule looks at whether all cards are
  // open and not at whether the last one was tapped.
  ASSERT_TRUE(Tap(*result().cells[0]));
  ASSERT_TRUE(Tap(*result().cells[2]));
  EXPECT_FALSE(result().closeButton->activeSelf());
  ASSERT_TRUE(Tap(*result().cells[1]));
  EXPECT_TRUE(result().closeButton->activeSelf());

  // Open-all shows it at once.
  result().PlayGacha(offer);
  FinishDraw();
  ASSERT_TRUE(ClickOpenAll());
  // Goes over all ten cells, so the seven that this draw left hidden must report themselves as
  // opened too; otherwise they would hold back the close button.
  for (const UICharacterGachaResultCell* cell : result().cells) EXPECT_TRUE(cell->IsOpened());
  EXPECT_TRUE(result().closeButton->activeSelf());
}

TEST_F(UICharacterGachaTest, BackKeyIsConsumedUntilTheCloseButtonShows) {
  LowerPopup shop;
  // Added before the draw starts, so that the result screen lands above it on the stack and gets
  // the back key first.
  EscapeAction::Instance().AddEscapeAction({&shop, &LowerPopup::BackButtonClicked});
  result().PlayGacha(Offer(10, 1, 0, 0, 0));
  Seconds(0.3f);
  EventSystem::Current().PressBackKey();
  EXPECT_TRUE(result().gameObject().activeSelf());
  EXPECT_TRUE(result().IsDrawing());
  FinishDraw();
  EventSystem::Current().PressBackKey();  // waiting for uncovering
  EXPECT_TRUE(result().gameObject().activeSelf());
  EXPECT_EQ(shop.presses, 0);

  ASSERT_TRUE(ClickOpenAll());
  EventSystem::Current().PressBackKey();
  EXPECT_FALSE(result().gameObject().activeSelf());
  EXPECT_EQ(shop.presses, 0);
  // Hidden, the result is off the stack: the next press reaches the shop.
  EventSystem::Current().PressBackKey();
  EXPECT_EQ(shop.presses, 1);
  // The back key does not ask for the review; only the close button does.
  EXPECT_EQ(review.requestCount, 0);
}

TEST_F(UICharacterGachaTest, FirstCloseAsksForTheReviewOnce) {
  // The second round closes with the review key already in the preferences, so the request count
  // has to stay at 1.
  for (int round = 0; round < 2; ++round) {
    result().PlayGacha(Offer(1, 1, 0, 0, 0));
    FinishDraw();
    ASSERT_TRUE(Tap(*result().cell));
    ASSERT_TRUE(ClickClose());
    EXPECT_FALSE(result().gameObject().activeSelf());
    EXPECT_EQ(review.requestCount, 1) << "round " << round;
    EXPECT_TRUE(Platform::Preferences().HasKey(SaveKeys::inAppReview));
  }
}

TEST_F(UICharacterGachaTest, AtMostThreeGradeFourAnnouncementsPerRun) {
  ServerMaster::Instance().nickname = "Vanguard^7";
  JoinChat();
  const std::vector<const CharacterData*> legends = HeroesOfGrade(4);
  // Ten legends and nothing else: grade roll then hero index, ten times.
  Script({0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // Index 1 in the second pair makes cells[1] the second legend while the other nine are the
  // first, so the announced name shows which card it came from.
  result().PlayGacha(Offer(10, 0, 0, 0, 1));
  FinishDraw();
  EXPECT_TRUE(Announced().empty());  // nothing before the reveal

  ASSERT_TRUE(Tap(*result().cells[1]));
  ASSERT_EQ(Announced().size(), 1u);
  // The line is four parts joined by plus signs: a marker, the nickname as typed, the model's
  // asset name and a message key. The asset name and the key go out unlocalized.
  EXPECT_EQ(Announced()[0], "_isSpecial_+Vanguard^7+" + legends[1]->model->assetName +
                                "+message.specialgachagrade4");
  EXPECT_EQ(chat.latest()->published[0].channel, ChatMaster::defaultChannelName);
  // Opening an opened cell again is a no-op.
  ASSERT_TRUE(Tap(*result().cells[1]));
  EXPECT_EQ(Announced().size(), 1u);

  ASSERT_TRUE(ClickOpenAll());
  // Open-all uncovers nine more legends, but one line has already gone out, so only two more
  // follow before the limit of three.
  EXPECT_EQ(Announced().size(), 3u);
  EXPECT_EQ(user().sendMessageCount, 3);
}

TEST_F(UICharacterGachaTest, LowerGradesAreNeverAnnounced) {
  // Chat is connected first, so the empty list below is due to the grade and not to a missing
  // channel.
  JoinChat();
  Script({0, 0, 0, 0, 0, 0});
  result().PlayGacha(Offer(3, 0, 0, 1, 0));
  FinishDraw();
  ASSERT_TRUE(ClickOpenAll());
  EXPECT_TRUE(Announced().empty());
  EXPECT_EQ(user().sendMessageCount, 0);
}

TEST_F(UICharacterGachaTest, ARevealWithoutChatStillCountsAndNeverWaits) {
  // No connection at all (a headless run): the reveal goes on and the line is dropped.
  Script({0, 0});
  result().PlayGacha(Offer(1, 0, 0, 0, 1));
  FinishDraw();
  ASSERT_TRUE(Tap(*result().cell));
  EXPECT_TRUE(result().closeButton->activeSelf());
  // The count goes up with the reveal and not with delivery: no chat client was even made here,
  // yet the announcement is counted.
  EXPECT_EQ(user().sendMessageCount, 1);
  EXPECT_EQ(chat.made(), 0);
}

TEST_F(UICharacterGachaTest, EachRevealSaysNewOrDuplicateAndTheCopiesTowardTheNextAwakening) {
  const CharacterData& hero = *HeroesOfGrade(1).front();
  const int32_t firstStep = CharacterData::AwakenRequiredCount(1, 0);
  const int32_t secondStep = CharacterData::AwakenRequiredCount(1, 1);
  struct Case {
    int32_t heldBefore;
    int32_t awaken;
    const char* marker;
    std::string copies;
  };
  // The held count leaves out the copy about to be drawn: holding 1 shows 2 of firstStep, and
  // holding firstStep - 1 completes the step and switches to the ready text. In the fourth case
  // firstStep + 1 held plus 1 drawn, less the firstStep already used, leaves 2. The second case
  // needs firstStep to be above 2, or it would show the ready text as well.
  const Case cases[] = {
      {0, 0, "ui.gacha.new", TextFormat::Format(Localize("ui.gacha.copies"), {1, firstStep})},
      {1, 0, "ui.gacha.duplicate", TextFormat::Format(Localize("ui.gacha.copies"), {2, firstStep})},
      {firstStep - 1, 0, "ui.gacha.duplicate", Localize("ui.gacha.awakenready")},
      // The first step used its copies: what is left counts toward the second.
      {firstStep + 1, 1, "ui.gacha.duplicate",
       TextFormat::Format(Localize("ui.gacha.copies"), {2, secondStep})},
      {900, UserData::characterMaxiumAwaken, "ui.gacha.duplicate", Localize("ui.gacha.awakenmax")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heldBefore);
    // Both fields are set in each round because the record is shared, and the previous round has
    // left its own count and awakening there.
    Info(hero.id).count = c.heldBefore;
    Info(hero.id).awaken = c.awaken;
    Script({0, 0});
    result().PlayGacha(Offer(1, 1, 0, 0, 0));
    FinishDraw();
    ASSERT_EQ(result().cell->data, &hero);
    ASSERT_TRUE(Tap(*result().cell));
    EXPECT_EQ(result().cell->textMarker->text(), Localize(c.marker));
    EXPECT_EQ(result().cell->textCopies->text(), c.copies);
    EXPECT_TRUE(result().cell->textCopies->gameObject().activeInHierarchy());
    ASSERT_TRUE(ClickClose());
  }

  // The same hero twice in one draw: each card counts as of its own draw.
  Info(hero.id).count = 0;
  Info(hero.id).awaken = 0;
  Script({0, 0, 0, 0});
  result().PlayGacha(Offer(2, 1, 0, 0, 0));
  FinishDraw();
  // Both copies are credited by now, yet the first card must still say new. The texts therefore
  // have to be fixed when a hero is drawn, not when its card is opened.
  ASSERT_TRUE(ClickOpenAll());
  EXPECT_EQ(result().cells[0]->textMarker->text(), Localize("ui.gacha.new"));
  EXPECT_EQ(result().cells[1]->textMarker->text(), Localize("ui.gacha.duplicate"));
  EXPECT_EQ(result().cells[1]->textCopies->text(),
            TextFormat::Format(Localize("ui.gacha.copies"), {2, firstStep}));
}

TEST_F(UICharacterGachaTest, TheTapHintShowsWhileAHeroWaitsBehindItsCover) {
  GameObject& hint = result().textTapHint->gameObject();
  Script({0, 0, 0, 0, 0, 0});
  result().PlayGacha(Offer(3, 1, 0, 0, 0));
  EXPECT_FALSE(hint.activeSelf());  // nothing drawn yet
  // Seven steps are enough for the first grade 1 card to appear but not for the second, which the
  // count of exactly one relies on.
  Seconds(0.12f);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_TRUE(hint.activeSelf());
  FinishDraw();
  ASSERT_TRUE(Tap(*result().cells[0]));
  ASSERT_TRUE(Tap(*result().cells[2]));
  EXPECT_TRUE(hint.activeSelf());  // one still covered
  ASSERT_TRUE(Tap(*result().cells[1]));
  EXPECT_FALSE(hint.activeSelf());
  ASSERT_TRUE(ClickClose());

  Script({0, 0});
  result().PlayGacha(Offer(1, 1, 0, 0, 0));
  FinishDraw();
  EXPECT_TRUE(hint.activeSelf());
  ASSERT_TRUE(Tap(*result().cell));
  EXPECT_FALSE(hint.activeSelf());
}

TEST_F(UICharacterGachaTest, TheRarestGradeFlashesSoundsAndLingersOnceHoweverManyOpen) {
  RecordingAudioOutput output;
  // Registering hands back the output that was active before. It is put back at the end of the
  // test because the recorder is a local object.
  AudioOutput* previous = AudioOutput::Register(&output);
  GameObject& flash = result().imageFlash->gameObject();
  const auto heard = [&output](const std::string& clip) {
    return std::count(output.started.begin(), output.started.end(), clip);
  };

  // A lower grade: no moment.
  Script({0, 0});
  result().PlayGacha(Offer(1, 0, 1, 0, 0));
  FinishDraw();
  ASSERT_TRUE(Tap(*result().cell));
  EXPECT_FALSE(flash.activeSelf());
  EXPECT_FALSE(result().cell->objectRareBanner->activeSelf());
  EXPECT_EQ(heard("gachaopen"), 0);
  ASSERT_TRUE(ClickClose());

  // Three legends and seven commons opened at once: one flash, one sound, three banners.
  Script({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  CharacterDropData mixed = Offer(10, 1, 0, 0, 0);
  result().PlayGacha(mixed);
  FinishDraw();
  // The draw itself gives ten commons. Setting three cells again afterwards puts legends behind
  // fresh covers, at positions known in advance and without another draw.
  for (const std::size_t i : {std::size_t{2}, std::size_t{5}, std::size_t{8}}) {
    result().cells[i]->SetCell(*HeroesOfGrade(4).front());
  }
  UICharacterGachaResultCell& legend = *result().cells[5];
  // The resting scale is read before the card opens, so that the swelling and the return can be
  // measured against it.
  const float scale = legend.gameObject().transform().localScale().x;
  ASSERT_TRUE(ClickOpenAll());
  EXPECT_TRUE(flash.activeSelf());
  EXPECT_EQ(heard("gachaopen"), 1);
  int banners = 0;
  for (UICharacterGachaResultCell* cell : result().cells)
    banners += cell->objectRareBanner->activeSelf() ? 1 : 0;
  EXPECT_EQ(banners, 3);
  // After the cover is off the card swells, and settles back where it was.
  Seconds(UICharacterGachaResultCell::coverSeconds + 0.2f);
  // Taken 0.2 s after the cover has gone, while the card is more than 5 percent larger than at
  // rest. The last checks compare it, and the common card at index 4, with the resting scale.
  EXPECT_GT(legend.gameObject().transform().localScale().x, scale * 1.05f);
  EXPECT_FALSE(flash.activeSelf());  // a flash is brief
  Seconds(UICharacterGachaResultCell::rareRevealSeconds);
  EXPECT_FLOAT_EQ(legend.gameObject().transform().localScale().x, scale);
  EXPECT_FLOAT_EQ(result().cells[4]->gameObject().transform().localScale().x, scale);
  AudioOutput::Register(previous);
}

TEST_F(UICharacterGachaTest, ReducedMotionKeepsTheRarestRevealStillButNotSilent) {
  RecordingAudioOutput output;
  AudioOutput* previous = AudioOutput::Register(&output);
  AccessibilitySettings::SetReducedMotion(true);
  Script({0, 0});
  result().PlayGacha(Offer(1, 0, 0, 0, 1));
  FinishDraw();
  const float scale = result().cell->gameObject().transform().localScale().x;
  ASSERT_TRUE(Tap(*result().cell));
  EXPECT_FALSE(result().imageFlash->gameObject().activeSelf());
  EXPECT_TRUE(output.Heard("gachaopen"));
  EXPECT_TRUE(result().cell->objectRareBanner->activeSelf());
  // The same moment at which the test above finds the card enlarged; with reduced motion it must
  // still have its resting scale. The sound and the banner remain, and only the flash and the
  // swelling are dropped.
  Seconds(UICharacterGachaResultCell::coverSeconds + 0.2f);
  EXPECT_FLOAT_EQ(result().cell->gameObject().transform().localScale().x, scale);
  AudioOutput::Register(previous);
}

TEST_F(UICharacterGachaTest, ResultScreenGoesWithTheTabInEitherOrder) {
  // The result screen is a separate object, looked up by name below, and must go when its tab
  // goes. The fixture's tab and result() are unusable from here on, so the second half builds a
  // tab of its own.
  GameObject::Destroy(&tab.gameObject());
  world.Step();
  EXPECT_EQ(GameObject::FindInScenes("UICharacterGachaResult"), nullptr);

  // The result screen gone first (as a scene unload may take it) leaves the tab safe.
  UICharacterGacha& second = UICharacterGacha::Create(page);
  GameObject::Destroy(&second.resultView->gameObject());
  world.Step();
  // The tab's pointer has to read as null after its target is destroyed, so that destroying the
  // tab next does not reach for a dead object.
  EXPECT_EQ(second.resultView, nullptr);
  GameObject::Destroy(&second.gameObject());
  world.Step();
}

// Inside the real game scene, where the main screen's alert popup answers the info button.
class UICharacterGachaSceneTest : public GameSceneTest {};

TEST_F(UICharacterGachaSceneTest, InfoButtonShowsTheOfferDescription) {
  // Has to come first: the lines below dereference UIMain::Instance() to find the parent for the
  // page and, later, the alert popup.
  StartGame();
  GameObject& page = ScreenLayout::CreateElement("CharacterView", UIMain::Instance()->gameObject(),
                                                 {0, -155}, {750, 950});
  UICharacterGacha& tab = UICharacterGacha::Create(page);
  UICharacterGachaCell& cell = *tab.cells.front();
  ASSERT_TRUE(
      EventSystem::Current().Click(*cell.gameObject().Find("ButtonInfo")->GetComponent<Button>()));
  UIAlertPopup& alert = *UIMain::Instance()->alertPopup;
  EXPECT_TRUE(alert.gameObject().activeSelf());
  EXPECT_EQ(alert.textTitle->text(), "Summon Details");
  EXPECT_EQ(alert.textMessage->text(), Localize(cell.data->descKey));
  // The details are only a notice, so the popup offers no cancel choice.
  EXPECT_FALSE(alert.objectCancel->activeSelf());
}

}  // namespace
}  // namespace vanguard
