/*
 * Tests the panel that shows one hero: its awaken step and copies, base stats, bonus rows, the two
 * ways to pay for the next step, and the balances. The tests set the hero's fields in the record,
 * hand the hero and its definition to the screen, activate it and then read its widgets. Clicks go
 * through the event system, so a hidden button is missed as it would be for a player. Payments are
 * checked in the record as well as on the panel, which redraws itself after a step is taken.
 */
#include "screens/collection/ui_character_details.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "battle/game_scene_fixture.h"
#include "definitions/character_data.h"
#include "definitions/common_logic.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/text_format.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "progress/save_keys.h"
#include "screens/common/escape_action.h"
#include "screens/common/ui_toast_message.h"
#include "screens/play/ui_main.h"

namespace vanguard {
namespace {

// Authored heroes: a grade-1 and a grade-2 fighter, each with one bonus per step 0 to 6.
constexpr int32_t gradeOneHero = 11001;
constexpr int32_t gradeTwoHero = 12001;

class UICharacterDetailsTest : public GameSceneTest {
 protected:
  void SetUp() override {
    // The order matters: the scene is set up and the game started before the screen is created,
    // because the screen hangs under the main screen's object.
    GameSceneTest::SetUp();
    StartGame();
    screen = &UICharacterDetails::Create(UIMain::Instance()->gameObject());
  }

  CharacterInfo& Info(int32_t id) {
    for (CharacterInfo* info : user().Characters()) {
      if (info->id == id) return *info;
    }
    // An unknown id is reported as a failure, but a reference must still be returned, so the first
    // hero stands in and the test runs on.
    ADD_FAILURE() << "no hero " << id;
    return *user().Characters().front();
  }
  const CharacterData& Data(int32_t id) { return *user().CharacterDataDict().at(id); }

  // The hero list's way in: fill, then show.
  void Open(int32_t id, int32_t count, int32_t awaken) {
    // The fields are written directly, without going through the record's methods, so no copies
    // are granted, nothing is paid and no awaken event is raised on the way.
    CharacterInfo& info = Info(id);
    info.count = count;
    info.awaken = awaken;
    screen->SetCharacterInfo(info, Data(id));
    screen->gameObject().SetActive(true);
  }

  bool Click(Button* button) { return EventSystem::Current().Click(*button); }
  // Asks for activity in the hierarchy, so the offer also counts as hidden while the whole screen
  // is closed.
  bool OfferShown() const {
    return screen->buttonRebirthPoint->gameObject().activeInHierarchy() &&
           screen->buttonAmethyst->gameObject().activeInHierarchy();
  }
  std::string LastToast() { return UIToastMessage::instance->textNormal->text(); }

  UICharacterDetails* screen = nullptr;
};

TEST_F(UICharacterDetailsTest, ShowsCopiesTowardsTheNextStepAndOffersItOnlyWhenTheyAreEnough) {
  // offered means that both buttons are shown, payable that they can be used. The two differ for
  // an owned hero short of copies, which sees the prices but cannot pay yet.
  struct Case {
    int32_t id;
    int32_t count;
    int32_t awaken;
    std::string progress;
    float slider;
    bool offered;
    bool payable;
    std::string rebirthPrice;
    std::string amethystPrice;
  };
  const std::vector<Case> cases = {
      {gradeTwoHero, 1, 0, "1/3", 1.0f / 3.0f, true, false, "1,000", "200"},
      {gradeTwoHero, 3, 0, "3/3", 1.0f, true, true, "1,000", "200"},
      // Steps 0 and 1 of grade 2 took 3 + 7 copies; 12 leaves 2 of the next step's 15.
      {gradeTwoHero, 12, 2, "2/15", 2.0f / 15.0f, true, false, "4,000", "280"},
      {gradeOneHero, 4, 0, "4/4", 1.0f, true, true, "500", "100"},
      // Not owned: nothing to pay for, whatever the count says towards the step.
      {gradeOneHero, 0, 0, "0/4", 0.0f, false, false, "500", "100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.id << " count " << c.count << " awaken " << c.awaken);
    // Sets count and step again in each round, so a step taken by the click of an earlier case
    // does not carry over to the same hero.
    Open(c.id, c.count, c.awaken);
    EXPECT_EQ(screen->textAwaken->text(), std::to_string(c.awaken));
    EXPECT_EQ(screen->textAwakenProgress->text(), c.progress);
    EXPECT_FLOAT_EQ(screen->sliderAwaken->value(), c.slider);
    EXPECT_EQ(OfferShown(), c.offered);
    EXPECT_EQ(screen->buttonRebirthPoint->interactable(), c.payable);
    EXPECT_EQ(screen->buttonAmethyst->interactable(), c.payable);
    EXPECT_EQ(screen->textPriceRebirthPoint->text(), c.rebirthPrice);
    EXPECT_EQ(screen->textPriceAmethyst->text(), c.amethystPrice);
    // Short of copies, the button takes the press and pays for nothing.
    user().SetResetPoint(1'000'000);
    Click(screen->buttonRebirthPoint);
    EXPECT_EQ(Info(c.id).awaken, c.awaken + (c.payable ? 1 : 0));
  }
}

TEST_F(UICharacterDetailsTest, TheLastStepShowsMaxAFullBarAndNoOffer) {
  // With 1000 copies the hero is not short of anything, so only the last step can be the reason
  // why no offer is shown.
  Open(gradeOneHero, 1000, UserData::characterMaxiumAwaken);
  EXPECT_EQ(screen->textAwaken->text(), "6");
  EXPECT_EQ(screen->textAwakenProgress->text(), Localize("ui.max"));
  EXPECT_FLOAT_EQ(screen->sliderAwaken->value(), 1.0f);
  EXPECT_FALSE(OfferShown());
  // Hidden, the offer takes no tap.
  user().SetResetPoint(1'000'000);
  EXPECT_FALSE(Click(screen->buttonRebirthPoint));
  EXPECT_EQ(Info(gradeOneHero).awaken, UserData::characterMaxiumAwaken);
  EXPECT_EQ(user().ResetPoint(), 1'000'000);

  // Nor is the offer shown enough on its own: a press checks the hero as it stands, not as
  // the panel drew it, so a last step taken since pays for nothing more.
  Open(gradeOneHero, 1000, UserData::characterMaxiumAwaken - 1);
  ASSERT_TRUE(OfferShown());
  ASSERT_TRUE(screen->buttonRebirthPoint->interactable());
  // Changed behind the panel's back: without a redraw the button stays usable and the click is
  // accepted, so only the check made at the press can stop the payment.
  Info(gradeOneHero).awaken = UserData::characterMaxiumAwaken;
  ASSERT_TRUE(Click(screen->buttonRebirthPoint));
  EXPECT_EQ(Info(gradeOneHero).awaken, UserData::characterMaxiumAwaken);
  EXPECT_EQ(user().ResetPoint(), 1'000'000);
}

TEST_F(UICharacterDetailsTest, ShowsTheHeroItselfWithItsBaseStats) {
  Open(gradeOneHero, 1, 0);
  const CharacterData& data = Data(gradeOneHero);
  ASSERT_NE(data.model, nullptr);
  EXPECT_EQ(screen->textName->text(), Localize(data.model->assetName));
  EXPECT_EQ(screen->textGrade->text(), CommonLogic::GetGradeString(1));
  EXPECT_EQ(screen->imageGrade->sprite(), "grade_mark_background_1");
  EXPECT_EQ(screen->imageClass->sprite(), "class_fighter");
  // A fighter of grade 1 hits for 130 at level 1, whatever its level; the authored
  // template waits 0.8 s between blows and reaches 1.2.
  Info(gradeOneHero).level = 40;
  screen->SetCharacterInfo(Info(gradeOneHero), data);
  EXPECT_EQ(screen->textAttackPower->text(), "130");
  // The 0.8 is shown a hundredfold as 80, and the 1.2 below appears as 1, without its fraction.
  EXPECT_EQ(screen->textAttackSpeed->text(), "80");
  EXPECT_EQ(screen->textAttackRange->text(), "1");
  EXPECT_EQ(screen->textMoveSpeed->text(),
            TextFormat::FormatNumber(CommonLogic::GetMoveSpeed(ClassType::Fighter), "n0",
                                     TextFormat::CurrentCulture()));

  // The face is the model's own glyph, one at a time under the anchor.
  ASSERT_NE(screen->model, nullptr);
  EXPECT_EQ(screen->model->GetComponent<Image>()->sprite(), data.model->assetName);
  EXPECT_EQ(screen->model->parent(), screen->parent);
  // Kept only to compare addresses; the old model is not read once the next hero is open.
  const GameObject* first = screen->model;
  Open(gradeTwoHero, 1, 0);
  EXPECT_NE(screen->model, first);
  // One frame passes before counting, and only active children count, so an old face may remain
  // under the anchor as long as it is hidden.
  test().Step(1);
  int32_t shown = 0;
  for (size_t i = 0; i < screen->parent->childCount(); ++i) {
    shown += screen->parent->GetChild(i)->activeSelf() ? 1 : 0;
  }
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(screen->model->GetComponent<Image>()->sprite(), Data(gradeTwoHero).model->assetName);
}

TEST_F(UICharacterDetailsTest, AwakeningPaidWithExactlyItsPriceInRebirthPointsTakesTheStep) {
  // Four copies are exactly what step 0 takes, and the 500 points set next are exactly its price,
  // so both limits are met with nothing to spare.
  Open(gradeOneHero, 4, 0);
  user().SetResetPoint(500);
  int32_t awakenEvents = 0;
  const Subscription awakened =
      UserData::CharacterAwakenEvent.Subscribe([&](const CharacterInfo&) { ++awakenEvents; });

  ASSERT_TRUE(Click(screen->buttonRebirthPoint));
  EXPECT_EQ(user().ResetPoint(), 0);
  EXPECT_EQ(Info(gradeOneHero).awaken, 1);
  // The step is saved under the hero's own key as part of the purchase, with no separate save
  // call.
  EXPECT_EQ(test().store().GetInt(SaveKeys::Of(UserData::awakenKey, gradeOneHero), 0), 1);
  EXPECT_EQ(awakenEvents, 1);
  // Shown again at once: the four copies went into step 0, the next asks for ten.
  EXPECT_EQ(screen->textAwaken->text(), "1");
  EXPECT_EQ(screen->textAwakenProgress->text(), "0/10");
  EXPECT_EQ(screen->textPriceRebirthPoint->text(), "1,000");
  EXPECT_EQ(screen->textPriceAmethyst->text(), "120");
  EXPECT_FALSE(screen->buttonRebirthPoint->interactable());
  EXPECT_EQ(screen->textRebirthPoint->text(), "0");
}

TEST_F(UICharacterDetailsTest, OneShortOfThePriceToastsAndChangesNothingWhileGemsStillPay) {
  Open(gradeOneHero, 4, 0);
  // One point short of the 500, while the 100 gems cover the other price exactly. A refused
  // payment in one currency must not block the other.
  user().SetResetPoint(499);
  user().SetGem(100);

  Click(screen->buttonRebirthPoint);
  EXPECT_EQ(LastToast(), TextFormat::Format(Localize("message.notenoughcosttype"),
                                            {CommonLogic::GetCostString(CostType::ResetPoint)}));
  EXPECT_EQ(user().ResetPoint(), 499);
  EXPECT_EQ(Info(gradeOneHero).awaken, 0);
  // The refused payment used up no copies either.
  EXPECT_EQ(screen->textAwakenProgress->text(), "4/4");

  ASSERT_TRUE(Click(screen->buttonAmethyst));
  EXPECT_EQ(user().Gem(), 0);
  EXPECT_EQ(user().ResetPoint(), 499);
  EXPECT_EQ(Info(gradeOneHero).awaken, 1);
  EXPECT_EQ(screen->textAmethyst->text(), "0");

  // Now short of gems for the next step, with the copies for it.
  Info(gradeOneHero).count = 14;
  // 14 copies less the 4 spent leave the 10 that step 1 needs, so only the price of 120 gems
  // against a balance of 0 stands in the way. The hero is handed over again because a count
  // written directly is not drawn by itself.
  screen->SetCharacterInfo(Info(gradeOneHero), Data(gradeOneHero));
  Click(screen->buttonAmethyst);
  EXPECT_EQ(LastToast(), TextFormat::Format(Localize("message.notenoughcosttype"),
                                            {CommonLogic::GetCostString(CostType::Gem)}));
  EXPECT_EQ(Info(gradeOneHero).awaken, 1);
}

TEST_F(UICharacterDetailsTest, BonusRowsAreDimmedUntilTheirStepAndSpareRowsHidden) {
  const CharacterData& data = Data(gradeOneHero);
  // One row for each bonus, so the loop below can index the rows and the bonuses alike.
  ASSERT_EQ(data.characterPassives.size(), screen->canvasPassives.size());
  // Steps 0 and 1 took 4 + 10 copies; the 20 left pay for step 2.
  Open(gradeOneHero, 34, 2);
  for (size_t i = 0; i < data.characterPassives.size(); ++i) {
    SCOPED_TRACE(i);
    const CharacterPassive& passive = data.characterPassives[i];
    EXPECT_TRUE(screen->canvasPassives[i]->gameObject().activeSelf());
    EXPECT_EQ(screen->textAwakens[i]->text(), std::to_string(passive.awaken));
    EXPECT_EQ(screen->textPassives[i]->text(),
              CommonLogic::GetPassiveString(passive.type, passive.amount));
    // The hero stands at step 2, so the rows of steps 0, 1 and 2 are at full strength and the
    // later ones at half.
    EXPECT_FLOAT_EQ(screen->canvasPassives[i]->alpha(), passive.awaken <= 2 ? 1.0f : 0.5f);
  }

  // Awakening lights the next step's row.
  ASSERT_EQ(data.characterPassives[3].awaken, 3);
  EXPECT_FLOAT_EQ(screen->canvasPassives[3]->alpha(), 0.5f);
  user().SetGem(1000);
  ASSERT_TRUE(Click(screen->buttonAmethyst));
  EXPECT_FLOAT_EQ(screen->canvasPassives[3]->alpha(), 1.0f);
  // Only the row of the step just taken lights up; step 4 stays dim.
  EXPECT_FLOAT_EQ(screen->canvasPassives[4]->alpha(), 0.5f);

  // A hero with fewer bonuses than rows: the rest go, and come back for the next hero.
  CharacterData shortList = data;
  shortList.characterPassives.resize(2);
  // An entry of the test's own, outside the record: the panel has to draw what it is handed. The
  // shortened definition is a copy too, so the real one keeps all its bonuses.
  CharacterInfo stranger{gradeOneHero, 1, 0, 1};
  screen->SetCharacterInfo(stranger, shortList);
  for (size_t i = 0; i < screen->canvasPassives.size(); ++i) {
    EXPECT_EQ(screen->canvasPassives[i]->gameObject().activeSelf(), i < 2) << i;
  }
  screen->SetCharacterInfo(Info(gradeOneHero), data);
  EXPECT_TRUE(screen->canvasPassives.back()->gameObject().activeSelf());
}

TEST_F(UICharacterDetailsTest, BalancesShowOnOpenAndFollowChangesOnlyWhileOpen) {
  // Both balances are set before the panel opens, so their texts must be filled on opening and
  // cannot rely on a change event.
  user().SetResetPoint(1234);
  user().SetGem(56);
  Open(gradeOneHero, 1, 0);
  EXPECT_EQ(screen->textRebirthPoint->text(), "1,234");
  EXPECT_EQ(screen->textAmethyst->text(), "56");

  user().AddCost(CostType::ResetPoint, 10'000);
  user().UseCost(CostType::Gem, 6);
  // 1,234 + 10,000 points and 56 - 6 gems, both shown without handing the hero over again.
  EXPECT_EQ(screen->textRebirthPoint->text(), "11,234");
  EXPECT_EQ(screen->textAmethyst->text(), "50");

  ASSERT_TRUE(Click(screen->gameObject().Find("Box/ButtonClose")->GetComponent<Button>()));
  EXPECT_FALSE(screen->gameObject().activeSelf());
  user().SetGem(7);
  // Closed, the panel ignores the change to 7 and keeps the old text. Opening it again reads the
  // balance afresh.
  EXPECT_EQ(screen->textAmethyst->text(), "50");
  screen->gameObject().SetActive(true);
  EXPECT_EQ(screen->textAmethyst->text(), "7");
}

TEST_F(UICharacterDetailsTest, BackKeyAndCloseButtonCloseIt) {
  // The callback is compared by its screen and method, so this value equals the entry the panel
  // registers for itself.
  const EscapeAction::Callback entry{screen, &UICharacterDetails::BackButtonClicked};
  auto registered = [&] {
    const auto& list = EscapeAction::Instance().escapeActionList;
    // Looks at the last entry alone, so the panel must have been the latest to register, and an
    // empty list counts as not registered.
    return !list.empty() && list.back() == entry;
  };
  Open(gradeOneHero, 1, 0);
  ASSERT_TRUE(registered());
  EventSystem::Current().PressBackKey();
  EXPECT_FALSE(screen->gameObject().activeSelf());
  // Closed, it has let go of the back key.
  EXPECT_FALSE(registered());

  // Opened a second time, which also shows that closing by the back key leaves the panel usable.
  Open(gradeOneHero, 1, 0);
  Button* close = screen->gameObject().Find("Box/ButtonClose")->GetComponent<Button>();
  ASSERT_TRUE(Click(close));
  EXPECT_FALSE(screen->gameObject().activeSelf());
}

}  // namespace
}  // namespace vanguard
