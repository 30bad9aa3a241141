/*
 * Checks a content folder for data that loads but would break or stall the game, and gathers the
 * findings as a list of faults. CheckFolder loads the definitions and the text tables, turns load
 * errors into faults, and hands whatever loaded to the constructor, which runs all the checks at
 * once. The checks share two members: the fault list they append to, and a map of text keys with
 * the argument count each use supplies. That map must be complete before the texts are checked, so
 * the text check comes last. Run prints the result and returns a status number.
 */
#include "definitions/content_check.h"

#include <limits>
#include <memory>
#include <ostream>
#include <set>
#include <utility>

#include "definitions/game_definitions.h"
#include "definitions/text_keys.h"
#include "engine/localization.h"
#include "engine/resources.h"

namespace vanguard {
namespace {

// As a band's maxStage this value means that the band has no end.
constexpr int32_t kOpenEnded = std::numeric_limits<int32_t>::max();

// The loader's message without the file and field it already names.
std::string BareMessage(const ResourceError& error) {
  // The view points into the exception's own text, so the result is copied into a string before
  // returning. The file prefix has to go first, because the field prefix is only recognised at the
  // start of what remains.
  std::string_view text = error.what();
  if (text.starts_with(error.File() + ": ")) text.remove_prefix(error.File().size() + 2);
  if (const std::string field = "field '" + error.Field() + "': ";
      !error.Field().empty() && text.starts_with(field)) {
    text.remove_prefix(field.size());
  }
  return std::string(text);
}

// Indexed("rewards", 2, "id") gives "rewards[2].id"; the index counts from 0, as in the JSON
// array.
std::string Indexed(std::string_view field, size_t index, std::string_view member) {
  return std::string(field) + "[" + std::to_string(index) + "]." + std::string(member);
}

// The grade weights of an offer as the draw uses them: thousandths in 32-bit float,
// truncated, so a weight below 0.001 draws nothing.
std::array<int64_t, 4> DrawWeights(const CharacterDropData& offer) {
  // Index i holds the weight of grade i + 1, an order CheckSummonOffers relies on when it names
  // the field.
  const std::array<float, 4> weights{offer.grade_1, offer.grade_2, offer.grade_3, offer.grade_4};
  std::array<int64_t, 4> result{};
  for (size_t i = 0; i < weights.size(); ++i) {
    // A weight of 0.25 becomes 250, while 0.0005 becomes 0.5 and is cut to 0.
    result[i] = static_cast<int64_t>(weights[i] * 1000.0f);
  }
  return result;
}

// Unlike CharacterValue::IsSelfPassive this includes the Self_End marker, because neither a self
// type nor the marker is usable on a treasure.
bool IsSelfOrMarker(PassiveType type) {
  return static_cast<int32_t>(type) <= static_cast<int32_t>(PassiveType::Self_End);
}

}  // namespace

// Either pointer may be null when its part failed to load, and the checks that need it are then
// skipped. Both are used without taking ownership. All the work happens here, so the fault list is
// complete once the object exists.
ContentCheck::ContentCheck(const GameDefinitions* definitions, const Localization* localization,
                           std::filesystem::path contentRoot)
    : definitions_(definitions), localization_(localization), root_(std::move(contentRoot)) {
  for (const TextKey& key : TextKeys::Required()) UseKey(key.key, key.arguments, "the game");
  // Without definitions the key map holds only the keys the game itself requires, and the texts
  // are still checked against those.
  if (definitions_ != nullptr) {
    CheckHeroes();
    CheckStages();
    CheckTreasures();
    CheckAttendance();
    CheckSummonOffers();
    CheckQuests();
    CollectContentKeys();
  }
  // This must follow CollectContentKeys: a key added later would be neither looked up nor held to
  // its argument count.
  if (localization_ != nullptr) CheckTexts();
}

// The extension is appended to the name as a string, so a dot inside an asset name is kept.
std::string ContentCheck::File(std::string_view folder, std::string_view assetName) const {
  return (root_ / folder / (std::string(assetName) + ".json")).string();
}

// Used for faults that belong to no single file, such as a hero or a stage band that does not
// exist.
std::string ContentCheck::Folder(std::string_view folder) const {
  while (folder.ends_with('/')) folder.remove_suffix(1);
  return (root_ / folder).string();
}

// Faults keep the order in which they are found, and one file or field may appear several times.
void ContentCheck::Fault(std::string file, std::string field, std::string message) {
  faults_.push_back({std::move(file), std::move(field), std::move(message)});
}

// The first use of a key supplies the usedBy text shown in a fault; later uses can only lower the
// argument count. A key used with 2 arguments and then with 1 ends at 1, so a text naming {1} is
// reported.
void ContentCheck::UseKey(const std::string& key, int32_t arguments, std::string usedBy) {
  // A key used in several places must suit the use with the fewest arguments.
  const auto [it, added] = keys_.try_emplace(key, KeyUse{arguments, std::move(usedBy)});
  if (!added && arguments < it->second.arguments) it->second.arguments = arguments;
}

// Checks that the starter heroes exist, that each hero's model name and bonuses are usable, and
// that every class has a hero in each grade.
void ContentCheck::CheckHeroes() {
  const auto& heroes = definitions_->CharacterDataList();
  const auto heroFile = [this](const CharacterData& hero) {
    return File(GameDefinitions::kCharacterFolder, std::to_string(hero.id));
  };

  for (const int32_t id : kStarterHeroIds) {
    if (definitions_->FindCharacterData(id) == nullptr) {
      Fault(File(GameDefinitions::kCharacterFolder, std::to_string(id)), "id",
            "starter hero " + std::to_string(id) +
                " is missing: a new player owns it and starts with it in the party");
    }
  }

  // Collects the class and grade pairs that have a hero; the loop after the heroes reports the
  // pairs that are absent.
  std::set<std::pair<ClassType, int32_t>> covered;
  for (const CharacterData* hero : heroes) {
    covered.emplace(hero->type, hero->grade);
    // The summon announcement travels as '+'-separated parts, the hero's name key one of them.
    if (hero->model->assetName.find('+') != std::string::npos) {
      Fault(heroFile(*hero), "model",
            "the model name \"" + hero->model->assetName +
                "\" holds a '+', which would break the summon announcement");
    }
    std::set<int32_t> steps;
    for (size_t i = 0; i < hero->characterPassives.size(); ++i) {
      const CharacterPassive& passive = hero->characterPassives[i];
      if (passive.type == PassiveType::Self_End) {
        Fault(heroFile(*hero), Indexed("characterPassives", i, "type"),
              "Self_End only marks the end of the self types and is no bonus");
      }
      // The insert fails when the step is already present, so with steps 0, 2, 2 the third entry
      // is the one reported.
      if (!steps.insert(passive.awaken).second) {
        Fault(heroFile(*hero), Indexed("characterPassives", i, "awaken"),
              "awakening step " + std::to_string(passive.awaken) +
                  " already has a bonus; only the first bonus of a step applies");
      }
    }
  }
  for (const std::string_view className : EnumNames(ClassType{})) {
    // The name comes from the enumeration's own list, so parsing it back is expected to succeed
    // and the result is dereferenced directly.
    const ClassType type = *ParseEnum<ClassType>(className);
    for (int32_t grade = 1; grade <= CharacterData::kGradeCount; ++grade) {
      if (!covered.contains({type, grade})) {
        Fault(Folder(GameDefinitions::kCharacterFolder), "type",
              "no " + std::string(className) + " hero of grade " + std::to_string(grade));
      }
    }
  }
}

// Checks that the bands cover the stages from 1 upward without gap or overlap, and that their
// formulas give usable values. Each band is compared only with the one before it in the list, so
// the test counts on ascending stage order.
void ContentCheck::CheckStages() {
  const auto& bands = definitions_->StageDataList();
  if (bands.empty()) {
    Fault(Folder(GameDefinitions::kStageFolder), "",
          "there are no stage bands; every stage needs one");
    // Leaving here also guarantees that previous is set when the last band is examined after the
    // loop.
    return;
  }
  const StageData* previous = nullptr;
  for (const StageData* band : bands) {
    const std::string file = File(GameDefinitions::kStageFolder, band->assetName);
    if (previous == nullptr && band->minStage != 1) {
      Fault(file, "minStage",
            "the first band starts at stage " + std::to_string(band->minStage) +
                "; stages start at 1");
    }
    if (band->minStage > band->maxStage) {
      Fault(file, "maxStage",
            "maxStage " + std::to_string(band->maxStage) + " is below minStage " +
                std::to_string(band->minStage));
    }
    if (previous != nullptr) {
      // The sum is made in 64 bits because an open-ended band ends at the largest int32_t, where
      // adding 1 would overflow. Any band after such a one then counts as overlapping.
      const int64_t next = static_cast<int64_t>(previous->maxStage) + 1;
      // If the previous band ends at 100 and this one starts at 121, next is 101 and the fault
      // names stages 101..120.
      if (band->minStage > next) {
        Fault(file, "minStage",
              "stages " + std::to_string(next) + ".." + std::to_string(band->minStage - 1) +
                  " have no band (" + previous->assetName + " ends at " +
                  std::to_string(previous->maxStage) + ")");
      } else if (band->minStage < next) {
        Fault(file, "minStage",
              "overlaps " + previous->assetName + ", which ends at stage " +
                  std::to_string(previous->maxStage));
      }
    }
    if (band->bgm == SoundType::nothing) {
      Fault(file, "bgm", "names no music clip");
    }
    // Written as a negated comparison so that a NaN is reported as well as zero and negative
    // times.
    if (!(band->bossTime > 0.0f)) {
      Fault(file, "bossTime", "a boss without time left can never be beaten");
    }
    // The formulas are linear in the stage number, so the band's two ends bound them.
    const int32_t lastStage = band->maxStage == kOpenEnded ? band->minStage : band->maxStage;
    // True for a band with a last stage, whose two ends can both be evaluated.
    const bool grows = band->maxStage != kOpenEnded;
    for (const int32_t stage : {band->minStage, lastStage}) {
      if (band->GetHealthPoint(stage) < 1.0f) {
        Fault(file, "defaultHealPoint",
              "monsters of stage " + std::to_string(stage) +
                  " would start with less than 1 health and never be fought");
      }
      if (band->GetResetPoint(stage) < 0) {
        Fault(file, "Reset_DefaultRP",
              "a rebirth at stage " + std::to_string(stage) + " would take rebirth points away");
      }
      if (band->GetResetGold(stage) < 0) {
        Fault(file, "Reset_DefaultGold",
              "a rebirth at stage " + std::to_string(stage) + " would pay negative gold");
      }
      // For an open-ended band both entries of the list are minStage, so stopping after the first
      // pass avoids reporting the same fault twice.
      if (!grows) break;
    }
    // There is no last stage to evaluate here. If the values hold at minStage and none of the
    // per-stage additions is negative, they hold for later stages too. A band with an end may
    // shrink, as long as its last stage still passes.
    if (!grows &&
        (band->healthPoint_Add < 0.0f || band->Reset_RP_Add < 0 || band->Reset_Gold_Add < 0)) {
      Fault(file, "maxStage",
            "the open-ended band must not shrink health or rebirth payouts with the stage");
    }
    previous = band;
  }
  if (previous->maxStage != kOpenEnded) {
    Fault(File(GameDefinitions::kStageFolder, previous->assetName), "maxStage",
          "the last band ends at stage " + std::to_string(previous->maxStage) +
              "; it must be open-ended (2147483647)");
  }
}

// Checks the treasures by how they are obtained. The first rules apply to all of them, then boss
// drops and attendance treasures are judged by their drop range and sold treasures by their
// prices.
void ContentCheck::CheckTreasures() {
  for (const TreasureOpenCost tab :
       {TreasureOpenCost::Drop, TreasureOpenCost::ResetPoint, TreasureOpenCost::Gem}) {
    if (definitions_->TreasuresOpenedBy(tab).empty()) {
      Fault(Folder(GameDefinitions::kTreasureFolder), "openCostType",
            "no treasure opens with " + std::string(ToString(tab)) +
                ", so its tab of the treasure screen would be empty");
    }
  }

  for (const TreasureData* treasure : definitions_->TreasureDataList()) {
    const std::string file = File(GameDefinitions::kTreasureFolder, treasure->assetName);
    // Save keys and bonus ids are built from the id, the boss drop reads the asset name:
    // only the plain decimal spelling makes them agree.
    if (treasure->assetName != std::to_string(treasure->id)) {
      Fault(file, "",
            "the asset name must be the plain decimal id \"" + std::to_string(treasure->id) + "\"");
    }
    if (treasure->maxLevel < 1) {
      Fault(file, "maxLevel", "must be at least 1");
    }
    // The grade picks one of the four cell backgrounds.
    if (treasure->grade < 1 || treasure->grade > CharacterData::kGradeCount) {
      Fault(file, "grade", std::to_string(treasure->grade) + " is outside 1..4");
    }
    if (IsSelfOrMarker(treasure->type)) {
      Fault(file, "type",
            std::string(ToString(treasure->type)) +
                " is a hero's own bonus; a treasure's bonus would apply to no hero");
    }

    if (treasure->openCostType == TreasureOpenCost::Drop) {
      // A dropMinStage of 0 stands for an attendance treasure, and a positive one is the first
      // stage whose boss can drop the treasure. A zero start is only reported when the range and
      // the chance would make bosses drop it as well.
      if (treasure->dropMinStage < 0) {
        Fault(file, "dropMinStage", "must not be negative");
      } else if (treasure->dropMinStage == 0) {
        if (treasure->dropMaxStage > 0 && treasure->drop > 0.0f) {
          Fault(file, "dropMaxStage",
                "dropMinStage 0 marks an attendance treasure, but this range lets bosses of "
                "stages 1.." +
                    std::to_string(treasure->dropMaxStage) + " drop it too");
        }
      } else {
        if (treasure->dropMinStage > treasure->dropMaxStage) {
          Fault(file, "dropMaxStage",
                "dropMaxStage " + std::to_string(treasure->dropMaxStage) +
                    " is below dropMinStage " + std::to_string(treasure->dropMinStage));
        }
        if (!(treasure->drop > 0.0f)) {
          Fault(file, "drop", "a boss drop with no chance can never be obtained");
        }
      }
      // Treasures of the Drop kind skip the price checks below, which concern only those that are
      // bought.
      continue;
    }

    // Sold treasures: the first level is bought, later ones are bought in levelUpType.
    if (treasure->openCost < 0) {
      Fault(file, "openCost", "a negative price would pay the player for buying");
    }
    // A treasure with a single level has no level-ups, so its level-up currency and prices are not
    // examined.
    if (treasure->maxLevel > 1) {
      if (treasure->levelUpType == CostType::AD) {
        Fault(file, "levelUpType", "AD has no balance, so no level-up could ever be paid");
      }
      // The price is linear in the level, so its first and last values bound the rest. Reaching
      // maxLevel takes maxLevel - 1 level-ups, so the last one adds the increment maxLevel - 2
      // times. With cost 10, increment -3 and maxLevel 6 it is 10 - 3 x 4 = -2, reported under
      // levelUpCost_add. The 64-bit arithmetic keeps large products from overflowing.
      const int64_t first = treasure->levelUpCost;
      const int64_t last = first + static_cast<int64_t>(treasure->levelUpCost_add) *
                                       (static_cast<int64_t>(treasure->maxLevel) - 2);
      if (first < 0 || last < 0) {
        Fault(file, first < 0 ? "levelUpCost" : "levelUpCost_add",
              "a level-up below maxLevel would have a negative price");
      }
    }
  }
}

void ContentCheck::CheckAttendance() {
  const std::string file =
      (root_ / (std::string(GameDefinitions::kAttendanceRecord) + ".json")).string();
  const auto& rewards = definitions_->Attendance().rewards;
  for (size_t i = 0; i < rewards.size(); ++i) {
    const GameReward& reward = rewards[i];
    // A treasure reward is judged by its id alone and any other reward by its count alone.
    if (reward.type == RewardType::Treasure) {
      if (definitions_->FindTreasureData(reward.id) == nullptr) {
        Fault(file, Indexed("rewards", i, "id"), "names no treasure " + std::to_string(reward.id));
      }
    } else if (reward.count < 0) {
      Fault(file, Indexed("rewards", i, "count"), "a negative reward would take currency away");
    }
  }
}

// Checks the count and price of each offer, and that every grade it can draw has at least one hero
// to give.
void ContentCheck::CheckSummonOffers() {
  std::set<int32_t> gradesWithHeroes;
  for (const CharacterData* hero : definitions_->CharacterDataList()) {
    gradesWithHeroes.insert(hero->grade);
  }
  for (const CharacterDropData* offer : definitions_->CharacterDropDataList()) {
    const std::string file = File(GameDefinitions::kGachaFolder, offer->assetName);
    if (offer->count < 1) {
      Fault(file, "count", "an offer must draw at least one hero");
    }
    if (offer->price < 0) {
      Fault(file, "price", "a negative price would pay the player for summoning");
    }
    // The truncated weights are tested rather than the raw ones, so a grade whose weight is too
    // small to be drawn needs no hero.
    const auto weights = DrawWeights(*offer);
    int64_t total = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
      const int32_t grade = static_cast<int32_t>(i) + 1;
      const std::string field = "grade_" + std::to_string(grade);
      if (weights[i] < 0) {
        Fault(file, field, "a weight must not be negative");
        // A negative weight is left out of the total, so it cannot cancel a positive one and make
        // the offer look as if it had no weight.
        continue;
      }
      total += weights[i];
      if (weights[i] > 0 && !gradesWithHeroes.contains(grade)) {
        Fault(file, field, "draws grade " + std::to_string(grade) + ", which has no hero");
      }
    }
    // With no weight at all the draw falls through to grade 2.
    if (total == 0 && !gradesWithHeroes.contains(2)) {
      Fault(file, "grade_2", "with every weight 0 the draw gives grade 2, which has no hero");
    }
  }
}

// The quests form a chain, so an entry that cannot be completed would also block the ones after
// it.
void ContentCheck::CheckQuests() {
  const std::string file =
      (root_ / (std::string(GameDefinitions::kQuestRecord) + ".json")).string();
  const auto& quests = definitions_->Quests().list;
  for (size_t i = 0; i < quests.size(); ++i) {
    const QuestData& quest = quests[i];
    if (quest.goalCount < 1) {
      Fault(file, Indexed("list", i, "goalCount"), "must be at least 1");
    }
    if (quest.rewardAmount < 0) {
      Fault(file, Indexed("list", i, "rewardAmount"), "a negative reward would take currency away");
    }
    if (quest.goalType == QuestType::ADView) {
      Fault(file, Indexed("list", i, "goalType"),
            "nothing counts ADView, so the chain would stop at this quest for good");
    }
    if (quest.rewardType == CostType::AD) {
      Fault(file, Indexed("list", i, "rewardType"), "AD has no balance; the reward would be lost");
    }
  }
}

// Records the text keys the content refers to, each with its file and field so that an absent text
// can be traced to its source. Nothing is reported here; CheckTexts does that.
void ContentCheck::CollectContentKeys() {
  for (const CharacterData* hero : definitions_->CharacterDataList()) {
    const std::string file = File(GameDefinitions::kCharacterFolder, std::to_string(hero->id));
    // A hero's model asset name doubles as the text key of the hero's name, which takes no
    // arguments.
    UseKey(hero->model->assetName, 0, file + " model");
    for (size_t i = 0; i < hero->characterPassives.size(); ++i) {
      UseKey(std::string(ToString(hero->characterPassives[i].type)), TextKeys::kPassiveArguments,
             file + " " + Indexed("characterPassives", i, "type"));
    }
  }
  for (const ModelTemplate* model : definitions_->Models()) {
    // Only monsters are named through namekey, and one without a key adds nothing to check.
    if (model->kind == ModelKind::monster && !model->namekey.empty()) {
      UseKey(model->namekey, 0, File(GameDefinitions::kModelFolder, model->assetName) + " namekey");
    }
  }
  for (const TreasureData* treasure : definitions_->TreasureDataList()) {
    const std::string file = File(GameDefinitions::kTreasureFolder, treasure->assetName);
    // The icon name also serves as a text key, just as the model name does for heroes.
    UseKey(treasure->icon, 0, file + " icon");
    UseKey(std::string(ToString(treasure->type)), TextKeys::kPassiveArguments, file + " type");
  }
  for (const CharacterDropData* offer : definitions_->CharacterDropDataList()) {
    const std::string file = File(GameDefinitions::kGachaFolder, offer->assetName);
    UseKey(offer->nameKey, 0, file + " nameKey");
    UseKey(offer->descKey, 0, file + " descKey");
  }
}

// Compares each language's table with the collected keys, checks the placeholders of every text,
// and then compares the tables with one another.
void ContentCheck::CheckTexts() {
  struct Language {
    std::string name;
    std::string file;
    // Points into the table held by the localization object, which must outlive this function's
    // list.
    const Localization::Table* table;
  };
  std::vector<Language> languages;
  for (const std::string_view name : kLanguages) {
    const std::string file = File("Localization", name);
    const Localization::Table* table = localization_->TableOf(name);
    if (table == nullptr) {
      Fault(file, "", "the text table of \"" + std::string(name) + "\" is not loaded");
      // A language that is not loaded gets this one fault and stays out of the list; otherwise
      // each of its keys would be reported as absent.
      continue;
    }
    languages.push_back({std::string(name), file, table});
  }

  for (const Language& language : languages) {
    for (const auto& [key, use] : keys_) {
      if (!language.table->contains(key)) {
        Fault(language.file, key, "has no text (used by " + use.usedBy + ")");
      }
    }
    for (const auto& [key, text] : *language.table) {
      if (text.empty()) {
        Fault(language.file, key, "the text is empty");
        // An empty text has no placeholders to look at, so one fault is enough.
        continue;
      }
      const auto use = keys_.find(key);
      // A text no code formats still goes through the formatter when shown.
      const int32_t arguments =
          use == keys_.end() ? std::numeric_limits<int32_t>::max() : use->second.arguments;
      // For a text whose key is not in the map the limit is the largest int32_t. Its argument
      // numbers then always pass, and only malformed placeholders are reported.
      if (auto problem = CheckPlaceholders(text, arguments)) Fault(language.file, key, *problem);
    }
    // Every language has the same keys; those the code or content use are reported above.
    for (const Language& other : languages) {
      // Tables are compared in both directions, since each language takes its turn as the one
      // being checked. A key absent from one language but present in two others is reported once
      // for each of those two.
      if (&other == &language) continue;
      for (const auto& [key, text] : *other.table) {
        if (!language.table->contains(key) && !keys_.contains(key)) {
          Fault(language.file, key, "has no text, but " + other.name + ".json has one");
        }
      }
    }
  }
}

// Accepts placeholders of the form {number}, with an optional ",width" or ",-width" and an
// optional ":format" in that order. Returns the first problem found, or nothing when the text is
// well formed. The argument count is exclusive: with 1 argument only {0} is allowed.
std::optional<std::string> ContentCheck::CheckPlaceholders(std::string_view text,
                                                           int32_t arguments) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '}') {
      // A doubled brace stands for one literal brace, so both characters are skipped together.
      if (i + 1 < text.size() && text[i + 1] == '}') {
        ++i;
        continue;
      }
      return "a '}' closes no placeholder (write \"}}\" for a brace)";
    }
    if (text[i] != '{') continue;
    if (i + 1 < text.size() && text[i + 1] == '{') {
      ++i;
      continue;
    }
    const size_t close = text.find('}', i);
    if (close == std::string_view::npos) {
      return "a '{' opens a placeholder that is never closed (write \"{{\" for a brace)";
    }
    // For "{0:0.##}" the item is the whole placeholder, kept for the message, and rest starts as
    // "0:0.##". Each step below removes the part it has accepted from the front of rest.
    const std::string_view item = text.substr(i, close - i + 1);
    std::string_view rest = item.substr(1, item.size() - 2);
    const auto malformed = [&item](std::string_view why) {
      return "placeholder " + std::string(item) + " " + std::string(why);
    };

    size_t digits = 0;
    while (digits < rest.size() && isDigit(rest[digits])) ++digits;
    if (digits == 0) return malformed("does not start with an argument number");
    // At most nine digits keeps the conversion below in range, and keeps the number under the
    // limit used for texts without a known argument count.
    if (digits > 9) return malformed("has an argument number that is far too large");
    const int64_t index = std::stoll(std::string(rest.substr(0, digits)));
    rest.remove_prefix(digits);

    // In "{0,-8}" the comma and the minus sign are removed and then one width digit; a width of at
    // least one digit is required.
    if (!rest.empty() && rest.front() == ',') {
      rest.remove_prefix(1);
      if (!rest.empty() && rest.front() == '-') rest.remove_prefix(1);
      size_t width = 0;
      while (width < rest.size() && isDigit(rest[width])) ++width;
      if (width == 0) return malformed("has an alignment without a width");
      rest.remove_prefix(width);
    }
    if (!rest.empty()) {
      if (rest.front() != ':') return malformed("has text after its argument number");
      // In "{0:{1}}" the search for a closing brace stops at the first one, so the item is
      // "{0:{1}" and its inner brace is caught here.
      if (rest.find('{') != std::string_view::npos) return malformed("holds a '{'");
    }
    if (index >= arguments) {
      return malformed("names argument " + std::to_string(index) + ", but the text is given " +
                       std::to_string(arguments) + (arguments == 1 ? " argument" : " arguments"));
    }
    // The loop's own increment then moves past the closing brace, which would otherwise be taken
    // for a stray one.
    i = close;
  }
  return std::nullopt;
}

// The definitions and the texts are loaded in separate try blocks, so a failure in one still lets
// the other be checked. A load error ends its own part, which therefore adds at most one load
// fault. Exceptions other than ResourceError pass through to the caller.
std::vector<ContentFault> ContentCheck::CheckFolder(const std::filesystem::path& contentRoot) {
  const Resources resources(contentRoot);
  std::vector<ContentFault> loadFaults;
  std::unique_ptr<GameDefinitions> definitions;
  try {
    definitions = GameDefinitions::Load(resources);
  } catch (const ResourceError& error) {
    loadFaults.push_back({error.File(), error.Field(), BareMessage(error)});
  }
  auto localization = std::make_unique<Localization>();
  try {
    localization->Load(resources, std::vector<std::string>(kLanguages.begin(), kLanguages.end()));
  } catch (const ResourceError& error) {
    loadFaults.push_back({error.File(), error.Field(), BareMessage(error)});
    // Dropping the object keeps a load that stopped halfway from being checked as if its tables
    // were complete.
    localization.reset();
  }
  std::vector<ContentFault> faults =
      ContentCheck(definitions.get(), localization.get(), contentRoot).Faults();
  // Load faults go to the front, because they explain why the checks of that part are absent from
  // the rest of the list.
  faults.insert(faults.begin(), loadFaults.begin(), loadFaults.end());
  return faults;
}

// Prints one line per fault and then a summary. Returns 0 when there is no fault and 1 otherwise,
// which suits a process exit code.
int ContentCheck::Run(const std::filesystem::path& contentRoot, std::ostream& out) {
  const std::vector<ContentFault> faults = CheckFolder(contentRoot);
  for (const ContentFault& fault : faults) {
    out << fault.file << ": ";
    // Faults about a whole file or folder have no field, and their line goes straight from the
    // path to the message.
    if (!fault.field.empty()) out << fault.field << ": ";
    out << fault.message << '\n';
  }
  if (faults.empty()) {
    out << "content check: " << contentRoot.string() << " is in order\n";
    return 0;
  }
  out << "content check: " << faults.size() << (faults.size() == 1 ? " fault" : " faults") << " in "
      << contentRoot.string() << '\n';
  return 1;
}

}  // namespace vanguard
