// The first-start guide as a new player meets it: shown on a fresh save, moved on by the
// real buttons through the event system, out of the way of every popup, skipped for good,
// and remembered across a restart of the game on the same save file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/game_scene.h"
#include "battle/game_scene_fixture.h"
#include "battle/stage_master.h"
#include "definitions/stage_data.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/rect_transform.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"
#include "progress/save_keys.h"
#include "progress/toasts.h"
#include "progress/user_data.h"
#include "screens/collection/ui_character_info.h"
#include "screens/collection/ui_character_info_cell.h"
#include "screens/play/ui_guide.h"
#include "screens/play/ui_main.h"
#include "support/test_world.h"

namespace vanguard {
namespace {

using Step = UIGuide::Step;

// Whether the guide's outline stands just around `target`.
bool FramedAround(const UIGuide& guide, const GameObject& target) {
  if (!guide.objectFrame->activeInHierarchy()) return false;
  const CanvasRect frame = RectInCanvas(*guide.objectFrame->rectTransform());
  const CanvasRect box = RectInCanvas(*target.rectTransform());
  return frame.min.x < box.min.x && frame.min.y < box.min.y && frame.max.x > box.max.x &&
         frame.max.y > box.max.y && frame.max.x - box.max.x < 20.0f;
}

bool Overlap(const CanvasRect& a, const CanvasRect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

class GuideFlowTest : public GameSceneTest {
 protected:
  void StartMain() {
    StartWithMainScreen();
    ASSERT_NE(UIGuide::instance, nullptr);
    Toasts::Register(&test().toasts());
    Look();
  }

  UIGuide& guide() { return *UIGuide::instance; }
  GameObject& hub() { return UIMain::instance->gameObject(); }
  GameObject& Named(std::string_view path) {
    GameObject* object = hub().Find(path);
    EXPECT_NE(object, nullptr) << path;
    return *object;
  }
  bool Tap(GameObject& object) {
    Button* button = object.GetComponent<Button>();
    return button != nullptr && EventSystem::Current().Click(*button);
  }
  bool Tap(std::string_view path) { return Tap(Named(path)); }
  // Long enough for the guide's next look at its button.
  void Look() { Seconds(UIGuide::lookSeconds * 2.0f); }
  int32_t SavedStep() { return test().store().GetInt(SaveKeys::guideStep, -1); }
  bool Showing() { return guide().gameObject().activeInHierarchy(); }
  bool Says(const char* key) {
    return guide().objectBubble->activeInHierarchy() &&
           guide().textMessage->text() == Localize(key);
  }
  void FillTheKillCounter() {
    const int32_t target = stage().currentStageData->normalMonsterCount;
    while (stage().currentKillCount < target) ASSERT_TRUE(KillCurrentMonster());
  }
};

TEST_F(GuideFlowTest, AFreshSaveIsLedThroughTheStepsByTheRealButtons) {
  StartMain();
  ASSERT_TRUE(Showing());
  EXPECT_EQ(guide().step(), Step::LevelUp);
  EXPECT_EQ(SavedStep(), 0) << "the first start writes where the guide stands";
  EXPECT_TRUE(Says("ui.guide.levelup"));
  EXPECT_TRUE(FramedAround(guide(), Named("ButtonLevelUp")));

  // Calling the boss before its step moves nothing: the steps go in their order.
  user().SetGold(1000);
  FillTheKillCounter();
  ASSERT_TRUE(Tap("ButtonTryBoss"));
  ASSERT_TRUE(WaitForPlacement(true));
  EXPECT_EQ(guide().step(), Step::LevelUp);
  ASSERT_TRUE(stage().currentMonster != nullptr);
  stage().currentMonster->GetDamage(1e12f);
  ASSERT_TRUE(WaitForPlacement(false));

  // The tap goes through the guide's layer to the button beneath.
  ASSERT_TRUE(Tap("ButtonLevelUp"));
  EXPECT_EQ(guide().step(), Step::CallBoss);
  EXPECT_EQ(SavedStep(), 1);
  Look();
  EXPECT_TRUE(Says("ui.guide.boss"));
  EXPECT_TRUE(FramedAround(guide(), Named("ButtonTryBoss")));
  ASSERT_TRUE(Tap("ButtonLevelUp"));
  EXPECT_EQ(guide().step(), Step::CallBoss) << "a second level-up is not the boss";

  FillTheKillCounter();
  ASSERT_TRUE(Tap("ButtonTryBoss"));
  ASSERT_TRUE(WaitForPlacement(true));
  EXPECT_EQ(guide().step(), Step::OpenSummons);
  EXPECT_EQ(SavedStep(), 2);
  Look();
  EXPECT_TRUE(Says("ui.guide.summons"));
  EXPECT_TRUE(FramedAround(guide(), Named("ButtonShop")));

  // In the shop the words step aside and the outline goes to the summons' tab.
  ASSERT_TRUE(Tap("ButtonShop"));
  Look();
  EXPECT_FALSE(guide().objectBubble->activeInHierarchy());
  EXPECT_TRUE(FramedAround(guide(), Named("UIShop/TabCharacter")));
  ASSERT_TRUE(Tap("UIShop/TabCharacter"));
  EXPECT_EQ(guide().step(), Step::Done);
  EXPECT_EQ(SavedStep(), 3);
  EXPECT_FALSE(Showing());
  ASSERT_FALSE(test().toasts().normal.empty());
  EXPECT_EQ(test().toasts().normal.back(), Localize("ui.guide.done"));
}

TEST_F(GuideFlowTest, StandsAsideWhileAPopupCoversItsButtonAndCountsTheLevelUpMadeThere) {
  StartMain();
  user().SetGold(1000);
  ASSERT_TRUE(Tap("ButtonCharacterInfo"));
  Look();
  EXPECT_TRUE(Showing());
  EXPECT_FALSE(guide().objectBubble->activeInHierarchy());
  EXPECT_FALSE(guide().objectFrame->activeInHierarchy());
  EXPECT_FALSE(guide().objectArrow->activeInHierarchy());

  auto* heroes = hub().GetComponentInChildren<UICharacterInfo>(false);
  ASSERT_NE(heroes, nullptr);
  ASSERT_TRUE(Tap(heroes->cells.front()->buttonLevelUp->gameObject()));
  EXPECT_EQ(guide().step(), Step::CallBoss);

  // Back closes the list, and the guide comes back over the main screen.
  EventSystem::Current().PressBackKey();
  Look();
  EXPECT_FALSE(heroes->gameObject().activeSelf());
  EXPECT_TRUE(Says("ui.guide.boss"));
}

// The skip button is the guide's one tap target: it must never sit over a button of the
// main screen, or the player could not reach that button while the guide is up.
TEST_F(GuideFlowTest, SkipButtonCoversNoButtonOfTheMainScreenAtAnyStep) {
  StartMain();
  for (const Step step : {Step::LevelUp, Step::CallBoss, Step::OpenSummons}) {
    guide().Preview(step);
    Look();
    ASSERT_TRUE(guide().buttonSkip->gameObject().activeInHierarchy());
    const CanvasRect skip = RectInCanvas(*guide().buttonSkip->gameObject().rectTransform());
    for (Button* button : hub().GetComponentsInChildren<Button>(false)) {
      EXPECT_FALSE(Overlap(skip, RectInCanvas(*button->gameObject().rectTransform())))
          << button->gameObject().name() << " at step " << static_cast<int>(step);
    }
  }
}

TEST_F(GuideFlowTest, SkipEndsItAtOnce) {
  StartMain();
  ASSERT_TRUE(Tap(guide().buttonSkip->gameObject()));
  EXPECT_FALSE(Showing());
  EXPECT_EQ(guide().step(), Step::Done);
  EXPECT_EQ(SavedStep(), 3);
  user().SetGold(1000);
  ASSERT_TRUE(Tap("ButtonLevelUp"));
  EXPECT_EQ(SavedStep(), 3);
  EXPECT_FALSE(Showing());
}

// A save played before there was a guide shows none; a save that has not been played yet
// does, and each keeps what it got.
TEST_F(GuideFlowTest, ASaveAlreadyPlayedBeforeTheGuideIsNotShownIt) {
  user().SetLastClearedStage(12);
  StartMain();
  EXPECT_FALSE(Showing());
  EXPECT_EQ(SavedStep(), 3);
}

// The game started twice on one save file, as a player closes and opens it again.
class GuideRestartTest : public ::testing::Test {
 protected:
  // Starts the game on the file, runs `play` on its main screen, and closes it.
  template <typename Play>
  void Session(Play play) {
    TestWorld world({.saveFile = folder / "save.db"});
    GameScene::Register(world.world().sceneManager());
    ASSERT_TRUE(world.world().sceneManager().LoadScene(GameScene::sceneName));
    world.Step(30);
    ASSERT_NE(UIGuide::instance, nullptr);
    play(world, *UIGuide::instance);
  }
  TempFolder folder;
};

TEST_F(GuideRestartTest, AStepReachedIsWhereTheNextStartGoesOnAndASkipLastsForGood) {
  Session([](TestWorld&, UIGuide& guide) {
    UserData::Instance().SetGold(1000);
    GameObject* levelUp = UIMain::instance->gameObject().Find("ButtonLevelUp");
    ASSERT_TRUE(EventSystem::Current().Click(*levelUp->GetComponent<Button>()));
    EXPECT_EQ(guide.step(), Step::CallBoss);
  });
  Session([](TestWorld& world, UIGuide& guide) {
    EXPECT_TRUE(guide.gameObject().activeInHierarchy());
    EXPECT_EQ(guide.step(), Step::CallBoss);
    world.Step(12);
    EXPECT_EQ(guide.textMessage->text(), Localize("ui.guide.boss"));
    ASSERT_TRUE(EventSystem::Current().Click(*guide.buttonSkip));
  });
  Session([](TestWorld&, UIGuide& guide) {
    EXPECT_FALSE(guide.gameObject().activeInHierarchy());
    EXPECT_EQ(guide.step(), Step::Done);
  });
}

}  // namespace
}  // namespace vanguard
