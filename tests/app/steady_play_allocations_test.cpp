// Steady play through the real "Game" scene allocates nothing once it is warm: the fight
// at a stage the party farms, with its damage numbers, gold pops, hit effects, camera
// shakes and the blind's fades between monsters, and a player levelling heroes through the
// event system, with the level-up pops and effects that brings.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "app/game_scene.h"
#include "battle/character_camera.h"
#include "battle/game_scene_fixture.h"
#include "battle/stage_master.h"
#include "definitions/character_data.h"
#include "engine/game_object.h"
#include "engine/subscription.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "progress/character_info.h"
#include "progress/user_data.h"
#include "screens/play/ui_main.h"
#include "support/allocation_counter.h"

namespace vanguard {
namespace {

class SteadyPlayAllocationsTest : public GameSceneTest {
 protected:
  void StartMain() { StartWithMainScreen(); }

  static bool Tap(Button* button) {
    return button != nullptr && button->interactable() &&
           button->gameObject().activeInHierarchy() && EventSystem::Current().Click(*button);
  }
  // The button of that name anywhere under the root.
  static Button* ButtonIn(GameObject& root, std::string_view name) {
    if (root.name() == name) return root.GetComponent<Button>();
    for (size_t i = 0; i < root.childCount(); ++i) {
      if (Button* found = ButtonIn(*root.GetChild(i), name)) return found;
    }
    return nullptr;
  }

  // What a farming player does between two looks at the screen: buys a level with the
  // gold the kills paid (only a level it can pay for: a refused tap is a toast, not play).
  void Play() {
    UIMain& main = *UIMain::instance;
    const CharacterInfo* next = main.targetLevelUpCharacterInfo;
    if (next != nullptr && next->level < UserData::characterMaxiumLevel &&
        user().Gold() >= CharacterData::GetLevelUpCost(next->level)) {
      Tap(ButtonIn(main.gameObject(), "ButtonLevelUp"));
    }
  }

  // Seconds of play, the player looking once a second; answers the allocations
  // made meanwhile on this thread and the frames that made them.
  uint64_t PlaySeconds(float seconds, std::vector<int>* allocatingFrames = nullptr) {
    const int frames = static_cast<int>(seconds * 60.0f);
    uint64_t total = 0;
    for (int frame = 0; frame < frames; ++frame) {
      const uint64_t before = AllocationCounter::ThisThread();
      if (frame % 60 == 0) Play();
      test().Step(1);
      const uint64_t made = AllocationCounter::ThisThread() - before;
      total += made;
      if (made > 0 && allocatingFrames != nullptr && allocatingFrames->size() < 20) {
        allocatingFrames->push_back(frame);
      }
    }
    return total;
  }
};

TEST_F(SteadyPlayAllocationsTest, WarmFramesOfPlayAllocateNothing) {
  StartMain();
  // Gold for a level at every look, so the level-up pops keep coming; warm, every pool,
  // free list and buffer has grown to what this play needs.
  user().SetGold(UserData::maximumGold);
  PlaySeconds(240.0f);

  int levelUps = 0;
  int kills = 0;
  Subscription levelled = UserData::CharacterLevelUpEvent.Subscribe([&] { ++levelUps; });
  int shakes = 0;
  Subscription shaken = CharacterCamera::ShakeCameraEvent.Subscribe([&] { ++shakes; });
  Subscription killed = StageMaster::StageMonsterKillCountUpdated.Subscribe([&](int32_t count) {
    if (count > 0) ++kills;
  });

  user().SetGold(UserData::maximumGold);
  std::vector<int> allocatingFrames;
  allocatingFrames.reserve(20);
  uint64_t made = 0;
  made += PlaySeconds(120.0f, &allocatingFrames);

  EXPECT_EQ(made, 0u) << "frames that allocated (first 20): "
                      << ::testing::PrintToString(allocatingFrames);
  // The play did what it is meant to show.
  EXPECT_GT(kills, 20);
  EXPECT_GT(levelUps, 30);
  EXPECT_GT(shakes, 0);
}

}  // namespace
}  // namespace vanguard
