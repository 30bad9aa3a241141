#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vanguard {

class GameDefinitions;
class Localization;

// One fault in the authored content: the file, the field inside it (a localization key
// for the text tables; empty when the fault concerns the file or folder as a whole) and
// what is wrong.
struct ContentFault {
  std::string file;
  std::string field;
  std::string message;
};

// Checks that the content holds what the game relies on but the loader cannot see in a
// single record: the starter heroes, a hero for every class and grade and for every grade
// a summon offer can draw, stage bands covering every stage, coherent treasure prices, and
// a text in every language for every key the code and the content use. Every fault is
// reported; none stops the check.
class ContentCheck final {
 public:
  // A new player owns these heroes and starts with them in the party. (Hero ids read
  // CGNNN: the class as its ClassType value + 1, the grade, a serial; 51001 is the first
  // grade-1 Priest, 33002 the second grade-3 Witch.)
  static constexpr std::array<int32_t, 3> kStarterHeroIds{51001, 41002, 33002};
  static constexpr std::array<std::string_view, 2> kLanguages{"en", "ko"};

  // `contentRoot` is the folder the definitions were loaded from; faults name files under
  // it. Either input may be null when it failed to load: the checks that need it are left
  // out (the load failure is a fault of its own).
  ContentCheck(const GameDefinitions* definitions, const Localization* localization,
               std::filesystem::path contentRoot);

  const std::vector<ContentFault>& Faults() const { return faults_; }

  // Loads the definitions and the text tables of every language from a content folder and
  // checks them; a load failure is reported as one fault with the file and field it names.
  static std::vector<ContentFault> CheckFolder(const std::filesystem::path& contentRoot);

  // The whole check for the command line: prints every fault as "file: field: message" and
  // a summary line; answers the exit status (0 when the content is clean).
  static int Run(const std::filesystem::path& contentRoot, std::ostream& out);

  // What is wrong with the placeholders of a text formatted with `arguments` arguments, or
  // nothing. Placeholders are "{index[,alignment][:pattern]}"; "{{" and "}}" are braces.
  static std::optional<std::string> CheckPlaceholders(std::string_view text, int32_t arguments);

 private:
  // Where a localization key is used and how many arguments its text is formatted with.
  struct KeyUse {
    int32_t arguments = 0;
    std::string usedBy;
  };

  void CheckHeroes();
  void CheckStages();
  void CheckTreasures();
  void CheckAttendance();
  void CheckSummonOffers();
  void CheckQuests();
  void CollectContentKeys();
  void CheckTexts();

  std::string File(std::string_view folder, std::string_view assetName) const;
  std::string Folder(std::string_view folder) const;
  void Fault(std::string file, std::string field, std::string message);
  void UseKey(const std::string& key, int32_t arguments, std::string usedBy);

  const GameDefinitions* definitions_;
  const Localization* localization_;
  std::filesystem::path root_;
  std::map<std::string, KeyUse, std::less<>> keys_;
  std::vector<ContentFault> faults_;
};

}  // namespace vanguard
