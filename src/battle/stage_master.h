#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "definitions/stage_boss_reward.h"
#include "definitions/stage_data.h"
#include "engine/class_event.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/subscription.h"
#include "engine/tween.h"
#include "engine/vector3.h"
#include "progress/user_data.h"

namespace vanguard {

class BossRewardSink;
class Character;
class CharacterCamera;
class GameObject;
class Image;
class Monster;
class MonsterHealthPointSlider;
struct CharacterData;
struct CharacterInfo;

// The idle battle: an endless run of numbered stages, one monster at a time, the boss
// call with its time limit, the boss rewards, and the party that fights (the heroes on
// their anchors, joining and leaving, their awakening bonuses). Every change of monster
// happens behind the blind, and only the newest transition's callbacks ever run.
//
// The scene builder fills in the references before the object is activated; creation
// (Awake) loads the stage bands and builds the party from the saved slots. The controller
// does no work of its own per frame: it acts on monster callbacks, fades and events.
class StageMaster final : public Component {
 public:
  // The stage controller of the game scene; set on creation, cleared when it goes.
  static StageMaster* instance;

  static inline ClassEvent<StageMaster, int32_t> StageMonsterKillCountUpdated;
  // Raised each time a monster is placed: false for a normal monster, true for the boss.
  static inline ClassEvent<StageMaster, bool, Monster*> StageStarted;
  // Raised for every boss reward granted, before the main screen queues it.
  static inline ClassEvent<StageMaster, const StageBossReward&> NewBossRewarded;

  // ---- stage fields ---------------------------------------------------------------------
  // The main screen, once it has registered; rewards are granted without one.
  BossRewardSink* uiMain = nullptr;
  std::vector<const StageData*> dataList;
  Image* imageBlind = nullptr;
  GameObject* monsterParent = nullptr;
  MonsterHealthPointSlider* monsterHealthPointSlider = nullptr;
  const StageData* cData = nullptr;
  Monster* currentMonster = nullptr;
  int32_t stageNumber = 1;
  // The damage number template; its pool is laid out under the interface canvas.
  GameObject* textPool = nullptr;
  const StageData* currentStageData = nullptr;
  int32_t currentKillCount = 0;
  bool isStageBoss = false;
  CharacterCamera* camera = nullptr;

  // ---- party fields ---------------------------------------------------------------------
  // The record's own party array: a change here is a change of the record in memory.
  std::shared_ptr<UserData::PartySlots> partyMembers;
  // Anchor i is where hero i of `characters` stands; anchor 0's layer is every hero's.
  std::vector<GameObject*> characterParents;
  // The heroes present, in joining order. Monsters hold this very list.
  std::vector<Character*> characters;

  StageMaster();
  ~StageMaster() override;

  // ---- stage flow ---------------------------------------------------------------------
  void StartStage(int32_t stage);
  // Removes the monster, stops every hero and puts the party back on its anchors.
  void StopStage();
  void TryBoss();
  bool IsStageBoss() const { return isStageBoss; }
  int32_t GetCurrentStage() const { return stageNumber; }
  // The band covering a stage; a stage no band covers gets the last band of the list.
  const StageData& GetCurrentData(int32_t stage);
  // From a monster 2 seconds into its death; ignored unless it is the current monster.
  void MonsterDied(Monster* monster);
  // From a boss whose fight timer ran out; ignored outside a boss fight.
  void TimeOver(Monster* monster);
  // Rolls and grants one boss reward for that stage (or nothing, when every roll fails).
  void AddBossReward(int32_t stageNumber);
  void AttackMonster();
  void DestroyCurrentMonster();
  void ShowDamageText(Vector3 worldPosition, std::string_view message, Color color,
                      bool isCritical);
  void ShowDamageText(std::string_view face, Vector3 worldPosition, std::string_view message,
                      Color color, bool isCritical);
  // Blind in (0.2 s), fadeIn, blind out (0.5 s), fadeOut, in game time. A newer call stops
  // this one's fade, and its callbacks never run.
  void ShowBlind(std::function<void()> fadeIn, std::function<void()> fadeOut);
  // Time scale = 1 + the GameSpeed bonus total, + the game-speed buff while it is on.
  void UpdateGameSpeed();

  // ---- party --------------------------------------------------------------------------
  void GenerateCharacter(CharacterInfo& info, const CharacterData& data);
  void RepositioningCharacters();
  // Refused silently with a full party (five heroes).
  void JoinCharacter(CharacterInfo& info, const CharacterData& data);
  // Refused silently for the last hero.
  void OutCharacter(CharacterInfo& info, const CharacterData& data);
  void AddCharacterPassives(const CharacterInfo& info, const CharacterData& data);
  void RemoveCharacterPassives(const CharacterInfo& info, const CharacterData& data);
  void CharacterAwakenEvent(const CharacterInfo& info);
  void StopCharacters();

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  enum class Placement { Normal, Boss };

  // The transition every monster change uses: blind, place, reposition, then attack; a
  // started stage also counts as played (playedStage > 0) once its fight begins.
  void ChangeMonster(Placement placement, int32_t playedStage = 0);
  void GenerateStageMonster();
  void GenerateBossMonster();
  Monster& SpawnMonster(float healthPoint, bool boss);
  void WalkCharacterPassives(const CharacterInfo& info, const CharacterData& data, bool add);

  Tween blindTween_;
  uint64_t blindGeneration_ = 0;
  std::function<void()> blindFadeIn_;
  std::function<void()> blindFadeOut_;
  Subscription passiveChanged_;
  Subscription characterAwaken_;
};

}  // namespace vanguard
