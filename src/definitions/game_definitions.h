#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "definitions/attendance_data.h"
#include "definitions/character_data.h"
#include "definitions/character_drop_data.h"
#include "definitions/enums.h"
#include "definitions/model_template.h"
#include "definitions/quest_list_data.h"
#include "definitions/stage_data.h"
#include "definitions/treasure_data.h"

namespace vanguard {

class Resources;

// Every authored definition, loaded once and read-only afterwards. Records keep one
// address for the life of this object, so screens and battle objects hold pointers to
// them; the object itself is neither copied nor moved.
//
// Loading stops at the first faulty record with a ResourceError that names the file and
// the field: a file that does not parse, a missing required field, a value of the wrong
// JSON type, an unknown enumerator name or value, a reference to a model that does not
// exist or is of the wrong kind, a duplicate hero or treasure id, a treasure asset name
// that is not a decimal integer, a hero grade outside 1..4, an awakening step outside
// 0..6, or an attendance treasure reward naming no treasure.
class GameDefinitions final {
 public:
  static constexpr std::string_view kModelFolder = "Model/";
  static constexpr std::string_view kCharacterFolder = "Character/";
  static constexpr std::string_view kTreasureFolder = "Treasure/";
  static constexpr std::string_view kStageFolder = "Stage/";
  static constexpr std::string_view kGachaFolder = "Gacha/";
  static constexpr std::string_view kQuestRecord = "Quest/QuestListData";
  static constexpr std::string_view kAttendanceRecord = "Attendance/AttendanceData";

  // Loads everything from the content root of `resources`; throws ResourceError.
  explicit GameDefinitions(const Resources& resources);
  static std::unique_ptr<GameDefinitions> Load(const Resources& resources);

  // The definitions the whole process plays with: loaded from Platform::Content() on first
  // use and kept, so every record built over them keeps its addresses. Main thread only.
  static const GameDefinitions& Shared();
  // Replaces the shared definitions (tests). Call it before anything holds records of the
  // previous ones; null makes the next Shared() load from Platform::Content() again.
  static void SetShared(std::unique_ptr<GameDefinitions> definitions);

  GameDefinitions(const GameDefinitions&) = delete;
  GameDefinitions& operator=(const GameDefinitions&) = delete;

  // Model templates, ordered by asset name.
  const std::vector<const ModelTemplate*>& Models() const { return modelList_; }
  const ModelTemplate* FindModel(std::string_view assetName) const;

  // Heroes in ascending id order, and by id.
  const std::vector<const CharacterData*>& CharacterDataList() const { return characterList_; }
  const std::map<int32_t, const CharacterData*>& CharacterDataDict() const {
    return characterDict_;
  }
  const CharacterData* FindCharacterData(int32_t id) const;

  // Treasures in ascending id order, by id, and per way of opening (all five keys are
  // present; each list keeps the id order).
  const std::vector<const TreasureData*>& TreasureDataList() const { return treasureList_; }
  const std::map<int32_t, const TreasureData*>& TreasureDataDict() const { return treasureDict_; }
  const std::map<TreasureOpenCost, std::vector<const TreasureData*>>& TreasureDataCostDict() const {
    return treasureCostDict_;
  }
  const std::vector<const TreasureData*>& TreasuresOpenedBy(TreasureOpenCost openCost) const;
  const TreasureData* FindTreasureData(int32_t id) const;

  // Stage bands ordered by minStage (asset name among equals).
  const std::vector<const StageData*>& StageDataList() const { return stageList_; }
  // The first band with minStage <= n <= maxStage, or null when no band serves n.
  const StageData* FindStage(int32_t stageNumber) const;

  const QuestListData& Quests() const { return quests_; }
  const AttendanceData& Attendance() const { return attendance_; }

  // Summon offers, ordered by asset name.
  const std::vector<const CharacterDropData*>& CharacterDropDataList() const { return dropList_; }
  const CharacterDropData* FindCharacterDrop(std::string_view assetName) const;

 private:
  void LoadModels(const Resources& resources);
  void LoadCharacters(const Resources& resources);
  void LoadTreasures(const Resources& resources);
  void LoadStages(const Resources& resources);
  void LoadQuests(const Resources& resources);
  void LoadAttendance(const Resources& resources);
  void LoadCharacterDrops(const Resources& resources);

  std::deque<ModelTemplate> models_;
  std::vector<const ModelTemplate*> modelList_;
  std::map<std::string, const ModelTemplate*, std::less<>> modelDict_;

  std::deque<CharacterData> characters_;
  std::vector<const CharacterData*> characterList_;
  std::map<int32_t, const CharacterData*> characterDict_;

  std::deque<TreasureData> treasures_;
  std::vector<const TreasureData*> treasureList_;
  std::map<int32_t, const TreasureData*> treasureDict_;
  std::map<TreasureOpenCost, std::vector<const TreasureData*>> treasureCostDict_;

  std::deque<StageData> stages_;
  std::vector<const StageData*> stageList_;

  QuestListData quests_;
  AttendanceData attendance_;

  std::deque<CharacterDropData> drops_;
  std::vector<const CharacterDropData*> dropList_;
  std::map<std::string, const CharacterDropData*, std::less<>> dropDict_;
};

}  // namespace vanguard
