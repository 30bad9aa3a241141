/*
 * Runs the battle's loop: a monster is placed, the party attacks it, its death pays gold or a boss
 * reward, and the next one is placed. Changes of monster go through ChangeMonster and ShowBlind,
 * which place it when the screen is dark and start the attack when the picture is clear again. The
 * placing reads stageNumber and currentStageData only then, so callers set them before asking for
 * the change. The party lives in `characters`; RepositioningCharacters copies its order into the
 * slots shared with UserData, and has to run after each change of the party.
 */
#include "battle/stage_master.h"

#include <algorithm>
#include <string>
#include <utility>

#include "battle/battle_sound.h"
#include "battle/battle_toasts.h"
#include "battle/boss_reward_sink.h"
#include "battle/character.h"
#include "battle/character_camera.h"
#include "battle/character_idle_state.h"
#include "battle/instantiation_helper.h"
#include "battle/model_template_factory.h"
#include "battle/monster.h"
#include "battle/monster_health_point_slider.h"
#include "battle/pool_manager.h"
#include "battle/ranking_reporter.h"
#include "battle/ui_damage_text.h"
#include "definitions/character_data.h"
#include "definitions/character_value.h"
#include "definitions/convert_type.h"
#include "definitions/game_definitions.h"
#include "engine/debug_log.h"
#include "engine/game_object.h"
#include "engine/localization.h"
#include "engine/random.h"
#include "engine/resources.h"
#include "engine/text_format.h"
#include "engine/time.h"
#include "engine/ui/image.h"
#include "engine/world.h"
#include "progress/character_info.h"
#include "progress/passive_master.h"
#include "progress/server_time.h"

namespace vanguard {
namespace {

// The screen is dark after 0.2 seconds and clear after another 0.5, so about 0.7 seconds of fading
// lie between a kill and the attack on the next monster.
constexpr float kBlindInSeconds = 0.2f;
constexpr float kBlindOutSeconds = 0.5f;
constexpr float kBossScale = 1.5f;
// The coin's yellow, for the gold a kill pays.
constexpr Color kKillGold{1.0f, 0.84f, 0.2f, 1.0f};
// Heroes face the monsters, so their models are mirrored on x.
constexpr Vector3 kHeroScale{-2.5f, 2.5f, -10.0f};

// Hero 7 gives "c_7". Adding and removing passives both build the id here, so a removal names the
// same source as the addition did.
std::string CharacterInstanceId(const CharacterData& data) {
  return "c_" + std::to_string(data.id);
}

// A timed buff counts while its switch is on and either its time is still running or
// the player holds its pass.
bool BuffActive(bool enabled, DateTime until, bool pass) {
  return enabled && (ServerTime::Current().Time() < until || pass);
}

}  // namespace

StageMaster* StageMaster::instance = nullptr;

StageMaster::StageMaster() = default;

StageMaster::~StageMaster() {
  // Another StageMaster may have registered itself since; its pointer must stay.
  if (instance == this) instance = nullptr;
}

// ---- life cycle ---------------------------------------------------------------------

void StageMaster::Awake() {
  instance = this;
  dataList = GameDefinitions::Shared().StageDataList();
  // GetCurrentData ends by dereferencing a band from this list, so an empty one has to stop the
  // battle here.
  if (dataList.empty()) {
    throw ResourceError(std::string(GameDefinitions::kStageFolder), "",
                        "there is no stage band, so no stage can be played");
  }
  cData = dataList.front();
  currentStageData = cData;

  UserData& user = UserData::Instance();
  partyMembers = user.PartyMember();
  // Copied first: building the party rewrites the slots.
  const UserData::PartySlots saved = *partyMembers;
  for (const int32_t id : saved) {
    if (id == 0) continue;
    // Counts the heroes built, not the slots read, so a saved hero that turns out not to exist
    // takes up no place.
    if (static_cast<int32_t>(characters.size()) >= UserData::freeSlotCount) {
      Debug::LogError("Party: more than " + std::to_string(UserData::freeSlotCount) +
                      " heroes saved; hero " + std::to_string(id) + " left out");
      continue;
    }
    const auto& dict = user.CharacterDataDict();
    const auto data = dict.find(id);
    const auto& list = user.Characters();
    const auto info = std::find_if(list.begin(), list.end(),
                                   [id](const CharacterInfo* entry) { return entry->id == id; });
    if (data == dict.end() || info == list.end()) {
      Debug::LogError("Party: the saved hero " + std::to_string(id) + " does not exist");
      continue;
    }
    GenerateCharacter(**info, *data->second);
  }
  // Closes the gaps in the slots as well: saved as 7, 0, 9 they become 7, 9, 0, and heroes left
  // out above disappear from them.
  RepositioningCharacters();
}

void StageMaster::OnEnable() {
  passiveChanged_ = PassiveMaster::PassiveValueChanged.Subscribe([this](PassiveType type) {
    // The time scale is set once and stays, so this passive has to be applied when it changes; the
    // gold bonus is read afresh at each kill.
    if (type == PassiveType::GameSpeed) UpdateGameSpeed();
  });
  characterAwaken_ = UserData::CharacterAwakenEvent.Subscribe(
      [this](const CharacterInfo& info) { CharacterAwakenEvent(info); });
}

void StageMaster::Start() {
  UserData::Instance().UpdatePassive();
  // A buff or bonus bought in an earlier run is in force from the first frame.
  UpdateGameSpeed();
}

void StageMaster::OnDisable() {
  passiveChanged_.Reset();
  characterAwaken_.Reset();
}

void StageMaster::OnDestroy() {
  // The callbacks of a running transition hold `this`, so the transition is retired before the
  // object goes, without completing its fade.
  ++blindGeneration_;
  blindTween_.Kill(false);
  if (instance == this) instance = nullptr;
}

// ---- stage flow ---------------------------------------------------------------------

const StageData& StageMaster::GetCurrentData(int32_t stage) {
  if (cData != nullptr && cData->Contains(stage)) return *cData;
  // Without a match the loop ends on the last band, which then serves stages past the end: with
  // bands 1 to 50 and 51 to 100, stage 130 is played with the second.
  for (const StageData* band : dataList) {
    cData = band;
    if (band->Contains(stage)) break;
  }
  return *cData;
}

void StageMaster::StartStage(int32_t stage) {
  currentStageData = &GetCurrentData(stage);
  BattleSound::Music(currentStageData->bgm);
  currentKillCount = 0;
  StageMonsterKillCountUpdated.Invoke(0);
  stageNumber = stage;
  ChangeMonster(Placement::Normal, stage);
}

void StageMaster::StopStage() {
  DestroyCurrentMonster();
  StopCharacters();
  RepositioningCharacters();
}

void StageMaster::TryBoss() {
  isStageBoss = true;
  // Removed at once, not when the screen is dark: isStageBoss is already true, and the death of
  // the normal monster during the fade would be paid as a boss kill.
  DestroyCurrentMonster();
  ChangeMonster(Placement::Boss);
}

void StageMaster::TimeOver(Monster* /*monster*/) {
  if (!isStageBoss) return;
  // The kill count is left alone. If it was full it stays full, so with auto boss in force the
  // next normal kill calls the boss again.
  ChangeMonster(Placement::Normal);
}

void StageMaster::MonsterDied(Monster* monster) {
  // A report from a monster that has been replaced or returned to its pool is dropped here and
  // pays nothing.
  if (monster == nullptr || monster != currentMonster) return;
  UserData& user = UserData::Instance();

  if (isStageBoss) {
    // Comes before stageNumber is raised, since the reward belongs to the stage just beaten: the
    // boss of stage 10 pays for 10, and only then does play move to 11.
    AddBossReward(stageNumber);
    currentKillCount = 0;
    stageNumber += 1;
    user.SetLastPlayingStage(stageNumber);
    if (user.LastClearedStage() < stageNumber) {
      // The number stored is the one already raised, so beating the boss of stage 10 for the first
      // time stores 11. Replaying lower stages changes no record and reports no score.
      user.SetLastClearedStage(stageNumber);
      if (user.ResetCount() > 0) RankingReporter::Report(user.LastClearedStage());
    }
    currentStageData = &GetCurrentData(stageNumber);
    BattleSound::Music(currentStageData->bgm);
    user.AddQuestCount(QuestType::KillBoss, 1);
    user.AddQuestCount(QuestType::StageIn, 0);
    StageMonsterKillCountUpdated.Invoke(0);
    ChangeMonster(Placement::Normal);
    return;
  }

  // Held at the band's count: with 10 monsters to kill, the eleventh kill leaves it at 10 and
  // still pays gold.
  currentKillCount = std::clamp(currentKillCount + 1, 0, currentStageData->normalMonsterCount);
  const int32_t gold = currentStageData->GetRewardGold(stageNumber);
  const float bonus = PassiveMaster::instance != nullptr
                          ? PassiveMaster::instance->GetBuffValue(PassiveType::GoldBonus)
                          : 0.0f;
  // The bonus is a fraction of the gold and the cast drops the remainder: 130 gold at 0.25 gives
  // 32.5, so 32 is added and 162 paid.
  const int32_t paid = gold + static_cast<int32_t>(bonus * static_cast<float>(gold));
  user.SetGold(user.Gold() + paid);
  // What the kill paid rises from where the monster fell.
  if (gameObject().world().presented()) {
    // ShowDamageText makes the same test for a presented world itself; making it here too spares
    // the formatting of the text.
    ShowDamageText(monster->transform().position() + Character::damageTextOffset,
                   "+" + TextFormat::FormatNumber(paid, "n0", TextFormat::CurrentCulture()),
                   kKillGold, false);
  }

  StageMonsterKillCountUpdated.Invoke(currentKillCount);
  if (currentKillCount >= currentStageData->normalMonsterCount &&
      BuffActive(user.EnableAutoBoss(), user.EnableAutoBossBuffTime(), user.AutoBossPass())) {
    TryBoss();
    return;
  }
  ChangeMonster(Placement::Normal);
}

void StageMaster::AddBossReward(int32_t stage) {
  UserData& user = UserData::Instance();
  StageBossReward reward;
  reward.stage = stage;

  // Rates are percentages: at a rate of 5, a draw below 5 wins. A treasure is tried only when the
  // coupon draw fails, so one boss pays at most one of the two.
  if (Random::Range(0.0f, 100.0f) < UserData::stageBossCouponRate) {
    const bool premium = Random::Range(0.0f, 100.0f) < UserData::stageBossPCouponRate;
    reward.type = premium ? RewardType::PCoupon : RewardType::NCoupon;
    // The whole-number Range leaves out its upper end, so 1 is added to make the largest count
    // reachable.
    reward.count = premium ? Random::Range(UserData::stageBossPCouponMinCount,
                                           UserData::stageBossPCouponMaxCount + 1)
                           : Random::Range(UserData::stageBossNCouponMinCount,
                                           UserData::stageBossNCouponMaxCount + 1);
    reward.id = 0;
    user.AddCost(ConvertType::GetCostType(reward.type), reward.count);
  } else {
    TreasureInfo* winner = nullptr;
    // Each treasure that qualifies gets its own draw and the first hit ends the walk, so the order
    // matters: of two with a chance of 10, the second wins in 9 of 100 cases.
    for (const TreasureData* data : user.TreasureDataCostDict().at(TreasureOpenCost::Drop)) {
      // A band ending at 9999 or later has no upper bound.
      const bool covers = data->dropMinStage <= stage &&
                          (stage <= data->dropMaxStage || data->dropMaxStage >= 9999);
      if (!covers) continue;
      const auto owned = user.TreasureInfoDict().find(data->id);
      if (owned == user.TreasureInfoDict().end()) continue;
      TreasureInfo& info = *owned->second;
      if (info.level >= data->maxLevel) continue;
      // A treasure still at level 0 drops twice as often: 1.5 becomes 3 percent.
      const float chance = info.level == 0 ? data->drop * 2.0f : data->drop;
      if (Random::Range(0.0f, 100.0f) < chance) {
        winner = &info;
        break;
      }
    }
    if (winner == nullptr) return;
    user.AddTreasure(*winner);
    reward.type = RewardType::Treasure;
    reward.count = 1;
    reward.id = winner->id;
  }

  // The reward is already in the player's record at this point, so what follows only has to show
  // it.
  NewBossRewarded.Invoke(reward);
  if (uiMain != nullptr) {
    uiMain->AddBossReward(reward);
  } else {
    Debug::Log("Boss reward of stage " + std::to_string(reward.stage) + ": " +
               std::string(ToString(reward.type)) + " x" + std::to_string(reward.count) +
               (reward.id != 0 ? " (id " + std::to_string(reward.id) + ")" : "") +
               ", granted with no main screen to show it");
  }
}

void StageMaster::AttackMonster() {
  // No monster stands after StopStage or during the fade to a boss. The heroes are then left as
  // they are, since a null target is how StopCharacters halts them.
  if (currentMonster == nullptr) return;
  for (Character* hero : characters) hero->AttackTarget(currentMonster);
}

void StageMaster::DestroyCurrentMonster() {
  if (currentMonster == nullptr) return;
  PoolManager::Despawn(&currentMonster->gameObject());
  // The monster went back to its pool and may be handed out again. With the pointer cleared, a
  // second call does nothing and MonsterDied ignores a late report from it.
  currentMonster = nullptr;
}

void StageMaster::ShowDamageText(Vector3 worldPosition, std::string_view message, Color color,
                                 bool isCritical) {
  if (!gameObject().world().presented()) return;  // a picture and nothing else
  GameObject* number = PoolManager::Spawn(textPool);
  // No copy to be had means that this number is not shown; the battle goes on without it.
  if (number == nullptr) return;
  if (auto* text = number->GetComponent<UIDamageText>()) {
    text->Play(worldPosition, message, color, isCritical);
  }
}

void StageMaster::ShowDamageText(std::string_view face, Vector3 worldPosition,
                                 std::string_view message, Color color, bool isCritical) {
  if (!gameObject().world().presented()) return;  // a picture and nothing else
  GameObject* number = PoolManager::Spawn(textPool);
  if (number == nullptr) return;
  if (auto* text = number->GetComponent<UIDamageText>()) {
    text->Play(face, worldPosition, message, color, isCritical);
  }
}

void StageMaster::ShowBlind(std::function<void()> fadeIn, std::function<void()> fadeOut) {
  // The newest transition wins: the running fade dies, and the generation check keeps a
  // callback of an older transition from acting even if its fade already ended. The
  // callbacks wait in members so that the fades' own callbacks stay small enough not to
  // need the heap on every monster change.
  blindTween_.Kill(false);
  const uint64_t generation = ++blindGeneration_;
  // Replacing them drops what the older transition had not done yet: if StartStage interrupts the
  // fade after a kill, the monster of that kill's change is not placed.
  blindFadeIn_ = std::move(fadeIn);
  blindFadeOut_ = std::move(fadeOut);
  blindTween_ = imageBlind->Fade(1.0f, kBlindInSeconds).OnComplete([this, generation] {
    if (generation != blindGeneration_) return;
    // Taken out first: the callback may start a newer transition, which refills it.
    const std::function<void()> in = std::move(blindFadeIn_);
    if (in) in();
    // Checked again because the callback itself may have started a newer transition, through a
    // listener of StageStarted for instance; going on would overwrite that one's fade in
    // blindTween_.
    if (generation != blindGeneration_) return;
    blindTween_ = imageBlind->Fade(0.0f, kBlindOutSeconds).OnComplete([this, generation] {
      if (generation != blindGeneration_) return;
      const std::function<void()> out = std::move(blindFadeOut_);
      if (out) out();
    });
  });
}

void StageMaster::UpdateGameSpeed() {
  UserData& user = UserData::Instance();
  float speed = PassiveMaster::instance != nullptr
                    ? PassiveMaster::instance->GetBuffValue(PassiveType::GameSpeed)
                    : 0.0f;
  if (BuffActive(user.EnableGameSpeed(), user.EnableGameSpeedBuffTime(), user.GameSpeedPass())) {
    speed += UserData::gameSpeedBuffValue;
  }
  // Passive and buff are added, not multiplied: a passive of 0.2 and a buff of 0.5 give 1.7. The
  // buff is judged at the moment of the call, so its start or end needs another call to show.
  Time::SetTimeScale(1.0f + speed);
}

void StageMaster::ChangeMonster(Placement placement, int32_t playedStage) {
  ShowBlind(
      [this, placement] {
        if (placement == Placement::Boss) {
          GenerateBossMonster();
        } else {
          GenerateStageMonster();
          RepositioningCharacters();
        }
      },
      [this, playedStage] {
        AttackMonster();
        // Recorded only when the picture is clear again, so a stage start that is overtaken by a
        // newer transition leaves no trace. Zero or less records nothing.
        if (playedStage > 0) UserData::Instance().SetLastPlayingStage(playedStage);
      });
}

Monster& StageMaster::SpawnMonster(float healthPoint, bool boss) {
  GameObject* templateObject =
      &ModelTemplateFactory::instance->Build(*currentStageData->monsterModel);
  GameObject* object = PoolManager::Spawn(templateObject, monsterParent);
  Monster& monster = *object->GetComponent<Monster>();
  monster.SetHealthPoint(healthPoint);
  monster.SetCharacters(gameObject(), characters);
  monster.AttachSlider(stageNumber, *monsterHealthPointSlider);
  monster.SetTime(boss ? currentStageData->bossTime : 0.0f);
  monster.ShowBossLook(boss);
  monster.ChangeAppearState();
  const float scale = boss ? kBossScale : 1.0f;
  // Taken from the template, not from the copy, so that reuse cannot add up: a template of scale 2
  // gives a boss of 3 and, from the same copy later, a normal monster of 2.
  object->transform().SetLocalScale(templateObject->transform().localScale() * scale);
  object->transform().SetLocalPosition(Vector3::zero());
  return monster;
}

void StageMaster::GenerateStageMonster() {
  // Returned before the next one is taken, so the same copy can serve again when the model stays
  // the same.
  DestroyCurrentMonster();
  // Cleared here and not when the boss dies or its time runs out, so the flag holds until the
  // normal monster is placed.
  isStageBoss = false;
  Monster& monster = SpawnMonster(currentStageData->GetHealthPoint(stageNumber), false);
  // Set before the event, so that listeners who look at currentMonster find the new one.
  currentMonster = &monster;
  StageStarted.Invoke(false, &monster);
}

void StageMaster::GenerateBossMonster() {
  // Nothing is returned to the pool here, because TryBoss has already done it. Another way of
  // calling a boss must do the same, or the old monster stays out with no pointer to it.
  Monster& monster = SpawnMonster(currentStageData->GetBossHealthPoint(stageNumber), true);
  currentMonster = &monster;
  StageStarted.Invoke(true, &monster);
  BattleToasts::Show(BattleToasts::ColorType::Red, Localize("message.appearboss"));
  RepositioningCharacters();
  BattleSound::Effect(SoundType::boss, 1.0f);
}

// ---- party --------------------------------------------------------------------------

void StageMaster::GenerateCharacter(CharacterInfo& info, const CharacterData& data) {
  // Neither the size of the party nor the hero's position is seen to here: callers check the limit
  // first and call RepositioningCharacters afterwards. The hero keeps the addresses of `info` and
  // `data`, so both must outlive its stay in the party.
  GameObject* templateObject = &ModelTemplateFactory::instance->Build(*data.model);
  GameObject* object = PoolManager::Spawn(templateObject);
  InstantiationHelper::SetLayerRecursively(object, characterParents.front()->layer());
  Character& hero = *object->GetComponent<Character>();
  hero.info = &info;
  hero.data = &data;
  hero.ChangeState<CharacterIdleState>();
  characters.push_back(&hero);
  AddCharacterPassives(info, data);
}

void StageMaster::RepositioningCharacters() {
  // The slots follow `characters`: heroes 7 and 9 in three slots write 7, 9, 0. Each hero needs an
  // entry of its own in characterParents.
  for (size_t i = 0; i < partyMembers->size(); ++i) {
    if (i < characters.size()) {
      Character& hero = *characters[i];
      hero.transform().SetPosition(characterParents[i]->transform().position());
      hero.transform().SetLocalScale(kHeroScale);
      (*partyMembers)[i] = hero.info->id;
    } else {
      (*partyMembers)[i] = 0;
    }
  }
  if (camera == nullptr) return;
  if (characters.empty()) {
    camera->SetCharacter(nullptr);
    return;
  }
  // Drawn anew at each call, so the camera may turn to another hero with each monster. The upper
  // end is left out, which keeps the index inside the list.
  camera->SetCharacter(characters[Random::Range(0, static_cast<int32_t>(characters.size()))]);
}

void StageMaster::JoinCharacter(CharacterInfo& info, const CharacterData& data) {
  if (static_cast<int32_t>(characters.size()) >= UserData::freeSlotCount) return;
  GenerateCharacter(info, data);
  RepositioningCharacters();
  AttackMonster();
  // Comes after RepositioningCharacters, which has just written the new hero into the slots handed
  // over here.
  UserData::Instance().ChangePartyMember(partyMembers);
}

void StageMaster::OutCharacter(CharacterInfo& info, const CharacterData& data) {
  // The last hero cannot leave, so the battle is not left without anyone to attack.
  if (characters.size() <= 1) return;
  const auto hero = std::find_if(characters.begin(), characters.end(),
                                 [&info](const Character* c) { return c->info == &info; });
  if (hero != characters.end()) {
    // Fetched before the erase, which makes the iterator unusable.
    GameObject& object = (*hero)->gameObject();
    characters.erase(hero);
    PoolManager::Despawn(&object);
  }
  RemoveCharacterPassives(info, data);
  RepositioningCharacters();
  UserData::Instance().ChangePartyMember(partyMembers);
}

void StageMaster::AddCharacterPassives(const CharacterInfo& info, const CharacterData& data) {
  WalkCharacterPassives(info, data, true);
}

void StageMaster::RemoveCharacterPassives(const CharacterInfo& info, const CharacterData& data) {
  WalkCharacterPassives(info, data, false);
}

void StageMaster::WalkCharacterPassives(const CharacterInfo& info, const CharacterData& data,
                                        bool add) {
  PassiveMaster* registry = PassiveMaster::instance;
  if (registry == nullptr) return;
  const std::string instanceId = CharacterInstanceId(data);
  // Awakening steps add up, and step 0 is held from the start: a hero at awaken 2 has the passives
  // of steps 0, 1 and 2. A step without an entry is passed over.
  for (int32_t step = 0; step <= info.awaken; ++step) {
    const auto entry =
        std::find_if(data.characterPassives.begin(), data.characterPassives.end(),
                     [step](const CharacterPassive& passive) { return passive.awaken == step; });
    if (entry == data.characterPassives.end()) continue;
    const Passive passive{instanceId, entry->type, entry->amount};
    // A self passive is filed under the hero's id; the others are registered without one.
    const bool self = CharacterValue::IsSelfPassive(entry->type);
    if (add) {
      self ? registry->AddPassive(info.id, passive) : registry->AddPassive(passive);
    } else {
      self ? registry->RemovePassive(info.id, passive) : registry->RemovePassive(passive);
    }
  }
}

void StageMaster::CharacterAwakenEvent(const CharacterInfo& info) {
  // A hero outside the party has nothing to add yet; GenerateCharacter walks all its steps when it
  // joins.
  if (!UserData::Instance().IsPartyMember(info.id)) return;
  const auto hero = std::find_if(characters.begin(), characters.end(), [&info](const Character* c) {
    return c->info != nullptr && c->info->id == info.id;
  });
  if (hero == characters.end()) return;
  AddCharacterPassives(*(*hero)->info, *(*hero)->data);
}

void StageMaster::StopCharacters() {
  for (Character* hero : characters) {
    // A null target takes the monster away from the hero; AttackMonster gives it one again.
    hero->AttackTarget(nullptr);
    hero->ChangeState<CharacterIdleState>();
  }
}

}  // namespace vanguard
