#include "battle/rebirth.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "battle/game_scene_fixture.h"
#include "battle/monster.h"
#include "definitions/character_data.h"
#include "definitions/stage_data.h"
#include "engine/text_format.h"
#include "engine/ui/text.h"
#include "progress/character_info.h"
#include "progress/save_keys.h"
#include "progress/user_data.h"
#include "screens/play/ui_main.h"
#include "support/recording_review_prompt.h"

namespace vanguard {
namespace {

// The rebirth operation on the real game scene: the record, the battle and the main screen
// all see it, whoever asked for it.
class RebirthTest : public GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    ReviewPrompt::Register(&review);
  }
  void TearDown() override {
    ReviewPrompt::Register(nullptr);
    GameSceneTest::TearDown();
  }

  CharacterInfo& PartyHero(int32_t slot) {
    const int32_t id = (*user().PartyMember())[slot];
    for (CharacterInfo* info : user().Characters()) {
      if (info->id == id) return *info;
    }
    ADD_FAILURE() << "no hero in slot " << slot;
    return *user().Characters().front();
  }
  static std::string Price(int32_t level) {
    return TextFormat::FormatNumber(CharacterData::GetLevelUpCost(level), "n0",
                                    TextFormat::CurrentCulture());
  }

  RecordingReviewPrompt review;
};

TEST_F(RebirthTest, RestartsTheChosenStageForTheLevelOnePartyAndTheMainScreenRetargets) {
  user().SetLastPlayingStage(120);
  user().SetLastClearedStage(121);
  StartGame();
  UIMain& main = *UIMain::Instance();
  // The second slot is the cheapest to level: the main screen offers it.
  const auto& party = *user().PartyMember();
  for (int32_t slot = 0; slot < static_cast<int32_t>(party.size()); ++slot) {
    if (party[slot] != 0) user().LevelUpCharacter(PartyHero(slot), slot == 1 ? 9 : 19);
  }
  ASSERT_EQ(main.targetLevelUpCharacterInfo, &PartyHero(1));
  ASSERT_EQ(main.textLevelUpButtonPrice->text(), Price(10));
  user().SetGold(99'999);
  const int32_t points = user().ResetPoint();
  const int32_t quest = user().GetQuestCount(QuestType::Reset);
  std::vector<int32_t> counts;
  Subscription counted =
      StageMaster::StageMonsterKillCountUpdated.Subscribe([&](int32_t c) { counts.push_back(c); });

  Rebirth::ResetStage(stage(), 50, 1234, 56);

  for (const CharacterInfo* info : user().Characters()) EXPECT_EQ(info->level, 1) << info->id;
  EXPECT_EQ(user().Gold(), 1234);
  EXPECT_EQ(user().ResetPoint(), points + 56);
  EXPECT_EQ(user().ResetCount(), 1);
  EXPECT_EQ(user().GetQuestCount(QuestType::Reset), quest + 1);
  EXPECT_EQ(stage().stageNumber, 50);
  EXPECT_EQ(stage().currentStageData, &stage().GetCurrentData(50));
  EXPECT_EQ(counts, std::vector<int32_t>{0});
  // Every hero at level 1 again: the tie goes to the first slot, at level 1's price.
  EXPECT_EQ(main.targetLevelUpCharacterInfo, &PartyHero(0));
  EXPECT_EQ(main.textLevelUpButtonPrice->text(), Price(1));

  // Behind the blind comes stage 50's first monster, and the party fights it.
  ASSERT_TRUE(WaitForPlacement(false));
  Monster& monster = *stage().currentMonster;
  EXPECT_FALSE(stage().isStageBoss);
  EXPECT_FLOAT_EQ(monster.maxHealthPoint, stage().GetCurrentData(50).GetHealthPoint(50));
  EXPECT_TRUE(RunUntil([&] { return user().LastPlayingStage() == 50; }, 5.0f));
  EXPECT_TRUE(RunUntil([&] { return monster.currentHealthPoint < monster.maxHealthPoint; }, 10.0f));
  EXPECT_EQ(stage().stageNumber, 50);
}

TEST_F(RebirthTest, TheThirdRebirthEverAsksTheStoreForAReviewOncePerInstallation) {
  StartGame();
  struct Case {
    int32_t resetsBefore;
    int expectedRequests;
  };
  // In this order: the one request writes the key, which stops the later third rebirth.
  const Case cases[] = {{0, 0}, {1, 0}, {5, 0}, {2, 1}, {2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resetsBefore);
    const bool asked = test().store().HasKey(SaveKeys::inAppReview);
    review.requestCount = 0;
    review.launchedTickets.clear();
    user().SetResetCount(c.resetsBefore);
    Rebirth::ResetStage(stage(), 1, 100, 1);
    EXPECT_EQ(user().ResetCount(), c.resetsBefore + 1);
    EXPECT_EQ(review.requestCount, c.expectedRequests);
    // The store's answer launches its flow.
    EXPECT_EQ(review.launchedTickets.size(), static_cast<size_t>(c.expectedRequests));
    EXPECT_EQ(test().store().HasKey(SaveKeys::inAppReview), asked || c.expectedRequests == 1);
  }
}

}  // namespace
}  // namespace vanguard
