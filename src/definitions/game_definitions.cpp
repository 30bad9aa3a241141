/*
 * Turns the JSON records of a content folder into typed, linked data and answers lookups by id,
 * name, stage or opening cost. The constructor runs one loader per kind of record; a loader reads
 * through FieldReader, which converts and checks single fields, and the lists and maps then point
 * into the owning containers. Models load first because heroes and stages point to them, and
 * treasures load before attendance, whose rewards are checked against them. The first fault throws
 * a ResourceError and ends the load, so a constructed object is complete. Shared keeps one set for
 * the whole program.
 */
#include "definitions/game_definitions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "engine/platform.h"
#include "engine/resources.h"

namespace vanguard {
namespace {

using Json = nlohmann::json;

// Names the type in the messages of FieldReader::Convert. An enumeration without a branch here
// still compiles and is called "enumeration" in its faults.
template <GameEnum E>
constexpr std::string_view EnumTypeName() {
  if constexpr (std::is_same_v<E, CostType>) return "CostType";
  if constexpr (std::is_same_v<E, RewardType>) return "RewardType";
  if constexpr (std::is_same_v<E, ClassType>) return "ClassType";
  if constexpr (std::is_same_v<E, StatType>) return "StatType";
  if constexpr (std::is_same_v<E, PassiveType>) return "PassiveType";
  if constexpr (std::is_same_v<E, QuestType>) return "QuestType";
  if constexpr (std::is_same_v<E, TreasureOpenCost>) return "TreasureOpenCost";
  if constexpr (std::is_same_v<E, CharacterDropClassType>) return "CharacterDropClassType";
  if constexpr (std::is_same_v<E, AnimationType>) return "AnimationType";
  if constexpr (std::is_same_v<E, SoundType>) return "SoundType";
  if constexpr (std::is_same_v<E, ModelKind>) return "model kind";
  return "enumeration";
}

// Reads the fields of one JSON object of a record. Every fault it finds is thrown as a
// ResourceError naming the file and the field's path inside the record
// ("characterPassives[1].type"), which is all an author needs to find it.
class FieldReader final {
 public:
  // Starts at the root of the record with an empty path, so faults there show the bare field name.
  // The record must outlive this reader and those made from it, because object_ refers to its JSON
  // instead of copying it.
  explicit FieldReader(const ResourceRecord& record)
      : FieldReader(record.file.string(), record.body, "") {}

  FieldReader(std::string file, const Json& object, std::string path)
      : file_(std::move(file)), object_(object), path_(std::move(path)) {
    // Tested once here, so the other methods can search object_ without asking again. The empty
    // field name makes the fault point at the path itself, such as "characterPassives[1]".
    if (!object_.is_object()) Fail("", "is not a JSON object");
  }

  // Being noreturn, it lets callers carry on below a check as if it had passed, and Convert needs
  // no return value after a failure.
  [[noreturn]] void Fail(std::string_view field, const std::string& message) const {
    throw ResourceError(file_, FieldPath(field), message);
  }

  // A field set to null counts as present, so the Get that follows refuses it instead of treating
  // it as left out.
  bool Has(std::string_view field) const { return object_.contains(field); }

  // A required field of type T.
  template <class T>
  T Get(std::string_view field) const {
    const auto it = object_.find(field);
    if (it == object_.end()) Fail(field, "is required but missing");
    return Convert<T>(field, *it);
  }

  // An optional field of type T; `fallback` when absent.
  template <class T>
  T Get(std::string_view field, T fallback) const {
    // Only an absent field takes the fallback. A field that is present with the wrong type, null
    // included, still goes through Convert and fails.
    const auto it = object_.find(field);
    return it == object_.end() ? fallback : Convert<T>(field, *it);
  }

  // The nested reader carries the longer path, so a fault in glyph is reported as
  // "appearance.glyph". Its constructor refuses a value that is not an object.
  FieldReader Object(std::string_view field) const {
    const auto it = object_.find(field);
    if (it == object_.end()) Fail(field, "is required but missing");
    return FieldReader(file_, *it, FieldPath(field));
  }

  // The entries of an array of objects; an absent optional array has none.
  std::vector<FieldReader> Objects(std::string_view field, bool required) const {
    std::vector<FieldReader> entries;
    const auto it = object_.find(field);
    if (it == object_.end()) {
      if (required) Fail(field, "is required but missing");
      return entries;
    }
    // An optional field that is present must still be an array. Required means no more than
    // present: an empty array passes and gives no entries.
    if (!it->is_array()) Fail(field, "must be an array");
    for (size_t i = 0; i < it->size(); ++i) {
      // The index counts from 0, so the second entry of "list" is reported as "list[1]".
      entries.emplace_back(file_, (*it)[i], FieldPath(field) + "[" + std::to_string(i) + "]");
    }
    return entries;
  }

  // The dot appears only between two non-empty parts: "" with "id" gives "id",
  // "characterPassives[1]" with "type" gives "characterPassives[1].type", and an empty field gives
  // the path alone.
  std::string FieldPath(std::string_view field) const {
    if (path_.empty()) return std::string(field);
    if (field.empty()) return path_;
    return path_ + "." + std::string(field);
  }

  const std::string& File() const { return file_; }

 private:
  // The checks are chosen by T at compile time, and a type that is none of the four plain ones
  // must be a GameEnum or the build stops. JSON kinds are not mixed: the text "5" is no integer
  // and the number 1 is no boolean.
  template <class T>
  T Convert(std::string_view field, const Json& value) const {
    if constexpr (std::is_same_v<T, int32_t>) {
      // 5.0 is stored as a floating-point number and is refused, although its value is whole.
      if (!value.is_number_integer()) Fail(field, "must be an integer");
      // The parser stores non-negative integers as unsigned. They are compared as uint64_t because
      // 18446744073709551615 read through int64_t would become -1 and pass the signed range test
      // below.
      if (value.is_number_unsigned()) {
        const auto raw = value.get<uint64_t>();
        if (raw > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
          Fail(field, "is out of the 32-bit integer range");
        }
        return static_cast<int32_t>(raw);
      }
      const auto raw = value.get<int64_t>();
      if (raw < std::numeric_limits<int32_t>::min() || raw > std::numeric_limits<int32_t>::max()) {
        Fail(field, "is out of the 32-bit integer range");
      }
      return static_cast<int32_t>(raw);
    } else if constexpr (std::is_same_v<T, float>) {
      if (!value.is_number()) Fail(field, "must be a number");
      const auto result = static_cast<float>(value.get<double>());
      // The test follows the narrowing: 1e39 fits a double but becomes infinity as a float.
      if (!std::isfinite(result)) Fail(field, "is out of the 32-bit float range");
      return result;
    } else if constexpr (std::is_same_v<T, bool>) {
      if (!value.is_boolean()) Fail(field, "must be true or false");
      return value.get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (!value.is_string()) Fail(field, "must be a text");
      return value.get<std::string>();
    } else {
      static_assert(GameEnum<T>, "unsupported field type");
      // Content may give an enumerator by exact name or by number, so "Gem" and 3 mean the same
      // for a TreasureOpenCost.
      if (value.is_string()) {
        const auto& name = value.get_ref<const std::string&>();
        if (auto parsed = ParseEnum<T>(name)) return *parsed;
        Fail(field, "\"" + name + "\" is not a " + std::string(EnumTypeName<T>()) + " name");
      }
      if (value.is_number_integer()) {
        // Values above the int64_t maximum are clamped to it. They stay positive and far beyond
        // the length of any name table, so EnumFromInt refuses them.
        const auto raw = value.is_number_unsigned()
                             ? static_cast<int64_t>(std::min<uint64_t>(
                                   value.get<uint64_t>(), std::numeric_limits<int64_t>::max()))
                             : value.get<int64_t>();
        if (auto parsed = EnumFromInt<T>(raw)) return *parsed;
        Fail(field, std::to_string(raw) + " is not a " + std::string(EnumTypeName<T>()) + " value");
      }
      Fail(field, "must be a " + std::string(EnumTypeName<T>()) + " name or value");
    }
  }

  std::string file_;
  const Json& object_;
  std::string path_;
};

// Both limits are allowed values: with 1..4, a 4 passes and a 5 fails as "5 is outside 1..4".
int32_t GetInRange(const FieldReader& reader, std::string_view field, int32_t min, int32_t max) {
  const auto value = reader.Get<int32_t>(field);
  if (value < min || value > max) {
    reader.Fail(field, std::to_string(value) + " is outside " + std::to_string(min) + ".." +
                           std::to_string(max));
  }
  return value;
}

// Accepts exactly '#' and six hex digits in either case: "#ff8000" gives 0xff8000. The end pointer
// must reach the end of the text, otherwise "#ff80zz" would pass as 0xff80.
std::optional<uint32_t> ParseTint(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  uint32_t rgb = 0;
  const auto [end, error] = std::from_chars(text.data() + 1, text.data() + text.size(), rgb, 16);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return rgb;
}

// The whole text must be one number that fits int32_t: "12a", "+5" and an empty text give nothing,
// while "-5" is accepted. Leading zeros are too, so "007" gives 7.
std::optional<int32_t> ParseDecimalId(std::string_view text) {
  int32_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return id;
}

// A model named by another record's field, checked for existence and kind.
const ModelTemplate* ResolveModel(const std::string& file, const std::string& field,
                                  const std::string& name, ModelKind kind,
                                  const GameDefinitions& definitions) {
  // Both faults below name the file and field that hold the reference, not the file of the model,
  // because the name to correct stands there.
  const ModelTemplate* model = definitions.FindModel(name);
  if (model == nullptr) throw ResourceError(file, field, "names no model \"" + name + "\"");
  if (model->kind != kind) {
    throw ResourceError(file, field,
                        "model \"" + name + "\" is of kind " + std::string(ToString(model->kind)) +
                            ", not " + std::string(ToString(kind)));
  }
  return model;
}

// Serves a field of the record being read. LoadModels calls the overload above with saved strings,
// as its readers are gone by the time it resolves names.
const ModelTemplate* ResolveModel(const FieldReader& reader, std::string_view field, ModelKind kind,
                                  const GameDefinitions& definitions) {
  return ResolveModel(reader.File(), reader.FieldPath(field), reader.Get<std::string>(field), kind,
                      definitions);
}

template <class T>
const T* FindIn(const std::map<int32_t, const T*>& map, int32_t id) {
  const auto it = map.find(id);
  return it == map.end() ? nullptr : it->second;
}

// The transparent comparator std::less<> lets find take the string_view directly, without building
// a std::string for each lookup.
template <class T>
const T* FindIn(const std::map<std::string, const T*, std::less<>>& map, std::string_view name) {
  const auto it = map.find(name);
  return it == map.end() ? nullptr : it->second;
}

}  // namespace

GameDefinitions::GameDefinitions(const Resources& resources) {
  LoadModels(resources);
  LoadCharacters(resources);
  LoadTreasures(resources);
  LoadStages(resources);
  LoadQuests(resources);
  LoadAttendance(resources);
  LoadCharacterDrops(resources);
}

std::unique_ptr<GameDefinitions> GameDefinitions::Load(const Resources& resources) {
  return std::make_unique<GameDefinitions>(resources);
}

namespace {

// A static inside a function is created on the first call, so Shared and SetShared do not depend
// on the order in which global objects are initialized.
std::unique_ptr<GameDefinitions>& SharedDefinitions() {
  static std::unique_ptr<GameDefinitions> shared;
  return shared;
}

}  // namespace

// Loads on first use only. If Load throws, the pointer stays empty and the next call tries again.
const GameDefinitions& GameDefinitions::Shared() {
  auto& shared = SharedDefinitions();
  if (!shared) shared = Load(Platform::Content());
  return *shared;
}

// Destroys the set held before, so references and pointers taken from it must not be used
// afterwards. Passing null empties the slot, and the next Shared loads the platform's content.
void GameDefinitions::SetShared(std::unique_ptr<GameDefinitions> definitions) {
  SharedDefinitions() = std::move(definitions);
}

const ModelTemplate* GameDefinitions::FindModel(std::string_view assetName) const {
  return FindIn(modelDict_, assetName);
}

const CharacterData* GameDefinitions::FindCharacterData(int32_t id) const {
  return FindIn(characterDict_, id);
}

const std::vector<const TreasureData*>& GameDefinitions::TreasuresOpenedBy(
    TreasureOpenCost openCost) const {
  // The function returns a reference, so the empty answer needs an object that outlives the call.
  // LoadTreasures creates a list for each defined cost, which leaves this one for values outside
  // the enumeration.
  static const std::vector<const TreasureData*> kNone;
  const auto it = treasureCostDict_.find(openCost);
  return it == treasureCostDict_.end() ? kNone : it->second;
}

const TreasureData* GameDefinitions::FindTreasureData(int32_t id) const {
  return FindIn(treasureDict_, id);
}

const StageData* GameDefinitions::FindStage(int32_t stageNumber) const {
  // Bands are few; a walk in minStage order also gives a defined answer when content
  // overlaps bands (the first one wins), which the content check reports anyway.
  for (const StageData* band : stageList_) {
    // Bands ascend by minStage, so none after this one can hold the stage. With bands starting at
    // 1, 21 and 51, a search for stage 30 ends at the third at the latest; a stage in a gap gives
    // null.
    if (band->minStage > stageNumber) break;
    if (band->Contains(stageNumber)) return band;
  }
  return nullptr;
}

const CharacterDropData* GameDefinitions::FindCharacterDrop(std::string_view assetName) const {
  return FindIn(dropDict_, assetName);
}

void GameDefinitions::LoadModels(const Resources& resources) {
  // A model name still to be looked up, with the kind its target must have. The strings are copies
  // because the record and its reader are gone when the second loop runs.
  struct Reference {
    ModelTemplate* model;
    std::string file;
    std::string field;
    std::string name;
    ModelKind kind;
  };
  std::vector<Reference> references;

  for (const ResourceRecord& record : resources.LoadAll(kModelFolder)) {
    const FieldReader reader(record);
    // The address of this element goes into references, modelList_ and modelDict_, so models_ must
    // keep its elements in place while it grows. The same holds for characters_, treasures_,
    // stages_ and drops_.
    ModelTemplate& model = models_.emplace_back();
    model.assetName = record.assetName;
    model.kind = reader.Get<ModelKind>("kind");

    const FieldReader look = reader.Object("appearance");
    model.appearance.glyph = look.Get<std::string>("glyph");
    if (model.appearance.glyph.empty()) look.Fail("glyph", "must not be empty");
    model.appearance.weapon = look.Get<std::string>("weapon", "");
    // Without the field the tint stays unset. The check below asks whether a colour was parsed,
    // not whether it is non-zero, so "#000000" is a valid black.
    if (look.Has("tint")) {
      const auto tint = look.Get<std::string>("tint");
      model.appearance.tint = ParseTint(tint);
      if (!model.appearance.tint) look.Fail("tint", "\"" + tint + "\" is not a #rrggbb colour");
    }
    model.appearance.scale = look.Get<float>("scale", 1.0f);
    model.appearance.flipX = look.Get<bool>("flipX", false);

    // Only fields of the model's own kind are read. Others keep their defaults, and a "speed"
    // written on a hero is ignored without a fault.
    switch (model.kind) {
      case ModelKind::hero:
        model.isMelee = reader.Get<bool>("isMelee", false);
        model.attackTiming = reader.Get<float>("attackTiming", 0.5f);
        model.attackDelay = reader.Get<float>("attackDelay", 1.0f);
        model.attackRange = reader.Get<float>("attackRange", 1.0f);
        model.attackSound = reader.Get<SoundType>("attackSound", SoundType::nothing);
        model.hitSound = reader.Get<SoundType>("hitSound", SoundType::nothing);
        if (!model.isMelee && !reader.Has("projectile")) {
          reader.Fail("projectile", "is required for a ranged hero (isMelee is false)");
        }
        // A melee hero may name a projectile as well. The name is only noted here, because the
        // model it refers to may not have been read yet.
        if (reader.Has("projectile")) {
          references.push_back({&model, reader.File(), "projectile",
                                reader.Get<std::string>("projectile"), ModelKind::projectile});
        }
        if (reader.Has("hitEffect")) {
          references.push_back({&model, reader.File(), "hitEffect",
                                reader.Get<std::string>("hitEffect"), ModelKind::effect});
        }
        break;
      case ModelKind::monster:
        model.namekey = reader.Get<std::string>("namekey", "");
        // Read from the "appearance" object, whereas namekey stands at the top level of the
        // record.
        model.appearance.bossGlyph = look.Get<std::string>("bossGlyph", "");
        break;
      case ModelKind::projectile:
        model.speed = reader.Get<float>("speed", 10.0f);
        break;
      case ModelKind::effect:
        break;
    }
    modelList_.push_back(&model);
    modelDict_.emplace(model.assetName, &model);
  }

  // Models name each other, so they resolve once all of them are known.
  for (const Reference& reference : references) {
    // The expected kind is checked here, so a hero whose projectile names an effect is refused.
    // The field name then picks the member to set: "projectile" or, for anything else, hitEffect.
    // A third kind of reference would need that choice extended.
    const ModelTemplate* target =
        ResolveModel(reference.file, reference.field, reference.name, reference.kind, *this);
    (reference.field == "projectile" ? reference.model->projectile : reference.model->hitEffect) =
        target;
  }
}

void GameDefinitions::LoadCharacters(const Resources& resources) {
  // Remembers which file claimed an id, so that a duplicate can be reported with both files.
  std::map<int32_t, std::string> files;
  for (const ResourceRecord& record : resources.LoadAll(kCharacterFolder)) {
    const FieldReader reader(record);
    CharacterData& data = characters_.emplace_back();
    data.id = reader.Get<int32_t>("id");
    data.type = reader.Get<ClassType>("type");
    data.grade = GetInRange(reader, "grade", 1, CharacterData::kGradeCount);
    data.model = ResolveModel(reader, "model", ModelKind::hero, *this);
    data.faceSprite = reader.Get<std::string>("faceSprite");
    for (const FieldReader& entry : reader.Objects("characterPassives", false)) {
      // Awaken steps start at 0, unlike grades, which start at 1. Braced values are evaluated left
      // to right, so a faulty awaken is reported before a faulty amount or type.
      data.characterPassives.push_back({GetInRange(entry, "awaken", 0, CharacterData::kAwakenSteps),
                                        entry.Get<float>("amount"),
                                        entry.Get<PassiveType>("type")});
    }
    // When the id is taken, emplace changes nothing and `it` points at the earlier file. The
    // element already added to characters_ does no harm, since the throw abandons the whole
    // object.
    if (const auto [it, added] = files.emplace(data.id, reader.File()); !added) {
      reader.Fail("id",
                  "duplicate hero id " + std::to_string(data.id) + ", also used by " + it->second);
    }
    characterDict_.emplace(data.id, &data);
  }
  // Filling the list from the map puts heroes in ascending id order, whatever the order of their
  // files.
  for (const auto& [id, data] : characterDict_) characterList_.push_back(data);
}

void GameDefinitions::LoadTreasures(const Resources& resources) {
  std::map<int32_t, std::string> files;
  for (const ResourceRecord& record : resources.LoadAll(kTreasureFolder)) {
    const FieldReader reader(record);
    const auto id = ParseDecimalId(record.assetName);
    if (!id) {
      reader.Fail("", "the asset name \"" + record.assetName +
                          "\" is not a decimal integer (a treasure's id is its asset name)");
    }
    // The parsed number is compared, not the name: assets "7" and "007" are different names for
    // the same id and clash here.
    if (const auto [it, added] = files.emplace(*id, reader.File()); !added) {
      reader.Fail("",
                  "duplicate treasure id " + std::to_string(*id) + ", also used by " + it->second);
    }
    TreasureData& data = treasures_.emplace_back();
    data.id = *id;
    data.assetName = record.assetName;
    // The one optional field of a treasure; those below must all be present.
    data.nameKey = reader.Get<std::string>("nameKey", "");
    data.icon = reader.Get<std::string>("icon");
    data.grade = reader.Get<int32_t>("grade");
    data.maxLevel = reader.Get<int32_t>("maxLevel");
    data.dropMinStage = reader.Get<int32_t>("dropMinStage");
    data.dropMaxStage = reader.Get<int32_t>("dropMaxStage");
    data.drop = reader.Get<float>("drop");
    data.openCostType = reader.Get<TreasureOpenCost>("openCostType");
    data.openCost = reader.Get<int32_t>("openCost");
    data.type = reader.Get<PassiveType>("type");
    data.value = reader.Get<float>("value");
    data.value_add = reader.Get<float>("value_add");
    data.levelUpType = reader.Get<CostType>("levelUpType");
    data.levelUpCost = reader.Get<int32_t>("levelUpCost");
    data.levelUpCost_add = reader.Get<int32_t>("levelUpCost_add");
    treasureDict_.emplace(data.id, &data);
  }
  for (const TreasureOpenCost openCost :
       {TreasureOpenCost::Drop, TreasureOpenCost::Gold, TreasureOpenCost::ResetPoint,
        TreasureOpenCost::Gem, TreasureOpenCost::AD}) {
    // Indexing alone creates the empty list, so a cost that no treasure uses still has an entry in
    // the map.
    treasureCostDict_[openCost];
  }
  // Walking the map gives both the full list and the list of each cost in ascending id order.
  for (const auto& [id, data] : treasureDict_) {
    treasureList_.push_back(data);
    treasureCostDict_[data->openCostType].push_back(data);
  }
}

void GameDefinitions::LoadStages(const Resources& resources) {
  for (const ResourceRecord& record : resources.LoadAll(kStageFolder)) {
    const FieldReader reader(record);
    StageData& data = stages_.emplace_back();
    data.assetName = record.assetName;
    data.bgm = reader.Get<SoundType>("bgm", SoundType::nothing);
    data.normalMonsterCount = reader.Get<int32_t>("normalMonsterCount", 5);
    data.minStage = reader.Get<int32_t>("minStage", 0);
    data.maxStage = reader.Get<int32_t>("maxStage", 0);
    // The one required field of a stage. A record that leaves out the band limits gets 0 for both.
    data.monsterModel = ResolveModel(reader, "monsterModel", ModelKind::monster, *this);
    data.defaultHealPoint = reader.Get<float>("defaultHealPoint", 0.0f);
    data.healthPoint_Add = reader.Get<float>("healthPoint_Add", 0.0f);
    data.attackRange = reader.Get<float>("attackRange", 3.0f);
    data.moveSpeed = reader.Get<float>("moveSpeed", 3.0f);
    data.bossTime = reader.Get<float>("bossTime", 10.0f);
    data.bossHealthPointRate = reader.Get<float>("bossHealthPointRate", 10.0f);
    data.Reward_DefaultGold = reader.Get<int32_t>("Reward_DefaultGold", 0);
    data.Reward_Gold_Add = reader.Get<int32_t>("Reward_Gold_Add", 0);
    data.Reset_DefaultRP = reader.Get<int32_t>("Reset_DefaultRP", 0);
    data.Reset_RP_Add = reader.Get<int32_t>("Reset_RP_Add", 0);
    data.Reset_DefaultGold = reader.Get<int32_t>("Reset_DefaultGold", 0);
    data.Reset_Gold_Add = reader.Get<int32_t>("Reset_Gold_Add", 0);
    // Added in load order; the sort below provides the ascending minStage on which the early exit
    // in FindStage relies.
    stageList_.push_back(&data);
  }
  // Stable, so bands with one minStage keep their asset-name order.
  std::stable_sort(
      stageList_.begin(), stageList_.end(),
      [](const StageData* a, const StageData* b) { return a->minStage < b->minStage; });
}

void GameDefinitions::LoadQuests(const Resources& resources) {
  // Held in a variable because the entries read in the loop refer to its JSON.
  const ResourceRecord record = resources.Load(kQuestRecord);
  for (const FieldReader& entry : FieldReader(record).Objects("list", true)) {
    // Each field has a fallback, so an entry "{}" becomes a StageIn quest with goal count 1 and a
    // reward of 0 Gem. The reward is read as a CostType: 5 means ADSkip here, and the name
    // "Treasure" is refused.
    quests_.list.push_back(
        {entry.Get<int32_t>("goalCondition", 0),
         entry.Get<QuestType>("goalType", QuestType::StageIn), entry.Get<int32_t>("goalCount", 1),
         entry.Get<CostType>("rewardType", CostType::Gem), entry.Get<int32_t>("rewardAmount", 0)});
  }
}

void GameDefinitions::LoadAttendance(const Resources& resources) {
  const ResourceRecord record = resources.Load(kAttendanceRecord);
  for (const FieldReader& entry : FieldReader(record).Objects("rewards", true)) {
    // Read as a RewardType, so 5 means Treasure in this record. Type and count are required, and
    // id falls back to 0.
    const GameReward& reward = attendance_.rewards.emplace_back(GameReward{
        entry.Get<RewardType>("type"), entry.Get<int32_t>("count"), entry.Get<int32_t>("id", 0)});
    // A treasure reward pays one level of the treasure it names; naming none would pay
    // nothing on that day.
    if (reward.type == RewardType::Treasure && FindTreasureData(reward.id) == nullptr) {
      // A treasure reward without an id is looked up as treasure 0 and fails unless one exists.
      // For other reward types the id is not checked.
      entry.Fail("id", "names no treasure " + std::to_string(reward.id));
    }
  }
}

void GameDefinitions::LoadCharacterDrops(const Resources& resources) {
  for (const ResourceRecord& record : resources.LoadAll(kGachaFolder)) {
    const FieldReader reader(record);
    CharacterDropData& data = drops_.emplace_back();
    data.assetName = record.assetName;
    data.nameKey = reader.Get<std::string>("nameKey");
    data.descKey = reader.Get<std::string>("descKey");
    data.costType = reader.Get<CostType>("costType");
    data.price = reader.Get<int32_t>("price");
    // The one optional field: an offer that names no class pair draws from All.
    data.type = reader.Get<CharacterDropClassType>("type", CharacterDropClassType::All);
    data.count = reader.Get<int32_t>("count");
    // The four grade values must be present and numeric; the loader does not look at their range
    // or their sum.
    data.grade_1 = reader.Get<float>("grade_1");
    data.grade_2 = reader.Get<float>("grade_2");
    data.grade_3 = reader.Get<float>("grade_3");
    data.grade_4 = reader.Get<float>("grade_4");
    dropList_.push_back(&data);
    dropDict_.emplace(data.assetName, &data);
  }
}

}  // namespace vanguard
