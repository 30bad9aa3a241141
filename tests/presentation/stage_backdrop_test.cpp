/*
 * Checks that the game scene's backdrop follows the stage being played. Tests write the saved
 * stage through user(), start the game, and read the look from the StageBackdrop component on the
 * "Backdrop" object. The look is compared both at start-up and after the stage changes during
 * play.
 */
#include "presentation/stage_backdrop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "battle/game_scene_fixture.h"
#include "battle/stage_master.h"
#include "engine/game_object.h"
#include "presentation/theme.h"

namespace vanguard {
namespace {

class StageBackdropTest : public GameSceneTest {
 protected:
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failure
  // it falls back to meadow, so callers never handle null.
  static BackdropLook Look() {
    GameObject* backdrop = GameObject::FindInScenes("Backdrop");
    EXPECT_NE(backdrop, nullptr);
    const auto* look = backdrop ? backdrop->GetComponent<StageBackdrop>() : nullptr;
    EXPECT_NE(look, nullptr) << "the game scene's backdrop carries its look";
    return look ? look->look() : BackdropLook::meadow;
  }
};

struct BandCase {
  int32_t stage;
  BackdropLook look;
};

TEST_F(StageBackdropTest, TheSavedStageBandGivesTheLook) {
  // Band edges of the authored content: the tune, and so the look, changes at 20, 50, 100.
  const std::vector<BandCase> cases = {{1, BackdropLook::meadow},    {19, BackdropLook::meadow},
                                       {20, BackdropLook::dusk},     {49, BackdropLook::dusk},
                                       {50, BackdropLook::desert},   {99, BackdropLook::desert},
                                       {100, BackdropLook::volcano}, {3000, BackdropLook::volcano}};
  for (const BandCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "stage " << c.stage);
    // Restarts the fixture by hand so each row loads its own save; the test framework tears down
    // the last one.
    TearDown();
    SetUp();
    user().SetLastPlayingStage(c.stage);
    user().SetLastClearedStage(c.stage);
    StartGame();
    EXPECT_EQ(Look(), c.look);
    EXPECT_EQ(Look(), Theme::BackdropFor(stage().currentStageData->bgm));
  }
}

TEST_F(StageBackdropTest, BeatingTheBandsLastBossBringsTheNextBandsLook) {
  user().SetLastPlayingStage(19);
  user().SetLastClearedStage(19);
  StartGame();
  ASSERT_EQ(Look(), BackdropLook::meadow);

  stage().TryBoss();
  ASSERT_TRUE(WaitForPlacement(true, 1.0f));
  EXPECT_EQ(Look(), BackdropLook::meadow) << "the boss fights in its own band";
  ASSERT_TRUE(KillCurrentMonster());
  // Beating stage 19's boss leads to stage 20, the first of the dusk band.
  ASSERT_EQ(stage().stageNumber, 20);
  EXPECT_EQ(Look(), BackdropLook::dusk);

  // A rebirth back to the first stages brings the meadow back.
  stage().StartStage(1);
  EXPECT_EQ(Look(), BackdropLook::meadow);
}

}  // namespace
}  // namespace vanguard
