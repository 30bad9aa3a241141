/*
 * Checks the main screen inside the real game scene. Tests act on it from outside, through the
 * user's balances, taps and presses sent by the EventSystem, kills in the battle and stepped
 * frames, and then read its public fields and the objects it shows. StartMain leaves the battle
 * running for tests that need kills or income, while StartQuiet stops it so that gold changes by
 * the test's own hand. Timing is part of what is checked: the hold on the level-up button, the
 * queue of boss rewards and the offline check each depend on how many seconds or frames have
 * passed.
 */
#include "screens/play/ui_main.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "battle/character.h"
#include "battle/game_scene_fixture.h"
#include "battle/monster_health_point_slider.h"
#include "battle/pool_manager.h"
#include "battle/rebirth.h"
#include "battle/ui_damage_text.h"
#include "definitions/character_data.h"
#include "definitions/common_logic.h"
#include "definitions/model_template.h"
#include "definitions/stage_data.h"
#include "engine/color.h"
#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/particle_effect.h"
#include "engine/rect_transform.h"
#include "engine/sprite_renderer.h"
#include "engine/subscription.h"
#include "engine/subscription_set.h"
#include "engine/text_format.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "online/chat_master.h"
#include "online/server_master.h"
#include "presentation/theme.h"
#include "progress/character_info.h"
#include "progress/toasts.h"
#include "screens/common/screen_names.h"
#include "screens/common/screen_openers.h"
#include "screens/common/ui_toast_message.h"
#include "screens/play/boss_reward_popup.h"
#include "screens/play/ui_attendance.h"
#include "screens/play/ui_buff.h"
#include "screens/play/ui_offline.h"
#include "support/recording_chat_client.h"

namespace vanguard {
namespace {

// Takes the place of the real popup. It reports a reward as showing until the test sets showing
// back to false, which lets the test decide when the next one may come.
class RecordingPopup final : public BossRewardPopup {
 public:
  bool IsShowingReward() const override { return showing; }
  void ShowReward(const StageBossReward& reward) override {
    shown.push_back(reward);
    showing = true;
  }
  bool showing = false;
  std::vector<StageBossReward> shown;
};

class UIMainTest : public GameSceneTest {
 protected:
  // The real scene with its own main screen; toasts are recorded from here on.
  void StartMain() {
    StartWithMainScreen();
    Toasts::Register(&test().toasts());
  }

  // No battle income: the gold of a test is the gold it set.
  void StartQuiet() {
    StartMain();
    stage().StopStage();
  }

  UIMain& main() { return *UIMain::instance; }
  // The result of Find is used without a check, so the name has to be that of an existing button
  // below the main screen.
  Button& ButtonNamed(std::string_view name) {
    return *main().gameObject().Find(name)->GetComponent<Button>();
  }
  Button& LevelUp() { return ButtonNamed("ButtonLevelUp"); }
  bool Tap(std::string_view name) { return EventSystem::Current().Click(ButtonNamed(name)); }
  // The finger on the level-up button, and off it again over the button.
  void Press() { ASSERT_TRUE(EventSystem::Current().PointerDown(LevelUp())); }
  void Release() { ASSERT_TRUE(EventSystem::Current().PointerUp(LevelUp())); }
  std::vector<std::string>& toasts() { return test().toasts().normal; }

  // Adds up the levels of the party's heroes, so one purchase raises the sum by one whichever hero
  // got it. Id 0 marks an empty slot and is passed over. Tests compare the sum with an earlier one
  // instead of a fixed number.
  int32_t PartyLevels() {
    int32_t levels = 0;
    for (const int32_t id : *user().PartyMember()) {
      if (id == 0) continue;
      for (const CharacterInfo* info : user().Characters()) {
        if (info->id == id) levels += info->level;
      }
    }
    return levels;
  }

  // Put together from the text tables, so the expected toast follows the current language.
  std::string NotEnoughGold() {
    return TextFormat::Format(Localize("message.notenoughcosttype"),
                              {CommonLogic::GetCostString(CostType::Gold)});
  }
};

TEST_F(UIMainTest, CountersFollowTheBalancesWhileShown) {
  StartQuiet();
  // No frame runs between these changes and the checks, so each counter has to follow its
  // balance's event at once. Larger numbers are grouped: 12345 reads 12,345.
  user().SetGold(12345);
  user().SetGem(1500);
  user().SetResetPoint(7);
  user().SetNCoupon(2000);
  user().SetPCoupon(0);
  EXPECT_EQ(main().textGold->text(), "12,345");
  EXPECT_EQ(main().textAmethyst->text(), "1,500");
  EXPECT_EQ(main().textRebirthPoint->text(), "7");
  EXPECT_EQ(main().textNCoupon->text(), "2,000");
  EXPECT_EQ(main().textPCoupon->text(), "0");

  // Tickets differ from the currencies above: at zero their whole object is hidden, while an empty
  // coupon balance still reads 0.
  user().SetADSkip(0);
  user().SetPremiumTicket(0);
  EXPECT_FALSE(main().objectADSkip->activeSelf());
  EXPECT_FALSE(main().objectPremiumTicket->activeSelf());
  user().SetADSkip(3);
  user().SetPremiumTicket(1200);
  EXPECT_TRUE(main().objectADSkip->activeSelf());
  EXPECT_EQ(main().textADSkip->text(), "3");
  EXPECT_TRUE(main().objectPremiumTicket->activeSelf());
  EXPECT_EQ(main().textPremiumTicket->text(), "1,200");
  // Tickets without end are the pass.
  user().SetADSkip(UserData::adSkipInfinity);
  EXPECT_TRUE(user().ADSkipPass());
  EXPECT_EQ(main().textADSkip->text(), Localize("ui.infinity"));
  // A plain count set after the pass must not replace it, so the label keeps the sign for
  // infinity.
  user().SetADSkip(2);
  EXPECT_EQ(main().textADSkip->text(), Localize("ui.infinity"));

  // Hidden, it stops listening; shown again, it reads every balance once.
  main().gameObject().SetActive(false);
  user().SetGold(500);
  // The old text proves that the hidden screen did not react to the 500.
  EXPECT_EQ(main().textGold->text(), "12,345");
  main().gameObject().SetActive(true);
  EXPECT_EQ(main().textGold->text(), "500");
}

TEST_F(UIMainTest, HiddenItListensToNothingAndShownAgainToEachEventOnce) {
  StartQuiet();
  // Each entry pairs a name for the failure message with a function. The count has to be read anew
  // while shown, while hidden and when shown again, so a stored number would not do.
  const std::vector<std::pair<const char*, std::function<std::size_t()>>> events = {
      {"kill count", [] { return StageMaster::StageMonsterKillCountUpdated.SubscriberCount(); }},
      {"stage started", [] { return StageMaster::StageStarted.SubscriberCount(); }},
      {"gold", [] { return UserData::GoldChanged.SubscriberCount(); }},
      {"rebirth points", [] { return UserData::ResetPointChanged.SubscriberCount(); }},
      {"amethyst", [] { return UserData::GemChanged.SubscriberCount(); }},
      {"advert skips", [] { return UserData::ADSkipChanged.SubscriberCount(); }},
      {"premium tickets", [] { return UserData::PremiumTicketChanged.SubscriberCount(); }},
      {"normal coupons", [] { return UserData::NCouponChanged.SubscriberCount(); }},
      {"premium coupons", [] { return UserData::PCouponChanged.SubscriberCount(); }},
      {"game speed pass", [] { return UserData::GameSpeedPassChanged.SubscriberCount(); }},
      {"auto boss pass", [] { return UserData::AutoBossPassChanged.SubscriberCount(); }},
      {"power pass", [] { return UserData::PowerPassChanged.SubscriberCount(); }},
      {"chat", [] { return ChatMaster::NewChatUpdated.SubscriberCount(); }},
      {"level-up", [] { return UserData::CharacterLevelUpEvent.SubscriberCount(); }},
      {"party", [] { return UserData::CharacterPartyMemberChanged.SubscriberCount(); }},
      {"back in focus", [] { return ServerMaster::FocusStageEvent.SubscriberCount(); }},
      {"rebirth", [] { return Rebirth::Completed.SubscriberCount(); }},
  };
  // The counts are taken as a baseline because other objects may listen to the same events.
  std::vector<std::size_t> shown;
  for (const auto& [name, count] : events) shown.push_back(count());

  main().gameObject().SetActive(false);
  for (std::size_t i = 0; i < events.size(); ++i) {
    // Exactly one listener has to go. If an event had none to begin with, the unsigned subtraction
    // wraps to a huge number and the check fails.
    EXPECT_EQ(events[i].second(), shown[i] - 1) << events[i].first;
  }
  main().gameObject().SetActive(true);
  for (std::size_t i = 0; i < events.size(); ++i) {
    // Back to the baseline: a forgotten subscription would give one less, a doubled one would give
    // one more and handle each event twice.
    EXPECT_EQ(events[i].second(), shown[i]) << events[i].first;
  }
}

TEST_F(UIMainTest, KillCounterAndBossButtonFollowTheStage) {
  StartMain();
  const int32_t target = stage().currentStageData->normalMonsterCount;
  ASSERT_GT(target, 0);
  EXPECT_EQ(main().textMonsterKillCount->text(), "[ 0 / " + std::to_string(target) + " ]");
  EXPECT_FALSE(main().buttonTryBoss->interactable());
  EXPECT_FALSE(main().effectButtonTryBoss->gameObject().activeSelf());

  // Not yet full: the boss button does nothing but click.
  EventSystem& input = EventSystem::Current();
  // Click still returns true, so the tap did reach the button. What has to stay unchanged is the
  // stage.
  EXPECT_TRUE(input.Click(*main().buttonTryBoss));
  EXPECT_FALSE(stage().isStageBoss);

  // Stops one kill short of the target. With a target of 10 it checks 1 to 9, and the tenth kill
  // below is the one that changes text, button and effect together.
  for (int32_t kills = 1; kills < target; ++kills) {
    ASSERT_TRUE(KillCurrentMonster());
    EXPECT_EQ(main().textMonsterKillCount->text(),
              "[ " + std::to_string(kills) + " / " + std::to_string(target) + " ]");
    EXPECT_FALSE(main().buttonTryBoss->interactable());
  }
  ASSERT_TRUE(KillCurrentMonster());
  EXPECT_EQ(main().textMonsterKillCount->text(), Localize("ui.tryboss"));
  EXPECT_TRUE(main().buttonTryBoss->interactable());
  EXPECT_TRUE(main().effectButtonTryBoss->gameObject().activeSelf());

  // The player's tap, through the event system, reaches the handler.
  ASSERT_TRUE(input.Click(*main().buttonTryBoss));
  // The fight does not begin within the tap. Frames have to pass until the boss stands in place,
  // and the checks below are about that state.
  ASSERT_TRUE(WaitForPlacement(true));
  EXPECT_TRUE(stage().isStageBoss);
  EXPECT_FALSE(main().buttonTryBoss->interactable());
  EXPECT_FALSE(main().effectButtonTryBoss->gameObject().activeSelf());
  // The call and its hint step aside during the fight, and come back with the next stage.
  EXPECT_FALSE(main().buttonTryBoss->gameObject().activeSelf());
  EXPECT_FALSE(main().textMonsterKillCount->gameObject().activeSelf());
  // The boss is crowned and its bar fills in the boss's colour; the next common monster,
  // perhaps the same pooled copy, wears neither.
  const auto crowned = [this] {
    // The monster is looked up at each call, because the boss and the next monster may be
    // different objects. A monster without a crown object counts as not crowned.
    GameObject* crown = stage().currentMonster->gameObject().Find("BossCrown");
    return crown != nullptr && crown->activeSelf();
  };
  const auto barFill = [this] {
    return stage().monsterHealthPointSlider->slider->fillImage()->color();
  };
  // The boss is a figure of its own, not the common monster drawn larger.
  const ModelAppearance& look = stage().currentStageData->monsterModel->appearance;
  // Without two different figures the later comparisons could not tell boss from common monster.
  // The reference stays with this stage's model, so the last figure check also needs the next
  // stage's common monster to look the same.
  ASSERT_FALSE(look.bossGlyph.empty());
  ASSERT_NE(look.bossGlyph, look.glyph);
  const auto figure = [this] {
    return stage().currentMonster->gameObject().GetComponent<SpriteRenderer>()->glyph();
  };
  const Color commonFill = kTheme.bar.health;
  EXPECT_TRUE(crowned());
  EXPECT_EQ(figure(), look.bossGlyph);
  EXPECT_EQ(barFill(), MonsterHealthPointSlider::bossFill);
  ASSERT_TRUE(KillCurrentMonster());
  // The boss's death leads to the next stage, and the wait ends once its common monster is placed.
  // Only then can the leftovers of the boss be checked on it.
  ASSERT_TRUE(WaitForPlacement(false));
  EXPECT_FALSE(stage().isStageBoss);
  EXPECT_TRUE(main().buttonTryBoss->gameObject().activeSelf());
  EXPECT_TRUE(main().textMonsterKillCount->gameObject().activeSelf());
  EXPECT_FALSE(crowned());
  EXPECT_EQ(figure(), look.glyph);
  EXPECT_EQ(barFill(), commonFill);
}

TEST_F(UIMainTest, AKillShowsTheGoldItPaidRisingFromTheMonster) {
  StartMain();
  // Balance and position are read before the kill, because afterwards the gold is already paid and
  // the monster may have been moved or reused.
  const int32_t before = user().Gold();
  const Vector3 fell = stage().currentMonster->transform().position();
  ASSERT_TRUE(KillCurrentMonster());
  // Measured from the balance instead of calculated, so the label is compared with what the player
  // really received.
  const int32_t paid = user().Gold() - before;
  ASSERT_GT(paid, 0);
  const std::string label =
      "+" + TextFormat::FormatNumber(paid, "n0", TextFormat::CurrentCulture());
  // Copies of a pooled object hang below an object named after the original with "Pool " in front.
  GameObject* pool = GameObject::FindInScenes("Pool " + stage().textPool->name());
  ASSERT_NE(pool, nullptr);
  int shown = 0;
  for (size_t i = 0; i < pool->childCount(); ++i) {
    const auto* number = pool->GetChild(i)->GetComponent<UIDamageText>();
    // The pool also holds idle copies, which may still carry an old text, and numbers that show
    // damage. Active state and label together pick out the gold.
    if (number == nullptr || !number->gameObject().activeSelf()) continue;
    if (number->text->text() != label) continue;
    ++shown;
    EXPECT_FLOAT_EQ(number->worldPosition.x, fell.x);
    EXPECT_FLOAT_EQ(number->worldPosition.y, fell.y + Character::damageTextOffset.y);
  }
  // Exactly one: none means the player sees no income, two would suggest the kill paid twice.
  EXPECT_EQ(shown, 1) << label;
}

// Rectangles of the battle's overlays that must never cover each other.
TEST_F(UIMainTest, QuestAndBossHintKeepClearOfTheHealthBarAndSettings) {
  StartQuiet();
  // The null check is an EXPECT because an ASSERT returns without a value, which a lambda that
  // returns a rectangle cannot do.
  const auto rectOf = [](const GameObject* object) {
    EXPECT_NE(object, nullptr);
    return RectInCanvas(*object->GetComponent<RectTransform>());
  };
  // Two rectangles overlap when they do so on both axes. The comparisons are strict, so one that
  // ends at x = 100 and one that starts there touch but do not overlap.
  const auto overlap = [](const CanvasRect& a, const CanvasRect& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
  };
  ASSERT_NE(stage().monsterHealthPointSlider, nullptr);
  GameObject& bar = stage().monsterHealthPointSlider->gameObject();
  const CanvasRect quest = rectOf(main().gameObject().Find("UIQuest"));
  const CanvasRect hint = rectOf(&main().textMonsterKillCount->gameObject());
  const CanvasRect call = rectOf(&main().buttonTryBoss->gameObject());
  const CanvasRect settings = rectOf(main().gameObject().Find("ButtonSetting"));
  // The visible parts are measured one by one, since the bar's own object need not have their
  // size.
  for (const GameObject* part : {bar.Find("Slider"), bar.Find("TextName")}) {
    const CanvasRect barPart = rectOf(part);
    EXPECT_FALSE(overlap(quest, barPart)) << part->name();
    EXPECT_FALSE(overlap(call, barPart)) << part->name();
  }
  EXPECT_FALSE(overlap(hint, settings));
  EXPECT_FALSE(overlap(call, settings));
  EXPECT_FALSE(overlap(quest, rectOf(main().objectBuffSlot)));
}

TEST_F(UIMainTest, LevelUpTargetsTheCheapestHeroEarlierSlotFirst) {
  StartQuiet();
  const auto& party = *user().PartyMember();
  // Both slots have to be filled, because the test follows the target from the first hero to the
  // second.
  ASSERT_NE(party[0], 0);
  ASSERT_NE(party[1], 0);
  ASSERT_NE(main().targetLevelUpCharacterInfo, nullptr);
  // Every starter is at level 1: the tie goes to the first slot.
  EXPECT_EQ(main().targetLevelUpCharacterInfo->id, party[0]);
  EXPECT_EQ(main().targetLevelUpCharacterData->id, party[0]);
  EXPECT_EQ(main().textLevelUpButtonPrice->text(),
            TextFormat::FormatNumber(CharacterData::GetLevelUpCost(1), "n0",
                                     TextFormat::CurrentCulture()));
  EXPECT_EQ(main().imageLevelUpCharacterFace->sprite(),
            main().targetLevelUpCharacterData->faceSprite);
  GameObject* caption = LevelUp().gameObject().Find("TextLevelUpCaption");
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->GetComponent<Text>()->text(), Localize("ui.levelup"));
  // Greyed while the gold falls short of the price, and lit the moment it covers it.
  GameObject& shortfall = *main().objectLevelUpShortfall;
  // One gold below the price and then exactly the price, so the border itself is checked.
  user().SetGold(CharacterData::GetLevelUpCost(1) - 1);
  EXPECT_TRUE(shortfall.activeSelf());

  // A tap buys exactly one level, and the next one goes to the now cheaper second slot.
  user().SetGold(CharacterData::GetLevelUpCost(1));
  EXPECT_FALSE(shortfall.activeSelf());
  const int32_t before = PartyLevels();
  Press();
  // 0.2 seconds is well below the 0.6 at which a hold starts to buy, so this counts as a tap and
  // the purchase comes with the release.
  Seconds(0.2f);
  Release();
  EXPECT_EQ(PartyLevels(), before + 1);
  // Exactly the price was there, so nothing may be left. A second purchase could not have been
  // paid.
  EXPECT_EQ(user().Gold(), 0);
  // The first hero now stands at level 2 with a higher price, so the second, still at level 1, is
  // the cheapest.
  EXPECT_EQ(main().targetLevelUpCharacterInfo->id, party[1]);
  EXPECT_TRUE(shortfall.activeSelf());
  // The first hero got the effect, at its feet and a step towards the camera.
  ASSERT_TRUE(PoolManager::Pools().contains(main().levelUpEffect));
  GameObject* copy = GameObject::FindInScenes("Pool " + main().levelUpEffect->name());
  ASSERT_NE(copy, nullptr);
  // One purchase, one copy of the effect. The position check below relies on the first child being
  // that copy.
  ASSERT_EQ(copy->childCount(), 1u);
  const Character* hero = nullptr;
  // The effect belongs to the figure in the battle, so the party's id has to be matched to the
  // character that carries it.
  for (const Character* candidate : stage().characters) {
    if (candidate->info->id == party[0]) hero = candidate;
  }
  ASSERT_NE(hero, nullptr);
  const Vector3 at = copy->GetChild(0)->transform().position();
  const Vector3 feet = hero->gameObject().transform().position();
  EXPECT_FLOAT_EQ(at.x, feet.x);
  EXPECT_FLOAT_EQ(at.z, feet.z - 1.0f);
  // And its new level pops over it.
  const std::string pop = TextFormat::Format(Localize("ui.levelup.pop"), {int64_t{2}});
  GameObject* numbers = GameObject::FindInScenes("Pool " + stage().textPool->name());
  ASSERT_NE(numbers, nullptr);
  int pops = 0;
  // Other numbers may share this pool, so a copy counts only if it is active and shows the text
  // for level 2.
  for (size_t i = 0; i < numbers->childCount(); ++i) {
    const auto* number = numbers->GetChild(i)->GetComponent<UIDamageText>();
    if (number == nullptr || !number->gameObject().activeSelf() || number->text->text() != pop) {
      continue;
    }
    ++pops;
    EXPECT_FLOAT_EQ(number->worldPosition.x, feet.x);
  }
  EXPECT_EQ(pops, 1) << pop;

  // A tap without the gold: one toast, nothing bought.
  ASSERT_TRUE(EventSystem::Current().Click(LevelUp()));
  EXPECT_EQ(PartyLevels(), before + 1);
  // The whole list is compared, so the successful tap before must not have left a toast either.
  EXPECT_EQ(toasts(), std::vector<std::string>{NotEnoughGold()});
}

TEST_F(UIMainTest, TheButtonsTakeThePlayersTaps) {
  StartQuiet();
  // With this much gold the price does not limit the purchases, and the count depends on the
  // timing alone.
  user().SetGold(UserData::maximumGold);
  const int32_t before = PartyLevels();
  Button* levelUp = main().gameObject().Find("ButtonLevelUp")->GetComponent<Button>();
  ASSERT_NE(levelUp, nullptr);
  EventSystem& input = EventSystem::Current();
  ASSERT_TRUE(input.PointerDown(*levelUp));
  Seconds(0.2f);
  ASSERT_TRUE(input.PointerUp(*levelUp));
  EXPECT_EQ(PartyLevels(), before + 1);
  // Held: the repeat buys, and the release after it buys nothing more.
  ASSERT_TRUE(input.PointerDown(*levelUp));
  // Past the first repeat at 0.6 seconds and before the second at 0.7, so the hold buys exactly
  // once.
  Seconds(0.65f);
  ASSERT_TRUE(input.PointerUp(*levelUp));
  // Time for several more repeats, had the release not ended the hold. The total is one level from
  // the tap and one from the hold.
  Seconds(0.5f);
  EXPECT_EQ(PartyLevels(), before + 2);

  std::vector<std::string> opened;
  // Declared after opened, so it is destroyed before the list its callback writes to.
  const Subscription standIn = ScreenOpeners::Register(std::string(ScreenNames::shopScreen),
                                                       [&opened] { opened.push_back("shop"); });
  Button* shop = main().gameObject().Find("ButtonShop")->GetComponent<Button>();
  ASSERT_NE(shop, nullptr);
  EXPECT_TRUE(input.Click(*shop));
  EXPECT_EQ(opened, std::vector<std::string>{"shop"});
}

TEST_F(UIMainTest, HeroesAtTheCapHideTheButton) {
  StartQuiet();
  for (const int32_t id : *user().PartyMember()) {
    if (id == 0) continue;
    for (CharacterInfo* info : user().Characters()) {
      // The heroes start at level 1, so this many more levels bring each of them exactly to the
      // cap.
      if (info->id == id) user().LevelUpCharacter(*info, UserData::characterMaxiumLevel - 1);
    }
  }
  // With nobody left to raise, the target is null, so code that reads it has to allow for that.
  EXPECT_EQ(main().targetLevelUpCharacterInfo, nullptr);
  EXPECT_FALSE(main().imageLevelUp->gameObject().activeSelf());
  user().SetGold(UserData::maximumGold);
  EXPECT_FALSE(EventSystem::Current().Click(LevelUp()));  // nothing there to tap
  // Called directly as well, because a hidden button alone would not show that the purchase itself
  // refuses. The gold has to stay untouched.
  EXPECT_FALSE(main().TryLevelUp());
  EXPECT_EQ(user().Gold(), UserData::maximumGold);
}

TEST_F(UIMainTest, HoldBuysAtSixSevenAndEightTenthsThenStopsWithOneToast) {
  StartQuiet();
  // The three starters at level 1: gold for exactly three levels.
  user().SetGold(3 * CharacterData::GetLevelUpCost(1));
  // The split over three heroes depends on this: if level 2 cost no more than level 1, the first
  // hero could be chosen again.
  ASSERT_LT(CharacterData::GetLevelUpCost(1), CharacterData::GetLevelUpCost(2));
  const int32_t before = PartyLevels();

  Press();
  // The image is darkened for as long as the press lasts and turns white again on release.
  EXPECT_EQ(main().imageLevelUp->color(), Color(0.5f, 0.5f, 0.5f, 1.0f));
  // The checks lie about 0.02 seconds beside the due times: nothing yet at 0.58, then one level by
  // 0.62, a second by 0.72 and a third by 0.82.
  Seconds(0.58f);
  EXPECT_EQ(PartyLevels(), before);
  Seconds(0.04f);
  EXPECT_EQ(PartyLevels(), before + 1);
  Seconds(0.1f);
  EXPECT_EQ(PartyLevels(), before + 2);
  Seconds(0.1f);
  EXPECT_EQ(PartyLevels(), before + 3);
  EXPECT_TRUE(toasts().empty());
  // Each level went to whoever was cheapest then: one to each starter.
  for (const int32_t id : *user().PartyMember()) {
    if (id == 0) continue;
    for (const CharacterInfo* info : user().Characters()) {
      if (info->id == id) {
        EXPECT_EQ(info->level, 2) << id;
      }
    }
  }
  // At 0.92 seconds the fourth attempt, due at 0.9, has found no gold left.
  Seconds(0.1f);
  EXPECT_EQ(toasts(), std::vector<std::string>{NotEnoughGold()});
  // At ten attempts a second this would bring about ten more toasts if the failed one had not
  // ended the repeat.
  Seconds(1.0f);
  EXPECT_EQ(toasts().size(), 1u);

  // Released after a hold: nothing more, not even a toast.
  user().SetGold(UserData::maximumGold);
  // The gold was filled up first on purpose. If this release counted as a tap, it could pay for a
  // level and the next check would notice.
  Release();
  EXPECT_EQ(PartyLevels(), before + 3);
  EXPECT_EQ(toasts().size(), 1u);
  EXPECT_EQ(main().imageLevelUp->color(), Color::white());
}

TEST_F(UIMainTest, HoldWithoutGoldToastsAtSixTenthsAndAgainOnRelease) {
  StartQuiet();
  user().SetGold(0);
  Press();
  Seconds(0.58f);
  EXPECT_TRUE(toasts().empty());
  Seconds(0.04f);
  EXPECT_EQ(toasts().size(), 1u);
  Seconds(0.5f);
  // This hold bought nothing, so the release is treated like a tap and toasts once more. After a
  // hold that did buy, the release stays silent.
  Release();
  EXPECT_EQ(toasts().size(), 2u);
}

TEST_F(UIMainTest, LiftingTheFingerOffTheButtonEndsTheHold) {
  StartQuiet();
  user().SetGold(UserData::maximumGold);
  const int32_t before = PartyLevels();
  Press();
  Seconds(0.65f);
  EXPECT_EQ(PartyLevels(), before + 1);
  // A release away from the button is no click, yet the hold must end with the press.
  EventSystem& input = EventSystem::Current();
  const Vector2 away{40.0f, 1200.0f};
  // Makes sure that the chosen point does not hit the level-up image, or the release would be an
  // ordinary one.
  ASSERT_NE(input.Raycast(away), main().imageLevelUp);
  input.PointerMove(away);
  input.PointerUp(away);
  // A hold that went on would buy about ten levels in this second, since the gold is plentiful.
  Seconds(1.0f);
  EXPECT_EQ(PartyLevels(), before + 1);
  EXPECT_EQ(main().imageLevelUp->color(), Color::white());
}

TEST_F(UIMainTest, BossRewardsAreShownOneAtATimeInTheirOrder) {
  StartQuiet();
  // The stage reaches the screen through the BossRewardSink interface, so the pointers are
  // compared as that type.
  EXPECT_EQ(stage().uiMain, static_cast<BossRewardSink*>(&main()));
  // The scene's own popup takes the first at once and holds the rest back.
  ASSERT_NE(main().uiStageBossReward, nullptr);
  stage().uiMain->AddBossReward({3, RewardType::NCoupon, 300, 0});
  stage().uiMain->AddBossReward({4, RewardType::NCoupon, 300, 0});
  test().Step(3);
  EXPECT_TRUE(main().uiStageBossReward->IsShowingReward());
  // Two were added and one is on show. A reward leaves the queue when it is handed over, not when
  // the player closes it.
  EXPECT_EQ(main().RemainingBossRewards(), 1);
  // Drops the one still waiting, so that the next part starts with an empty queue.
  main().stageBossRewards.clear();

  // Without a popup the queue has to keep its rewards instead of losing them.
  main().uiStageBossReward = nullptr;
  stage().uiMain->AddBossReward({5, RewardType::NCoupon, 300, 0});
  stage().uiMain->AddBossReward({6, RewardType::Treasure, 1, 7});
  stage().uiMain->AddBossReward({7, RewardType::PCoupon, 400, 0});
  // Without a popup they wait.
  test().Step(3);
  EXPECT_EQ(main().RemainingBossRewards(), 3);

  RecordingPopup popup;
  main().uiStageBossReward = &popup;
  // Three frames, yet one reward: the popup reports that it is showing, and that holds back the
  // other two.
  test().Step(3);
  ASSERT_EQ(popup.shown.size(), 1u);
  EXPECT_EQ(popup.shown[0].stage, 5);
  EXPECT_EQ(main().RemainingBossRewards(), 2);
  for (const int32_t stage : {6, 7}) {
    // Stands for the player putting the reward away, after which the next in line may follow.
    popup.showing = false;
    test().Step(3);
    ASSERT_EQ(popup.shown.back().stage, stage);
  }
  EXPECT_EQ(popup.shown[1].type, RewardType::Treasure);
  // Type and id have to arrive unchanged, since the id tells which treasure it is.
  EXPECT_EQ(popup.shown[1].id, 7);
  EXPECT_EQ(main().RemainingBossRewards(), 0);
  // The popup is a local of this test, so the screen must let go of it before it is destroyed at
  // the end of the body.
  main().uiStageBossReward = nullptr;
}

TEST_F(UIMainTest, NavigationOpensRegisteredScreensAndLogsMissingOnes) {
  StartQuiet();
  std::vector<std::string> opened;
  SubscriptionSet standIns;
  // These two names get callbacks that just note the call, so the test sees which screen was asked
  // for without opening it. The name is captured by value because the loop variable changes.
  for (const std::string_view name : {ScreenNames::shopScreen, ScreenNames::resetScreen}) {
    standIns.Add(
        ScreenOpeners::Register(std::string(name), [&opened, name] { opened.emplace_back(name); }));
  }
  // The summary and attendance popups live on this screen.
  ASSERT_NE(main().buffSummary, nullptr);
  EXPECT_FALSE(main().buffSummary->gameObject().activeSelf());
  ASSERT_TRUE(Tap("ButtonBuff"));
  EXPECT_TRUE(main().buffSummary->gameObject().activeSelf());
  EventSystem::Current().PressBackKey();
  EXPECT_FALSE(main().buffSummary->gameObject().activeSelf());
  ASSERT_NE(main().attendance, nullptr);
  ASSERT_TRUE(Tap("ButtonAttendance"));
  EXPECT_TRUE(main().attendance->gameObject().activeSelf());
  EventSystem::Current().PressBackKey();
  EXPECT_FALSE(main().attendance->gameObject().activeSelf());

  // So do the buff row and the low-power panel.
  ASSERT_NE(main().buff, nullptr);
  // Registered although it was not opened, which is what lets its button find it.
  EXPECT_TRUE(ScreenOpeners::IsRegistered(ScreenNames::lowScreen));

  // A screen that is not there (here the chat, taken away) is logged.
  GameObject* chat = main().gameObject().Find("UIChat");
  ASSERT_NE(chat, nullptr);
  // The screen's pointer is cleared before the object goes, and the step below lets the
  // destruction take effect.
  main().chat = nullptr;
  GameObject::Destroy(chat);
  test().Step(1);
  // Started right before the taps, so the captured lines come from them and not from building the
  // scene.
  LogCapture log;
  ASSERT_TRUE(Tap("ButtonShop"));
  ASSERT_TRUE(Tap("ButtonChat"));
  // Just the shop was noted. The chat tap went through as a click, but there was no screen to
  // open.
  EXPECT_EQ(opened, std::vector<std::string>{"shop"});
  EXPECT_TRUE(log.Contains("\"chat\" is not there yet"));

  // Rebirth only from stage 10 on.
  stage().stageNumber = 9;
  // The tap itself succeeds. The refusal happens in the handler, which shows a toast with the
  // required stage instead of opening the screen.
  ASSERT_TRUE(Tap("ButtonReset"));
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(toasts(), std::vector<std::string>{
                          TextFormat::Format(Localize("message.cannotreset"), {int64_t{10}})});
  // 9 was refused and 10 has to pass, so the limit includes stage 10 itself.
  stage().stageNumber = 10;
  ASSERT_TRUE(Tap("ButtonReset"));
  EXPECT_EQ(opened, (std::vector<std::string>{"shop", "reset"}));
  // The stand-ins took the names from the real screens, which do not get them back.
  standIns.Clear();
  EXPECT_FALSE(ScreenOpeners::IsRegistered(ScreenNames::shopScreen));
  EXPECT_FALSE(ScreenOpeners::IsRegistered(ScreenNames::resetScreen));
}

// The check on every return from the background runs after the backend's re-login:
// tests/app/offline_resume_flow_test.cpp.
TEST_F(UIMainTest, OfflineCheckTwoFramesIntoTheScene) {
  // An hour away with stages to gain.
  user().SetLastClearedStage(40);
  // Forty stages cleared but playing at 10 leaves room to advance while away. Progress and time
  // have to be set before the scene loads, because the check runs on its own soon after.
  user().SetLastPlayingStage(10);
  user().SetLastPlayingTime(TestWorld::StartTime() - TimeSpan::FromHours(1.0));
  // The scene is loaded by hand here, because the test has to count frames from the load on.
  GameScene::Register(test().world().sceneManager());
  ASSERT_TRUE(test().world().sceneManager().LoadScene(GameScene::sceneName));
  test().Step(1);
  ASSERT_NE(UIMain::instance, nullptr);
  ASSERT_NE(main().offline, nullptr);
  GameObject& popup = main().offline->gameObject();
  // The screen's first frame is the one after the build; two frames after that, the check.
  test().Step(2);
  // Three frames after the load the popup is still hidden, and the fourth brings it up. Checking
  // both sides catches a check that runs too early as well as one that never runs.
  EXPECT_FALSE(popup.activeSelf());
  test().Step(1);
  EXPECT_TRUE(popup.activeSelf());
  // The popup starts from the stage the user was playing, not from the highest one cleared.
  EXPECT_EQ(main().offline->beforeStage, 10);
}

TEST_F(UIMainTest, SpecialChatLinesGoToTheTicker) {
  // The list is static and outlives a test, so it is emptied here and again at the end.
  ChatMaster::specialMessages.clear();
  // Has to exist before the scene starts, so that the chat connects through the recording client.
  RecordingChatClient::Factory chat;
  StartQuiet();
  ASSERT_EQ(ChatMaster::Instance().State(), ChatClient::State::ConnectedToFrontEnd);
  ASSERT_NE(UIToastMessage::instance, nullptr);
  UIToastMessage& toast = *UIToastMessage::instance;
  toast.dropEnableTime = DateTime();
  // The lines come from the chat service, as they do in play.
  chat.latest()->Deliver({{"id,Someone,3", "hello"}});
  test().Step();
  // An ordinary line must neither wait for the ticker nor be running on it.
  EXPECT_TRUE(toast.dropMessages.empty());
  EXPECT_FALSE(toast.isDropMessaging);
  chat.latest()->Deliver(
      {{"id,Someone,3", ChatMaster::SpecialGachaGrade4("Someone", "hero_torvald")}});
  test().Step();
  // Either is fine at this point: the line may still wait in the queue or may already have been
  // taken out to be shown.
  EXPECT_TRUE(toast.isDropMessaging || !toast.dropMessages.empty());
  test().Step(2);
  // The message carries the hero's id, hero_torvald, and the player has to see the name instead.
  EXPECT_EQ(toast.textDrop->text(), "Someone has summoned the legendary hero Torvald Longspear!");
  ChatMaster::specialMessages.clear();
}

}  // namespace
}  // namespace vanguard
